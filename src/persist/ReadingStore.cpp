// The reading state kept per scenario in the user's state folder.
#include "persist/ReadingStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "persist/Bookmark.h"

namespace {

std::string FilePath(const TReadingStore& s, const char* ext)
{
    // Folder already ends in "/", so a key "ab…" with ".read" gives Folder + "ab….read".
    return s.Folder + s.Key + ext;
}

void WriteKept(const TReadingStore& s, const char* ext, const std::string& bytes)
{
    // The folder is made on every write, so a removed state folder comes back at the next write.
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(s.Folder)));
    WriteFileAtomically(FilePath(s, ext), bytes);
}

// The lines of a kept file; empty when there is none or it cannot be read
// (or, with a bound, is larger than any such file this player writes).
TStringList ReadKept(const TReadingStore& s, const char* ext, qint64 most = -1)
{
    TStringList lines;
    const std::string path = FilePath(s, ext);
    if (!FileExists(path)) return lines;
    // The size is checked before loading, so an oversized file is never read into memory.
    if (most >= 0 && QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).size() > most) return lines;
    try {
        lines.LoadFromFile(path);
    } catch (...) {
        // A file that fails halfway yields no lines rather than a partial list.
        lines.Clear();
    }
    return lines;
}

} // namespace

void TReadingStore::Name(const std::string& path, const TLineStore& lines)
{
    if (Folder.empty()) return;
    // Every line is hashed with a "\n" after it, so the lines "a","b" and the single line "ab"
    // give different keys.
    QCryptographicHash content(QCryptographicHash::Sha256);
    for (const std::string_view line : lines) {
        content.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        content.addData(QByteArrayView("\n", 1));
    }
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QByteArrayView(path.data(), static_cast<qsizetype>(path.size())));
    // The NUL byte separates the path from the content hash, so the path's end cannot run into the
    // hash bytes.
    key.addData(QByteArrayView("\0", 1));
    key.addData(content.result());
    // The first 32 hex digits, that is 128 bits, form the file name stem.
    Key = key.result().toHex().left(32).toStdString();
}

std::vector<unsigned char> TReadingStore::ReadLines(size_t count) const
{
    // Their count, then one "0" or "1" per line.
    std::vector<unsigned char> marks(count, 0);
    if (!Kept()) return marks;
    const TStringList read = ReadKept(*this, ".read");
    if (read.Count() >= 2 && read.Get(0) == std::to_string(count)) {
        const std::string& line = read.Get(1);
        // Only '1' marks a line, and a short mark line leaves the remaining lines unread.
        for (size_t i = 0; i < marks.size() && i < line.size(); ++i) marks[i] = line[i] == '1';
    }
    return marks;
}

void TReadingStore::WriteReadLines(const std::vector<unsigned char>& marks) const
{
    if (!Kept()) return;
    std::string line;
    line.reserve(marks.size());
    for (unsigned char m : marks) line += m ? '1' : '0';
    WriteKept(*this, ".read", std::to_string(marks.size()) + "\r\n" + line + "\r\n");
}

std::array<std::string, 3> TReadingStore::ReadNotes() const
{
    std::array<std::string, 3> notes;
    if (!Kept()) return notes;
    const TStringList lines = ReadKept(*this, ".notes");
    for (int slot = 0; slot < 3; ++slot)
        notes[static_cast<size_t>(slot)] = slot < lines.Count() ? lines.Get(slot) : std::string();
    return notes;
}

void TReadingStore::WriteNotes(const std::array<std::string, 3>& notes) const
{
    if (!Kept()) return;
    std::string bytes;
    for (const std::string& note : notes) bytes += note + "\r\n";
    WriteKept(*this, ".notes", bytes);
}

TStringList TReadingStore::ReadPlace() const
{
    if (!Kept()) return TStringList();
    TStringList place = ReadKept(*this, ".place");
    // Without the "continue" header, the file is treated as having no place kept.
    if (place.Count() < 1 || place.Get(0) != "continue") place.Clear();
    return place;
}

void TReadingStore::WritePlace(const TStoryPosition& place, const TGlobalFlags& flags) const
{
    if (!Kept()) return;
    TStringList lines;
    lines.Add("continue");
    for (std::string& line : EncodeBookmark(place)) lines.Add(std::move(line));
    // The flags line follows the header and the 36 record lines, at index 37, which is
    // kPlaceFlagsLine.
    lines.Add(FlagLine(flags.data(), static_cast<int>(flags.size())));
    WriteKept(*this, ".place", lines.GetText());
}

