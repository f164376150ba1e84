// What the reader's comforts keep across runs, per scenario, in the user's
// state folder: the lines read, the place at close, and a note of each
// bookmark. The scenario's own folder (the save file, the recent list, the
// working copy) never sees any of it. A scenario is known by its absolute
// path and its content, so a story edited since is a new story.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

const char* const kSlotCaptions[] = {"しおり　「い」", "しおり　「ろ」", "しおり　「は」"};
constexpr int kNoteCharacters = 14;  // first words of a page shown in a bookmark's caption

std::string FilePath(const TPlayer& f, const char* ext)
{
    return f.Reading.StateFolder + f.Reading.Key + ext;
}

bool Kept(const TPlayer& f)
{
    return !f.Reading.StateFolder.empty() && !f.Reading.Key.empty();
}

void WriteKept(const TPlayer& f, const char* ext, const std::string& bytes)
{
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(f.Reading.StateFolder)));
    WriteFileAtomically(FilePath(f, ext), bytes);
}

// The lines of a kept file; empty when there is none or it cannot be read.
TStringList ReadKept(const TPlayer& f, const char* ext)
{
    TStringList lines;
    const std::string path = FilePath(f, ext);
    if (!FileExists(path)) return lines;
    try {
        lines.LoadFromFile(path);
    } catch (...) {
        lines.Clear();
    }
    return lines;
}

} // namespace

void TPlayer::OpenReadingState()
{
    TReadingState& r = Reading;
    if (r.StateFolder.empty()) return;
    QCryptographicHash content(QCryptographicHash::Sha256);
    for (const std::string_view line : Script->Lines) {
        content.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        content.addData(QByteArrayView("\n", 1));
    }
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QByteArrayView(ScenarioPath.data(), static_cast<qsizetype>(ScenarioPath.size())));
    key.addData(QByteArrayView("\0", 1));
    key.addData(content.result());
    r.Key = key.result().toHex().left(32).toStdString();

    // The read lines: their count, then one "0" or "1" per line.
    const TStringList read = ReadKept(*this, ".read");
    r.ReadLines.assign(static_cast<size_t>(Script->Lines.Count()), 0);
    if (read.Count() >= 2 && read.Get(0) == std::to_string(Script->Lines.Count())) {
        const std::string& marks = read.Get(1);
        for (size_t i = 0; i < r.ReadLines.size() && i < marks.size(); ++i) r.ReadLines[i] = marks[i] == '1';
    }
    r.ReadLinesChanged = false;

    const TStringList notes = ReadKept(*this, ".notes");
    for (int slot = 0; slot < 3; ++slot)
        r.BookmarkNotes[static_cast<size_t>(slot)] = slot < notes.Count() ? notes.Get(slot) : std::string();
    const TStringList place = ReadKept(*this, ".place");
    r.PlaceKept = place.Count() > 0 && place.Get(0) == "continue";
    stage_.Changed();
}

void TPlayer::SaveReadLines()
{
    TReadingState& r = Reading;
    if (!Kept(*this) || !r.ReadLinesChanged) return;
    std::string marks;
    marks.reserve(r.ReadLines.size());
    for (unsigned char m : r.ReadLines) marks += m ? '1' : '0';
    WriteKept(*this, ".read", std::to_string(r.ReadLines.size()) + "\r\n" + marks + "\r\n");
    r.ReadLinesChanged = false;
}

void TPlayer::KeepPlace()
{
    if (!Kept(*this) || !ScenarioOpen()) return;
    // The place is the present page as a bookmark holds it.
    CloseHistory();
    if (PrevShown) RestorePage();
    TStringList lines;
    lines.Add("continue");
    for (std::string& line : EncodeBookmark(Position())) lines.Add(std::move(line));
    WriteKept(*this, ".place", lines.GetText());
    Reading.PlaceKept = true;
}

void TPlayer::ContinueClick()
{
    if (!Reading.PlaceKept || !Kept(*this)) return;
    const TStringList place = ReadKept(*this, ".place");
    if (place.Count() < 2 || place.Get(0) != "continue") {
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
    if (!Kept(*this) || slot < 1 || slot > 3) return;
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
    std::string bytes;
    for (const std::string& note : Reading.BookmarkNotes) bytes += note + "\r\n";
    WriteKept(*this, ".notes", bytes);
    stage_.Changed();
}

std::string TPlayer::BookmarkCaption(int slot) const
{
    if (slot < 1 || slot > 3) return std::string();
    const std::string& note = Reading.BookmarkNotes[static_cast<size_t>(slot - 1)];
    return std::string(kSlotCaptions[slot - 1]) + (note.empty() ? "" : "　" + note);
}
