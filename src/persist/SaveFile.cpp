// The save file beside each scenario: global flags and three bookmarks.
#include "base/Convert.h"
#include "base/Paths.h"
#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

// A file that another player may have written since this one read it is
// still a save file when it has the layout this player would make.
bool LooksLikeSaveFile(const TStringList& lines)
{
    return lines.Count() >= 130 && FindHeader(lines, "sav_1") == 1 && FindHeader(lines, "sav_2") >= 0 &&
           FindHeader(lines, "sav_3") >= 0;
}

// Writes this player's lines into the save file as it is on disk now: line
// 0 (the global flags) and, for a slot, its header's record. Another player
// on the same story keeps what it wrote to its own bookmarks. A file that is
// no save file any more is replaced by this player's whole copy. The copy
// in memory stays this player's own, as it was read at the open.
void WriteOwnLines(TPlayer& f, int slot)
{
    const int header = slot > 0 ? FindHeader(f.SaveLines, "sav_" + std::to_string(slot)) : -1;
    UpdateLinesFile(f.SavePath(), [&](TStringList& disk) {
        const int there = slot > 0 ? FindHeader(disk, "sav_" + std::to_string(slot)) : -1;
        if (!LooksLikeSaveFile(disk) || (slot > 0 && (there < 0 || there + kRecordLines >= disk.Count()))) {
            disk = f.SaveLines;
            return;
        }
        disk.Put(0, f.SaveLines.Get(0));
        for (int i = 1; slot > 0 && i <= kRecordLines; ++i) disk.Put(there + i, f.SaveLines.Get(header + i));
    });
}

// Finds a slot's header and leaves SaveCursor on it; reports a missing one
// and returns false with SaveCursor at 0.
bool FindSlot(TPlayer& f, int slot)
{
    const std::string header = "sav_" + std::to_string(slot);
    f.SaveCursor = FindHeader(f.SaveLines, header);
    if (f.SaveCursor >= 0) return true;
    f.SaveCursor = 0;
    f.ShowMessage(header + "がみつからない");
    return false;
}

bool SaveSlot(TPlayer& f, int slot)
{
    // The global flags and the bookmark reach the file in one write, so that
    // a crash leaves both or neither. When the record cannot be written whole
    // (no such slot, or its header too near the end) the flags are written
    // first on their own, as they always were.
    const int header = FindHeader(f.SaveLines, "sav_" + std::to_string(slot));
    if (f.SaveLines.Count() > 2 && header >= 0 && header + kRecordLines < f.SaveLines.Count())
        f.SaveLines.Put(0, FlagLine(f.GlobalFlags.data(), 30));
    else
        f.WriteGlobalFlags();
    if (!FindSlot(f, slot)) return false;
    const TStoryPosition r = f.Position();
    // A header too near the end raises the list's index error at the first
    // line that is missing; the lines before it stay changed in memory.
    for (std::string& line : EncodeBookmark(r)) f.SaveLines.Put(++f.SaveCursor, std::move(line));
    WriteOwnLines(f, slot);
    return true;
}

// Puts the record after header in force; cursor, when given, is left on the
// last line read.
void ApplyRecord(TPlayer& f, const TStringList& lines, int header, int* cursor)
{
    const DecodedBookmark d = DecodeBookmark(lines, header);
    if (cursor) *cursor = header + d.LinesRead + (d.Failure ? 1 : 0);
    f.PutInForce(d);
}

} // namespace

void TPlayer::PutInForce(const TStoryPosition& position)
{
    PutInForce(DecodedBookmark{position, FlagLine(position.StoryFlags.data(), 50), kRecordLines, nullptr});
}

