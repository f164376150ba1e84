// The reading comforts that last across runs: the read lines, the place at
// close that 続きから restores, and the notes of the bookmarks, kept through
// the reading store.
#include <QDateTime>

#include "base/Sjis.h"
#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

const char* const kSlotCaptions[] = {"しおり　「い」", "しおり　「ろ」", "しおり　「は」"};
constexpr int kNoteCharacters = 14;  // words of a page shown in a bookmark's caption

} // namespace

void TPlayer::OpenReadingState()
{
    TReadingState& r = Reading;
    Store.Name(ArchiveMember.empty() ? ScenarioPath : ArchiveMember, Script->Lines);
    if (!Store.Kept()) return;
    r.ReadLines = Store.ReadLines(static_cast<size_t>(Script->Lines.Count()));
    r.ReadLinesChanged = false;
    r.BookmarkNotes = Store.ReadNotes();
    r.PlaceKept = Store.ReadPlace().Count() > 0;
    stage_.Changed();
}

void TPlayer::SaveReadLines()
{
    TReadingState& r = Reading;
    if (!Store.Kept() || !r.ReadLinesChanged) return;
    Store.WriteReadLines(r.ReadLines);
    r.ReadLinesChanged = false;
}

void TPlayer::KeepPlace()
{
    if (!Store.Kept() || !ScenarioOpen()) return;
    // The place is the present page as a bookmark holds it.
    CloseHistory();
    if (PrevShown) RestorePage();
    Store.WritePlace(Position(), GlobalFlags);
    Reading.PlaceKept = true;
    // The way there, for going back after 続きから; a failure to keep it is
    // no failure of the place.
    Guarded([this] { KeepHistory(); });
}

void TPlayer::KeepGlobalFlags()
{
    // Written only when they differ from what this player last read or
    // wrote, so a close that changed nothing leaves the file alone.
    if (!ScenarioOpen() || SaveFile.Lines.Count() <= 2) return;
    if (SaveFile.Lines.Get(0) == FlagLine(GlobalFlags.data(), static_cast<int>(GlobalFlags.size()))) return;
    WriteGlobalFlags();
}

void TPlayer::ContinueReading()
{
    if (!Reading.PlaceKept || !Store.Kept()) return;
    const TStringList place = Store.ReadPlace();
    if (place.Count() < 2 || !RecordInScript(place, 0)) {
        Reading.PlaceKept = false;
        stage_.Changed();
        return;
    }
    CloseHistory();
    ShowHiddenText();
    StopSelfAdvance();
    TakeKeptHistory();
    ApplyBookmarkRecord(place, 0);
    // The global flags as they were at close: a reading that had set one
    // and was closed before the end goes on with it set.
    if (place.Count() > TReadingStore::kPlaceFlagsLine)
        ReadFlagLine(place.Get(TReadingStore::kPlaceFlagsLine), GlobalFlags.data(), static_cast<int>(GlobalFlags.size()));
    RecordHistory(true);
}

void TPlayer::NoteBookmark(int slot)
{
    if (!Store.Kept() || slot < 1 || slot > 3) return;
    Reading.BookmarkNotes[static_cast<size_t>(slot - 1)] = PlaceNote();
    Store.WriteNotes(Reading.BookmarkNotes);
    // The save screen shows the stage beside it: the top left 640 x 480 of
    // the screen picture, which is larger (its work area).
    Store.WriteThumbnail("mark" + std::to_string(slot), Screen.Gamen.copy(0, 0, 640, 480));
    stage_.Changed();
}

std::string TPlayer::PlaceNote() const
{
    // The newest text of the page: its last line that shows anything, so
    // that two bookmarks on one page read apart.
    QString words;
    for (auto l = Page.rbegin(); l != Page.rend(); ++l) {
        words = SjisToQString(*l).trimmed();
        while (words.startsWith(QChar(0x3000))) words.remove(0, 1);
        if (!words.isEmpty()) break;
    }
    if (words.size() > kNoteCharacters) words = words.left(kNoteCharacters) + QStringLiteral("…");
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    return (when + QStringLiteral("　") + words).toStdString();
}

std::string TPlayer::BookmarkCaption(int slot) const
{
    if (slot < 1 || slot > 3) return std::string();
    const std::string& note = Reading.BookmarkNotes[static_cast<size_t>(slot - 1)];
    return std::string(kSlotCaptions[slot - 1]) + (note.empty() ? "" : "　" + note);
}