namespace {

// A slot's file holds a note and a record of short lines; anything larger
// is no slot of ours and is not read.
constexpr qint64 kMostSlotBytes = 64 * 1024;
constexpr qint64 kMostThumbnailBytes = 1024 * 1024;

bool SlotInRange(int slot)
{
    // 0 is the quick slot, so slots 0 to 8 are accepted, nine in all.
    return slot >= 0 && slot <= TReadingStore::kSlots;
}

std::string SlotExt(int slot)
{
    return "." + TReadingStore::SlotName(slot);
}

} // namespace

std::string TReadingStore::SlotName(int slot)
{
    // Slot 0 gives "quick" and slot 3 gives "slot3"; SlotExt adds the dot, giving ".slot3".
    return slot == kQuickSlot ? std::string("quick") : "slot" + std::to_string(slot);
}

TStringList TReadingStore::ReadSlot(int slot) const
{
    if (!Kept() || !SlotInRange(slot)) return TStringList();
    TStringList lines = ReadKept(*this, SlotExt(slot).c_str(), kMostSlotBytes);
    // A slot needs its header and at least the note line; the record is checked by whoever decodes
    // it.
    if (lines.Count() < 2 || lines.Get(0) != "slot") lines.Clear();
    return lines;
}

void TReadingStore::WriteSlot(int slot, const TStoryPosition& place, const std::string& note) const
{
    if (!Kept() || !SlotInRange(slot)) return;
    TStringList lines;
    lines.Add("slot");
    // One line: a note never breaks the record under it.
    std::string oneLine = note;
    // A note line break would shift every record line after it by one.
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    lines.Add(oneLine);
    for (std::string& line : EncodeBookmark(place)) lines.Add(std::move(line));
    WriteKept(*this, SlotExt(slot).c_str(), lines.GetText());
}

void TReadingStore::DeleteSlot(int slot) const
{
    if (!Kept() || !SlotInRange(slot)) return;
    // The thumbnail ".slotN.png" goes along with the slot file.
    for (const std::string& ext : {SlotExt(slot), SlotExt(slot) + ".png"})
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(FilePath(*this, ext.c_str()))));
}

QImage TReadingStore::ReadThumbnail(const std::string& name) const
{
    if (!Kept()) return QImage();
    const QString path = QFile::decodeName(QByteArray::fromStdString(FilePath(*this, ("." + name + ".png").c_str())));
    if (!QFileInfo::exists(path) || QFileInfo(path).size() > kMostThumbnailBytes) return QImage();
    // Its size is read from the header before anything is decoded.
    QImageReader reader(path, "png");
    const QSize size = reader.size();
    // The width and height come from the PNG header, so an image larger than 160×120 is refused
    // before its pixels are decoded.
    if (!size.isValid() || size.width() > kThumbnailWidth || size.height() > kThumbnailHeight) return QImage();
    return reader.read();
}

void TReadingStore::WriteThumbnail(const std::string& name, const QImage& picture) const
{
    if (!Kept() || picture.isNull()) return;
    // Fits within 160×120 keeping the aspect ratio; for example, 640×480 becomes 160×120 and
    // 800×400 becomes 160×80.
    const QImage small = picture.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded into memory first so that WriteKept can write it atomically.
    small.save(&buffer, "PNG");
    WriteKept(*this, ("." + name + ".png").c_str(), bytes.toStdString());
}

TStringList TReadingStore::ReadHistory() const
{
    // A thousand places of 36 short lines and their pages come to well under
    // a few megabytes.
    constexpr qint64 kMostHistoryBytes = 16 * 1024 * 1024;
    if (!Kept()) return TStringList();
    TStringList lines = ReadKept(*this, ".history", kMostHistoryBytes);
    // The caller writes the "history" header as the first line; without it the file reads as
    // empty.
    if (lines.Count() < 1 || lines.Get(0) != "history") lines.Clear();
    return lines;
}

void TReadingStore::WriteHistory(const TStringList& lines) const
{
    if (!Kept()) return;
    WriteKept(*this, ".history", lines.GetText());
}
