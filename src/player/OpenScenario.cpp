// Opening scenarios: the one open operation, its entry points and the recent
// entries, and loading a scenario file into the lines the interpreter runs.


#include <optional>
#include <utility>

#include "base/Errors.h"
#include "base/Paths.h"
#include "interp/FlagName.h"
#include "scenario/Loading.h"
#include "player/Player.h"

namespace {

const char* const kWrongExtension = "「.txt」「.snr」のファイルしかシナリオファイルとして読めません";

// The state of a player with no scenario: nothing to run but a terminator,
// clicks do nothing, no bookmarks, the product name as the title.
void EnterNoScenario(TPlayer& f)
{
    f.CanAdvance = false;
    f.Script = TScript::FromLines({"", "", "", ".e"});
    f.ScenarioPath = f.ScenarioOnScreen = f.BaseName;
    f.BookmarksOn = false;
    f.GetStage().Changed();
    f.SetTitle(f.ProductName);
}

} // namespace

void TPlayer::OpenScenario()
{
    // Taken now, so a failed open leaves none for the next one.
    std::optional<TStartPlace> start = std::exchange(StartPlace, std::nullopt);
    if (!OpenFromArchive()) return;
    // The story read so far keeps its read lines; the next one starts with
    // an empty history and the reader's modes off.
    Guarded([this] { SaveReadLines(); });
    CloseHistory();
    ShowHiddenText();
    Reading.ReadLines.clear();
    Reading.ReadLinesChanged = false;
    Store.Key.clear();
    Reading.BookmarkNotes = {};
    Reading.PlaceKept = false;
    Reading.History.clear();
    Reading.PageTurnedSinceRecord = true;
    Reading.SkipOn = Reading.SkipHeld = Reading.AutoOn = false;
    Reading.UnreadSkip = TReadingState::TUnreadSkip::NotAsked;
    Reading.CharactersShown = Reading.CharactersAtStop = 0;
    Reading.LinesSinceStop.clear();
    Reading.NewLines.clear();
    ResetPlayer();
    Script = TScript::FromLines(std::vector<std::string>());
    if (!FileExists(ScenarioPath)) {
        ShowError("このシナリオファイルは存在しません");
        EnterNoScenario(*this);
        return;
    }
    // The path a bookmark stores for each picture and track begins with the
    // folder; from the working folder of the moment it would lead nowhere
    // once the player is started from another one. One file has one name
    // in the recent list, however it was typed ("../story.snr", a link).
    ScenarioPath = CanonicalPath(ScenarioPath);
    ScenarioFolder = ExtractFilePath(ScenarioPath);
    ScenarioOnScreen = ScenarioPath;
    Recent.PutOnTop(ArchiveMember.empty() ? ScenarioPath : ArchiveMember);
    stage_.Changed();
    GlobalFlags.fill(0);
    try {
        LoadScenario();
    } catch (...) {
        // The file error names the file; the player must not go on with a
        // list that was never completed.
        EnterNoScenario(*this);
        throw;
    }
    OpenSaveFile();
    Guarded([this] { OpenReadingState(); });
    BookmarksOn = true;
    stage_.Changed();
    if (start) StartAt(*start);
    else Advance();
}

void TPlayer::StartAt(const TStartPlace& place)
{
    if (place.Kept) {
        GlobalFlags = place.Global;
        TStoryPosition p = *place.Kept;
        const int line = PlaceOfAnchor(*Script, place.Anchor);
        if (line < 0) {
            // The file lost the place: the story starts again from its top.
            Advance();
            return;
        }
        p.LineCursor = line;
        if (place.FromPageStart) {
            p.TextCaptions = {};
            p.TextLineIndex = 0;
            p.CanAdvance = true;
        }
        PutInForce(p);
        if (place.FromPageStart) {
            UnlockInput();
            Advance();
        }
        return;
    }
    for (const auto& [name, on] : place.Flags) {
        const TFlagName flag = ParseFlagName(name);
        if (!flag.Valid()) throw EConvertError(name + ": フラグの名前ではありません");
        unsigned char* set = flag.Set == TFlagSet::Story ? StoryFlags.data() : GlobalFlags.data();
        set[*flag.Number] = on ? 1 : 0;
    }
    const std::vector<int> lines = LinesNamedBy(*Script, place.At);
    if (!place.At.empty() && lines.empty()) {
        ShowError(place.At + ": この行もラベルもシナリオにありません");
        Advance();
        return;
    }
    if (!lines.empty()) {
        // Nothing is on the page yet: a label does nothing, and a wait put in
        // for the line after it (a jump's, a test's) has nothing to wait for.
        int at = lines.front();
        const TScript& s = *Script;
        while (at + 1 < s.Count() &&
               (s.Line(at).substr(0, 2) == "**" ||
                ((s.Line(at) == ".w" || s.Line(at) == ".d") && s.AuthorLine(at) == s.AuthorLine(at + 1))))
            ++at;
        LineCursor = at;
    }
    CanAdvance = true;
    Advance();
}

void TPlayer::ReloadScenario()
{
    if (!ScenarioOpen()) return;
    TStartPlace place;
    place.Kept = Position();
    place.Global = GlobalFlags;
    place.FromPageStart = PageStartCursor >= 0 && !HistoryOpen() && !PrevShown;
    place.Anchor = AnchorOf(*Script, place.FromPageStart ? PageStartCursor : LineCursor);
    StartPlace = std::move(place);
    OpenScenario();
}

void TPlayer::LoadScenario()
{
    // Built aside and put in place only when complete, so a failure leaves
    // the list as it was. The working copy is written as the lines come, so
    // a long text is never held a second time; where the copy has to be
    // written twice (a folder that cannot take an unnamed file) the building
    // starts over with it.
    // Nothing reads the working copy back: when it cannot be written (a
    // full disk, a read-only program folder) the story opens all the same,
    // and the reader hears why once while the program runs. For the same
    // reason it is not synced to the disk: the wait (tens of milliseconds on
    // a busy disk) came before every first page and bought nothing.
    TScriptRef built;
    try {
        WriteFileAtomically(ProgramFolder + "tempsnr", FileWriter([&](int fd) {
            TLineWriter copy(fd);
            built = ReadScript(ScenarioPath, [&copy](std::string_view line, int) { copy.Line(line); });
            return copy.Flush();
        }), Durability::Unsynced);
    } catch (const EFCreateError& e) {
        // Reading the scenario raises open errors only: this is the copy's.
        if (!WorkingCopyFailureShown) {
            WorkingCopyFailureShown = true;
            ShowMessage(e.Message() + "\n（作業用のコピーです。書けなくても物語はそのまま読めます。）");
        }
        if (!built) built = ReadScript(ScenarioPath);
    }
    Script = std::move(built);
    SetTitle(std::string(Script->Lines.Get(0)));
}

void TPlayer::ChooseScenario()
{
    std::optional<std::string> chosen = stage_.ChooseScenarioFile();
    if (!chosen) return;
    ScenarioPath = *chosen;
    OpenScenario();
}

void TPlayer::OpenRecent(int n)
{
    const std::string path = Recent.Entry(n);
    if (path.empty()) return;
    ScenarioPath = path;
    OpenScenario();
}

void TPlayer::DropFile(const std::string& path)
{
    if (!IsOpenableFileName(path)) {
        ShowError(kWrongExtension);
        return;
    }
    ScenarioPath = path;
    OpenScenario();
}