void TPlayer::PutInForce(const DecodedBookmark& d)
{
    TPlayer& f = *this;
    const TStoryPosition& r = d.Record;
    const int read = d.LinesRead;
    // The record is put in force line by line, as far as it could be read, so
    // a record cut short restores what came before the cut: the pictures are
    // composed once the transition is known, the music started once named.
    // The record names files by the folder the story had when it was saved,
    // perhaps on Windows. Mended here, the state holds the names the story's
    // commands give in its present folder: every later composition, pan and
    // ".m" sees them, and the next save writes them.
    auto file = [&f](const std::string& stored) {
        return stored == "nothing" ? stored : RelocateStoredName(stored, f.ScenarioFolder);
    };
    int line = 0;
    auto have = [&line, read] { return ++line <= read; };
    if (have()) ReadFlagLine(d.StoryFlagLine, f.StoryFlags.data(), 50);
    for (size_t i = 0; i < 10; ++i)
        if (have()) f.TextLines[i].Caption = r.TextCaptions[i];
    if (have()) f.ShadeLevel = r.ShadeLevel;  // no drawing uses it; kept as written
    // A hand-edited level outside 1 to 5 is taken as the nearest one, so no
    // composition asks for a mask that does not exist.
    if (have()) f.FadeLevel = ClampLevel(r.FadeLevel);
    if (have()) f.FadeColor = r.FadeColor;
    if (have()) f.BackPicName = file(r.BackPicName);
    if (have()) f.SubPicName = file(r.SubPicName);
    for (size_t p = 0; p < 4; ++p) {
        if (have()) f.PersonPicName[p + 1] = file(r.PersonPicName[p]);
        if (have()) f.PersonPos[p + 1] = r.PersonPos[p];
    }
    if (have()) {
        f.TransitionMode = r.TransitionMode;
        f.ComposeScreen();
    }
    if (have()) {
        IMusicPlayer& music = f.BGMPlayer();
        music.SetFileName(file(r.MusicName));
        if (music.FileName() != "nothing") {
            music.Open();
            music.Play();
        }
    }
    if (have()) f.LineCursor = r.LineCursor;
    // Likewise the next free text line is kept within the page: 10 means full.
    if (have()) f.TextLineIndex = ClampTextLineIndex(r.TextLineIndex, f.TextLineCount);
    have();  // the choice line is put in force with the third label
    if (have()) f.AnswerLabelA = r.AnswerLabelA;
    if (have()) f.AnswerLabelB = r.AnswerLabelB;
    if (have()) {
        f.AnswerLabelC = r.AnswerLabelC;
        if (!r.CanAdvance) f.ShowAnswers();
        else f.HideAnswers();
    }
    if (have()) f.Abtn.Caption = r.AbtnCaption;
    if (have()) f.Bbtn.Caption = r.BbtnCaption;
    if (have()) f.Cbtn.Caption = r.CbtnCaption;
    if (have()) f.HitoNamaeLabel.Caption = r.SpeakerCaption;
    if (d.Failure) std::rethrow_exception(d.Failure);
    f.HoldPage();
    f.PrevShown = false;
    f.MaeDocEnabled = false;
    f.SaveEnabled = true;
    f.LoadEnabled = true;
    f.GetStage().Changed();
}

namespace {

// A record as a new save file holds it: the story at its first line, nothing
// on the page. Loading it starts the story again.
bool NeverSaved(const TStringList& lines, int header)
{
    const DecodedBookmark d = DecodeBookmark(lines, header);
    if (d.Failure || d.LinesRead < kRecordLines) return false;
    const TStoryPosition& r = d.Record;
    for (const std::string& c : r.TextCaptions)
        if (!c.empty()) return false;
    for (unsigned char flag : r.StoryFlags)
        if (flag) return false;
    return r.LineCursor <= 1 && r.BackPicName == "nothing";
}

const char* const kSlotNames[] = {"い", "ろ", "は"};

bool LoadSlot(TPlayer& f, int slot, bool ask)
{
    if (!FindSlot(f, slot)) return false;
    // Where the reader keeps notes of the bookmarks, one never saved is told
    // apart, and the reader may keep the place instead of starting again.
    if (ask && !f.Reading.StateFolder.empty() && NeverSaved(f.SaveLines, f.SaveCursor) &&
        !f.GetStage().AskYesNo(std::string("しおり「") + kSlotNames[slot - 1] +
                               "」はまだ挟まれていません。物語の最初に戻りますか？"))
        return false;
    ApplyRecord(f, f.SaveLines, f.SaveCursor, &f.SaveCursor);
    return true;
}

const char* const kSaved[] = {"しおり「い」を、ここに挟みました。", "しおり「ろ」を、ここに挟みました。",
                              "しおり「は」を、ここに挟みました。"};
const char* const kFound[] = {"しおり「い」の場所を見つけました。", "しおり「ろ」の場所を見つけました。",
                              "しおり「は」の場所を見つけました。"};

void SaveClick(TPlayer& f, int slot)
{
    if (!SaveSlot(f, slot)) return;
    // The note is the reader's, beside the save file: a failure to keep it
    // is no failure of the save.
    f.Guarded([&] { f.NoteBookmark(slot); });
    f.ShowMessage(kSaved[slot - 1]);
}

void LoadClick(TPlayer& f, int slot)
{
    if (LoadSlot(f, slot, true)) {
        f.RecordHistory(true);
        f.ShowMessage(kFound[slot - 1]);
    }
}

} // namespace

