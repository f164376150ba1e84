// Bookmarks as the reader uses them: saving the place on screen, putting a
// saved place back in force, and the boxes that confirm both.
#include "base/Convert.h"
#include "base/Paths.h"
#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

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
        if (have()) f.Page[i] = r.TextCaptions[i];
    if (have()) f.ShadeLevel = r.ShadeLevel;  // no drawing uses it; kept as written
    // A hand-edited level outside 1 to 5 is taken as the nearest one, so no
    // composition asks for a mask that does not exist.
    if (have()) f.Screen.FadeLevel = ClampLevel(r.FadeLevel);
    if (have()) f.Screen.FadeColor = r.FadeColor;
    if (have()) f.Screen.BackPicName = file(r.BackPicName);
    if (have()) f.Screen.SubPicName = file(r.SubPicName);
    for (size_t p = 0; p < 4; ++p) {
        if (have()) f.Screen.PersonPicName[p + 1] = file(r.PersonPicName[p]);
        if (have()) f.Screen.PersonPos[p + 1] = r.PersonPos[p];
    }
    if (have()) {
        f.Screen.TransitionMode = r.TransitionMode;
        f.Screen.Compose();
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
    if (have()) f.AnswerCaptions[0] = r.AbtnCaption;
    if (have()) f.AnswerCaptions[1] = r.BbtnCaption;
    if (have()) f.AnswerCaptions[2] = r.CbtnCaption;
    if (have()) f.Speaker = r.SpeakerCaption;
    if (d.Failure) std::rethrow_exception(d.Failure);
    f.HoldPage();
    f.PrevShown = false;
    f.PrevPageKept = false;
    f.BookmarksOn = true;
    f.GetStage().Changed();
}

namespace {

const char* const kSlotNames[] = {"い", "ろ", "は"};
constexpr int kCursorRecordLine = 27;  // the record's line that holds the cursor

// A record whose cursor lies outside the script (a story cut short since,
// a hand-edited file) would fail at every click after it was put in force.
bool CursorOutsideScript(const TPlayer& f, const DecodedBookmark& d)
{
    return d.LinesRead >= kCursorRecordLine &&
           (d.Record.LineCursor < 0 || d.Record.LineCursor >= f.Script->Lines.Count());
}

bool LoadSlot(TPlayer& f, int slot, bool ask)
{
    TSaveFile& file = f.SaveFile;
    if (!file.FindSlot(slot)) return false;
    // Where the reader keeps notes of the bookmarks, one never saved is told
    // apart, and the reader may keep the place instead of starting again.
    if (ask && !f.Store.Folder.empty() && file.NeverSaved() &&
        !f.GetStage().AskYesNo(std::string("しおり「") + kSlotNames[slot - 1] +
                               "」はまだ挟まれていません。物語の最初に戻りますか？"))
        return false;
    if (CursorOutsideScript(f, DecodeBookmark(file.Lines, file.Cursor))) {
        f.ShowMessage(std::string("しおり「") + kSlotNames[slot - 1] +
                      "」の場所はこのシナリオの外にあります。シナリオが書き換えられたのかもしれません。");
        return false;
    }
    ApplyRecord(f, file.Lines, file.Cursor, &file.Cursor);
    return true;
}

const char* const kSaved[] = {"しおり「い」を、ここに挟みました。", "しおり「ろ」を、ここに挟みました。",
                              "しおり「は」を、ここに挟みました。"};
const char* const kFound[] = {"しおり「い」の場所を見つけました。", "しおり「ろ」の場所を見つけました。",
                              "しおり「は」の場所を見つけました。"};

void SaveClick(TPlayer& f, int slot)
{
    if (!f.SaveFile.Save(f.SavePath(), slot, f.Position(), f.GlobalFlags)) return;
    // The note is the reader's, beside the save file: a failure to keep it
    // is no failure of the save.
    f.Guarded([&] { f.NoteBookmark(slot); });
    f.Tell(kSaved[slot - 1]);
}

void LoadClick(TPlayer& f, int slot)
{
    f.RefreshBookmarks();
    if (LoadSlot(f, slot, true)) {
        f.RecordHistory(true);
        f.Tell(kFound[slot - 1]);
    }
}

} // namespace

std::string TPlayer::SavePath() const
{
    return ArchiveSaveFile.empty() ? ChangeFileExt(ScenarioPath, SaveExt) : ArchiveSaveFile;
}

void TPlayer::OpenSaveFile() { SaveFile.Open(SavePath(), GlobalFlags, Position()); }
void TPlayer::CreateSaveFile() { SaveFile.Create(SavePath(), GlobalFlags, Position()); }
void TPlayer::WriteGlobalFlags() { SaveFile.WriteGlobalFlags(SavePath(), GlobalFlags); }

void TPlayer::StoreBookmark(int slot) { SaveFile.Save(SavePath(), slot, Position(), GlobalFlags); }
void TPlayer::RestoreBookmark(int slot) { LoadSlot(*this, slot, false); }

void TPlayer::ApplyBookmarkRecord(const TStringList& lines, int header)
{
    ApplyRecord(*this, lines, header, nullptr);
}

bool TPlayer::RecordInScript(const TStringList& lines, int header) const
{
    return !CursorOutsideScript(*this, DecodeBookmark(lines, header));
}

void TPlayer::RefreshBookmarks()
{
    if (ScenarioOpen()) SaveFile.Refresh(SavePath());
}

void TPlayer::SaveBookmark(int slot)
{
    if (slot >= 1 && slot <= 3) SaveClick(*this, slot);
}

void TPlayer::LoadBookmark(int slot)
{
    if (slot >= 1 && slot <= 3) LoadClick(*this, slot);
}
