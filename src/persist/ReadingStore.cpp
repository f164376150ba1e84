// The reading state kept per scenario in the user's state folder.
#include "persist/ReadingStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "persist/Bookmark.h"

namespace {

std::string FilePath(const TReadingStore& s, const char* ext)
{
    return s.Folder + s.Key + ext;
}

void WriteKept(const TReadingStore& s, const char* ext, const std::string& bytes)
{
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(s.Folder)));
    WriteFileAtomically(FilePath(s, ext), bytes);
}

// The lines of a kept file; empty when there is none or it cannot be read.
TStringList ReadKept(const TReadingStore& s, const char* ext)
{
    TStringList lines;
    const std::string path = FilePath(s, ext);
    if (!FileExists(path)) return lines;
    try {
        lines.LoadFromFile(path);
    } catch (...) {
        lines.Clear();
    }
    return lines;
}

} // namespace

void TReadingStore::Name(const std::string& path, const TLineStore& lines)
{
    if (Folder.empty()) return;
    QCryptographicHash content(QCryptographicHash::Sha256);
    for (const std::string_view line : lines) {
        content.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        content.addData(QByteArrayView("\n", 1));
    }
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QByteArrayView(path.data(), static_cast<qsizetype>(path.size())));
    key.addData(QByteArrayView("\0", 1));
    key.addData(content.result());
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
    if (place.Count() < 1 || place.Get(0) != "continue") place.Clear();
    return place;
}

void TReadingStore::WritePlace(const TStoryPosition& place, const TGlobalFlags& flags) const
{
    if (!Kept()) return;
    TStringList lines;
    lines.Add("continue");
    for (std::string& line : EncodeBookmark(place)) lines.Add(std::move(line));
    lines.Add(FlagLine(flags.data(), static_cast<int>(flags.size())));
    WriteKept(*this, ".place", lines.GetText());
}