std::string TPlayer::SavePath() const { return ChangeFileExt(ScenarioPath, SaveExt); }

void TPlayer::OpenSaveFile()
{
    const std::string path = SavePath();
    if (!FileExists(path)) {
        CreateSaveFile();
        return;
    }
    SaveLines.Clear();
    SaveLines.LoadFromFile(path);
    if (!LooksLikeSaveFile(SaveLines)) {
        CreateSaveFile();
        return;
    }
    ReadFlagLine(SaveLines.Get(0), GlobalFlags.data(), 30);
}

void TPlayer::CreateSaveFile()
{
    // Made whole in memory and written once: a crash never leaves a save file
    // whose bookmarks are empty, and a second player that made the file in
    // the meantime keeps it.
    const std::string path = SavePath();
    const bool fresh = !FileExists(path);
    SaveLines.Clear();
    SaveLines.Lines() = EmptySaveFileLines();
    SaveLines.Put(0, FlagLine(GlobalFlags.data(), 30));
    for (int slot = 1; slot <= 3; ++slot) {
        SaveCursor = FindHeader(SaveLines, "sav_" + std::to_string(slot));
        TStoryPosition r = Position();
        for (std::string& line : EncodeBookmark(r)) SaveLines.Put(++SaveCursor, std::move(line));
    }
    if (fresh && CreateFileAtomically(path, SaveLines.GetText())) return;
    // Another player may have made it meanwhile: then it is the save file.
    if (fresh && FileExists(path) && LooksLikeSaveFile([&] {
            TStringList other;
            other.LoadFromFile(path);
            return other;
        }())) {
        SaveLines.LoadFromFile(path);
        ReadFlagLine(SaveLines.Get(0), GlobalFlags.data(), 30);
        return;
    }
    SaveLines.SaveToFile(path);
}

void TPlayer::WriteGlobalFlags()
{
    const std::string line = FlagLine(GlobalFlags.data(), 30);
    if (SaveLines.Count() > 2) {
        SaveLines.Put(0, line);
        WriteOwnLines(*this, 0);
    } else {
        ShowMessage("gflagsaveで誤りがあります。");
    }
}

void TPlayer::SaveBookmark(int slot) { SaveSlot(*this, slot); }
void TPlayer::LoadBookmark(int slot) { LoadSlot(*this, slot, false); }

void TPlayer::ApplyBookmarkRecord(const TStringList& lines, int header)
{
    ApplyRecord(*this, lines, header, nullptr);
}

TStoryPosition TPlayer::Position() const
{
    TStoryPosition r;
    r.StoryFlags = StoryFlags;
    for (int i = 0; i < 10; ++i) r.TextCaptions[static_cast<size_t>(i)] = TextLines[static_cast<size_t>(i)].Caption;
    r.ShadeLevel = ShadeLevel;
    r.FadeLevel = FadeLevel;
    r.FadeColor = FadeColor;
    r.BackPicName = BackPicName;
    r.SubPicName = SubPicName;
    for (int s = 1; s <= 4; ++s) {
        r.PersonPicName[static_cast<size_t>(s - 1)] = PersonPicName[static_cast<size_t>(s)];
        r.PersonPos[static_cast<size_t>(s - 1)] = PersonPos[static_cast<size_t>(s)];
    }
    r.TransitionMode = TransitionMode;
    r.MusicName = music_.FileName();
    r.LineCursor = LineCursor;
    r.TextLineIndex = TextLineIndex;
    r.CanAdvance = CanAdvance;
    r.AnswerLabelA = AnswerLabelA;
    r.AnswerLabelB = AnswerLabelB;
    r.AnswerLabelC = AnswerLabelC;
    r.AbtnCaption = Abtn.Caption;
    r.BbtnCaption = Bbtn.Caption;
    r.CbtnCaption = Cbtn.Caption;
    r.SpeakerCaption = HitoNamaeLabel.Caption;
    return r;
}
void TPlayer::Save1Click() { SaveClick(*this, 1); }
void TPlayer::Save2Click() { SaveClick(*this, 2); }
void TPlayer::Save3Click() { SaveClick(*this, 3); }
void TPlayer::Load1Click() { LoadClick(*this, 1); }
void TPlayer::Load2Click() { LoadClick(*this, 2); }
void TPlayer::Load3Click() { LoadClick(*this, 3); }
