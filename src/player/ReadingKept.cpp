// The reading comforts that last across runs: the read lines, the place at
// close that 続きから restores, and the notes of the bookmarks, kept through
// the reading store.
#include <QDateTime>

#include "base/Sjis.h"
#include "player/Player.h"

namespace {

const char* const kSlotCaptions[] = {"しおり　「い」", "しおり　「ろ」", "しおり　「は」"};
constexpr int kNoteCharacters = 14;  // first words of a page shown in a bookmark's caption

} // namespace

void TPlayer::OpenReadingState()
{
    TReadingState& r = Reading;
    Store.Name(ScenarioPath, Script->Lines);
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
    Store.WritePlace(Position());
    Reading.PlaceKept = true;
}

void TPlayer::ContinueReading()
{
    if (!Reading.PlaceKept || !Store.Kept()) return;
    const TStringList place = Store.ReadPlace();
    if (place.Count() < 2) {
        Reading.PlaceKept = false;
        stage_.Changed();
        return;
    }
    CloseHistory();
    ShowHiddenText();
    StopSelfAdvance();
    ApplyBookmarkRecord(place, 0);
    RecordHistory(true);
}

void TPlayer::NoteBookmark(int slot)
{
    if (!Store.Kept() || slot < 1 || slot > 3) return;
    // The first words of the page: its first line that shows anything.
    QString words;
    for (const std::string& l : Page) {
        words = SjisToQString(l).trimmed();
        while (words.startsWith(QChar(0x3000))) words.remove(0, 1);
        if (!words.isEmpty()) break;
    }
    if (words.size() > kNoteCharacters) words = words.left(kNoteCharacters) + QStringLiteral("…");
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    Reading.BookmarkNotes[static_cast<size_t>(slot - 1)] = (when + QStringLiteral("　") + words).toStdString();
    Store.WriteNotes(Reading.BookmarkNotes);
    stage_.Changed();
}

std::string TPlayer::BookmarkCaption(int slot) const
{
    if (slot < 1 || slot > 3) return std::string();
    const std::string& note = Reading.BookmarkNotes[static_cast<size_t>(slot - 1)];
    return std::string(kSlotCaptions[slot - 1]) + (note.empty() ? "" : "　" + note);
}
