// Opening scenarios: the one open operation, its entry points and the recent
// entries, and loading a scenario file into the lines the interpreter runs.
#include <sys/stat.h>

#include <optional>

#include "base/Errors.h"
#include "base/Paths.h"
#include "scenario/Loading.h"
#include "player/Player.h"

namespace {

const char* const kWrongExtension = "「.txt」「.snr」のファイルしかシナリオファイルとして読めません";

// The state of a player with no scenario: nothing to run but a terminator,
// clicks do nothing, no bookmarks, the product name as the title.
void EnterNoScenario(TPlayer& f)
{
    f.CanAdvance = false;
    f.ScenarioLines = TLineStore({"", "", "", ".e"});
    f.LineOrigins.clear();
    f.ScenarioPath = f.BaseName;
    f.SaveEnabled = false;
    f.LoadEnabled = false;
    f.GetStage().Changed();
    f.SetTitle(f.ProductName);
}

// The most recent first; a path already listed moves up instead of being added twice.
void PutOnTop(TPlayer& f, const std::string& path)
{
    // The list file holds one path a line: a name with a line break in it
    // would come back as two entries and push a real one out. Such a story
    // still opens; it is only not remembered.
    if (path.find_first_of("\r\n") != std::string::npos) return;
    const std::string r1 = f.RirekiCaption(1), r2 = f.RirekiCaption(2);
    if (r1 == path) return;
    if (r2 != path) f.SetRirekiCaption(3, r2);
    f.SetRirekiCaption(2, r1);
    f.SetRirekiCaption(1, path);
}

} // namespace

void TPlayer::OpenScenario()
{
    // The story read so far keeps its read lines; the next one starts with
    // an empty history and the reader's modes off.
    Guarded([this] { SaveReadLines(); });
    CloseHistory();
    ShowHiddenText();
    Reading.ReadLines.clear();
    Reading.ReadLinesChanged = false;
    Reading.Key.clear();
    Reading.BookmarkNotes = {};
    Reading.PlaceKept = false;
    Reading.History.clear();
    Reading.PageTurnedSinceRecord = true;
    Reading.SkipOn = Reading.SkipHeld = Reading.AutoOn = false;
    ResetPlayer();
    ScenarioLines.Clear();
    if (!FileExists(ScenarioPath)) {
        ShowMessage("このシナリオファイルは存在しません");
        EnterNoScenario(*this);
        return;
    }
    // The path a bookmark stores for each picture and track begins with the
    // folder; from the working folder of the moment it would lead nowhere
    // once the player is started from another one. One file has one name
    // in the recent list, however it was typed ("../story.snr", a link).
    ScenarioPath = CanonicalPath(ScenarioPath);
    ScenarioFolder = ExtractFilePath(ScenarioPath);
    PutOnTop(*this, ScenarioPath);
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
    SaveEnabled = true;
    LoadEnabled = true;
    stage_.Changed();
    MbtnClick();
}

void TPlayer::LoadScenario()
{
    // Built aside and put in place only when complete, so a failure leaves
    // the list as it was. The working copy is written as the lines come, so
    // a long text is never held a second time; where the copy has to be
    // written twice (a folder that cannot take an unnamed file) the building
    // starts over with it.
    struct stat st{};
    const size_t size = ::stat(ScenarioPath.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    std::optional<TScenarioBuilder> built;
    WriteFileAtomically(ProgramFolder + "tempsnr", FileWriter([&](int fd) {
        built.emplace(size);
        TLineWriter copy(fd);
        ReadScenarioLines(ScenarioPath, [&](std::string_view line, int authorLine) {
            copy.Line(line);
            built->Take(line, authorLine);
        });
        return copy.Flush();
    }));
    built->Finish();
    ScenarioLines = std::move(built->Lines);
    LineOrigins = std::move(built->Origins);
    SetTitle(std::string(ScenarioLines.Get(0)));
}

void TPlayer::SLoadClick()
{
    std::optional<std::string> chosen = stage_.ChooseScenarioFile();
    if (!chosen) return;
    ScenarioPath = *chosen;
    OpenScenario();
}

void TPlayer::Rireki1Click() { RirekiClick(1); }
void TPlayer::Rireki2Click() { RirekiClick(2); }
void TPlayer::Rireki3Click() { RirekiClick(3); }

void TPlayer::RirekiClick(int n)
{
    const std::string path = RirekiCaption(n);
    if (path.empty()) return;
    ScenarioPath = path;
    OpenScenario();
}

void TPlayer::DropFile(const std::string& path)
{
    if (!IsScenarioFileName(path)) {
        ShowMessage(kWrongExtension);
        return;
    }
    ScenarioPath = path;
    OpenScenario();
}
