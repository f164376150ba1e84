// The save file beside each scenario: global flags and three bookmarks.
#include "persist/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "persist/Bookmark.h"

namespace {

const char* const kSlotNames[] = {"い", "ろ", "は"};

// A file that another player may have written since this one read it is
// still a save file when it has the layout this player would make.
bool LooksLikeSaveFile(const TStringList& lines)
{
    return lines.Count() >= 130 && FindHeader(lines, "sav_1") == 1 && FindHeader(lines, "sav_2") >= 0 &&
           FindHeader(lines, "sav_3") >= 0;
}

bool OnlyBlanks(const std::string& bytes)
{
    return bytes.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A flag line as this player writes them: nothing but "0" and "1".
bool IsFlagLine(const std::string& line)
{
    return !line.empty() && line.find_first_not_of("01") == std::string::npos;
}

std::array<long long, 5> StampOf(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
            static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::string g_testDate;

std::string Today()
{
    if (!g_testDate.empty()) return g_testDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The flags of the file where this player has not changed its own since it
// last read or wrote them; this player's where it has.
std::string MergedFlagLine(const TStringList& disk, const TGlobalFlags& kept, const TGlobalFlags& mine)
{
    TGlobalFlags merged{};
    if (disk.Count() > 0) ReadFlagLine(disk.Get(0), merged.data(), 30);
    for (size_t i = 0; i < merged.size(); ++i)
        if (mine[i] != kept[i]) merged[i] = mine[i];
    return FlagLine(merged.data(), 30);
}

// A file set aside: its new name, and whether the old one still leads to it
// (a second link) or was renamed.
struct SetAside {
    std::string name;
    bool linked = false;
};

// Gives the file at path a second name beside it, or, where the file system
// has no links, renames it. Raises naming the new name when neither works.
SetAside PutAside(const std::string& path)
{
    // A file the player may not replace stays as it is, under its own name.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) RaiseFileCreateError(path, EACCES);
    if (::access(path.c_str(), W_OK) != 0) RaiseFileCreateError(path);
    const std::string date = Today();
    for (int n = 1; n < 1000; ++n) {
        SetAside aside{SetAsideName(path, date, n), true};
        if (::link(path.c_str(), aside.name.c_str()) == 0) return aside;
        if (errno == EEXIST) continue;
        aside.linked = false;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.name.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        RaiseFileCreateError(aside.name);
    }
    RaiseFileCreateError(SetAsideName(path, date, 1000), EEXIST);
}

// Undoes PutAside when nothing could be written in the file's place.
void TakeBack(const std::string& path, const SetAside& aside)
{
    if (aside.linked) ::unlink(aside.name.c_str());
    else ::renameat2(AT_FDCWD, aside.name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
}

// Writes lines in place of a file just set aside; on failure the file is as
// it was and the error goes on.
void ReplaceSetAside(const std::string& path, const SetAside& aside, const TStringList& lines)
{
    try {
        lines.SaveToFile(path);
    } catch (...) {
        TakeBack(path, aside);
        throw;
    }
}

std::string SetAsideNotice(const std::string& path, const SetAside& aside, TSaveFileFound found,
                           const std::vector<int>& kept, bool flagsKept)
{
    const std::string file = DisplayName(path).toStdString();
    std::string text = found == TSaveFileFound::TooLarge
                           ? "しおりのファイル " + file + " は大きすぎて（1 MB を超えています）、しおりのファイルとして読めません。"
                           : "しおりのファイル " + file + " は壊れているか、しおりのファイルではありません。";
    text += "\n元のファイルは " + DisplayName(aside.name).toStdString() + " として残し、新しいしおりのファイルを作りました。";
    if (!kept.empty() || flagsKept) {
        std::string what;
        for (int slot : kept) what += std::string("「") + kSlotNames[slot - 1] + "」";
        text += "\n読み取れた" + (what.empty() ? std::string() : "しおり" + what) +
                (flagsKept ? std::string(what.empty() ? "" : "と") + "全体のフラグ" : std::string()) +
                "は新しいファイルに引き継ぎました。";
    }
    return text;
}

// Takes into lines (a new save file) what the damaged one still holds whole:
// each bookmark whose record reads to its end, and a flag line. Returns the
// slots kept.
std::vector<int> Salvage(const TStringList& damaged, TStringList& lines, TGlobalFlags& flags, bool& flagsKept)
{
    std::vector<int> kept;
    flagsKept = damaged.Count() > 0 && IsFlagLine(damaged.Get(0));
    if (flagsKept) {
        ReadFlagLine(damaged.Get(0), flags.data(), 30);
        lines.Put(0, FlagLine(flags.data(), 30));
    }
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string header = "sav_" + std::to_string(slot);
        const int from = FindHeader(damaged, header);
        if (from < 0) continue;
        const DecodedBookmark d = DecodeBookmark(damaged, from);
        if (d.Failure || d.LinesRead < kRecordLines) continue;
        const int to = FindHeader(lines, header);
        for (int i = 1; i <= kRecordLines; ++i) lines.Put(to + i, damaged.Get(from + i));
        kept.push_back(slot);
    }
    return kept;
}

} // namespace

TSaveFileOnDisk ReadSaveFile(const std::string& path)
{
    TSaveFileOnDisk disk;
    struct stat st{};
    // A folder in its place is nothing to keep; writing there says why.
    if ((::stat(path.c_str(), &st) != 0 && errno == ENOENT) || S_ISDIR(st.st_mode)) return disk;
    std::string bytes;
    if (!ReadFileBytesAtMost(path, kMostSaveFileBytes, bytes)) {
        disk.Found = TSaveFileFound::TooLarge;
        return disk;
    }
    if (OnlyBlanks(bytes)) return disk;
    disk.Lines.SetText(bytes);
    // A NUL ends the text as it is read: what lies after it would be lost
    // at the next write.
    const bool whole = bytes.find('\0') == std::string::npos;
    disk.Found = whole && LooksLikeSaveFile(disk.Lines) ? TSaveFileFound::SaveFile : TSaveFileFound::Damaged;
    return disk;
}

void UseSetAsideDateForTesting(std::string date)
{
    g_testDate = std::move(date);
}

std::string SetAsideName(const std::string& path, const std::string& date, int n)
{
    return path + ".damaged-" + date + (n > 1 ? "-" + std::to_string(n) : std::string());
}

// Writes this player's lines into the save file as it is on disk now: the
// global flags it changed since it last read or wrote them and, for a slot,
// its header's record from mine. Another player on the same story keeps what
// it wrote to its own bookmarks and flags. A file that is no save file any
// more is set aside and replaced by mine. Returns the copy this player holds
// now: mine as it went to the file.
TStringList TSaveFile::WriteOwnLines(const std::string& path, int slot, const TStringList& mine,
                                     const TGlobalFlags& flags)
{
    const std::string headerName = "sav_" + std::to_string(slot);
    const int header = slot > 0 ? FindHeader(mine, headerName) : -1;
    std::string notice;
    TStringList own = mine;
    {
        const FolderLock lock(path);
        TSaveFileOnDisk disk = ReadSaveFile(path);
        const int there = slot > 0 ? FindHeader(disk.Lines, headerName) : -1;
        if (disk.Found == TSaveFileFound::SaveFile && (slot == 0 || (there >= 0 && there + kRecordLines < disk.Lines.Count()))) {
            const std::string line = MergedFlagLine(disk.Lines, flagsKept_, flags);
            disk.Lines.Put(0, line);
            own.Put(0, line);
            for (int i = 1; slot > 0 && i <= kRecordLines; ++i) disk.Lines.Put(there + i, mine.Get(header + i));
            disk.Lines.SaveToFile(path);
            // The other bookmarks as they are on disk now, where this copy
            // has a place for them.
            for (int other = 1; other <= 3; ++other) {
                const std::string name = "sav_" + std::to_string(other);
                const int from = FindHeader(disk.Lines, name), to = FindHeader(own, name);
                if (other == slot || from < 0 || to < 0 || from + kRecordLines >= disk.Lines.Count() ||
                    to + kRecordLines >= own.Count())
                    continue;
                for (int i = 1; i <= kRecordLines; ++i) own.Put(to + i, disk.Lines.Get(from + i));
            }
        } else {
            own.Put(0, FlagLine(flags.data(), 30));
            if (disk.Found == TSaveFileFound::Nothing) {
                own.SaveToFile(path);
            } else {
                const SetAside aside = PutAside(path);
                ReplaceSetAside(path, aside, own);
                notice = SetAsideNotice(path, aside, disk.Found, {}, false);
            }
        }
        flagsKept_ = flags;
        Keep(path);
    }
    if (!notice.empty()) stage_.ShowMessage(notice);
    return own;
}

bool TSaveFile::FindSlot(int slot)
{
    const std::string header = "sav_" + std::to_string(slot);
    Cursor = FindHeader(Lines, header);
    if (Cursor >= 0) return true;
    Cursor = 0;
    stage_.ShowMessage(header + "がみつからない");
    return false;
}

bool TSaveFile::Save(const std::string& path, int slot, const TStoryPosition& here, const TGlobalFlags& flags)
{
    // The global flags and the bookmark reach the file in one write, so that
    // a crash leaves both or neither. When the record cannot be written whole
    // (no such slot, or its header too near the end) the flags are written
    // first on their own, as they always were.
    const int header = FindHeader(Lines, "sav_" + std::to_string(slot));
    if (!(Lines.Count() > 2 && header >= 0 && header + kRecordLines < Lines.Count())) WriteGlobalFlags(path, flags);
    if (!FindSlot(slot)) return false;
    // The record goes into a copy: a header too near the end raises the
    // list's index error at the first line that is missing, and a write that
    // fails leaves the copy in memory as the file is.
    TStringList next = Lines;
    int at = Cursor;
    for (std::string& line : EncodeBookmark(here)) next.Put(++at, std::move(line));
    Lines = WriteOwnLines(path, slot, next, flags);
    Cursor = at;
    return true;
}

void TSaveFile::Refresh(const std::string& path)
{
    if (Lines.Count() == 0 || StampOf(path) == stamp_) return;
    TSaveFileOnDisk disk;
    try {
        disk = ReadSaveFile(path);
    } catch (const Exception&) {
        return;  // unreadable for now: the copy stays
    }
    if (disk.Found != TSaveFileFound::SaveFile) return;
    Lines = std::move(disk.Lines);
    stamp_ = StampOf(path);
}

bool TSaveFile::NeverSaved() const
{
    const DecodedBookmark d = DecodeBookmark(Lines, Cursor);
    if (d.Failure || d.LinesRead < kRecordLines) return false;
    const TStoryPosition& r = d.Record;
    for (const std::string& c : r.TextCaptions)
        if (!c.empty()) return false;
    for (unsigned char flag : r.StoryFlags)
        if (flag) return false;
    return r.LineCursor <= 1 && r.BackPicName == "nothing";
}

void TSaveFile::Keep(const std::string& path)
{
    stamp_ = StampOf(path);
}

namespace {

// A new save file: every bookmark holds blank, line 0 the flags.
TStringList MadeAnew(const TGlobalFlags& flags, const TStoryPosition& blank)
{
    TStringList made(EmptySaveFileLines());
    made.Put(0, FlagLine(flags.data(), 30));
    for (int slot = 1; slot <= 3; ++slot) {
        int at = FindHeader(made, "sav_" + std::to_string(slot));
        for (std::string& line : EncodeBookmark(blank)) made.Put(++at, std::move(line));
    }
    return made;
}

} // namespace

void TSaveFile::Open(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank)
{
    std::string notice;
    {
        // Under the folder's lock, so that two players opening a damaged
        // file set it aside once; the box comes after it is released.
        const FolderLock lock(path);
        TSaveFileOnDisk disk = ReadSaveFile(path);
        if (disk.Found == TSaveFileFound::SaveFile) {
            Lines = std::move(disk.Lines);
            ReadFlagLine(Lines.Get(0), flags.data(), 30);
            flagsKept_ = flags;
            Keep(path);
            return;
        }
        if (disk.Found == TSaveFileFound::Nothing) {
            Create(path, flags, blank);
            return;
        }
        // Set aside before anything is written in its place; the new file
        // keeps what can still be read whole.
        TStringList fresh = MadeAnew(flags, blank);
        TGlobalFlags found = flags;
        bool flagsFound = false;
        const std::vector<int> kept = Salvage(disk.Lines, fresh, found, flagsFound);
        const SetAside aside = PutAside(path);
        ReplaceSetAside(path, aside, fresh);
        Lines = std::move(fresh);
        flags = found;
        flagsKept_ = flags;
        Keep(path);
        notice = SetAsideNotice(path, aside, disk.Found, kept, flagsFound);
    }
    stage_.ShowMessage(notice);
}

void TSaveFile::Create(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank)
{
    // Made whole in memory and written once: a crash never leaves a save file
    // whose bookmarks are empty, and a second player that made the file in
    // the meantime keeps it. A file that was there is set aside, not lost.
    std::string notice;
    {
        const FolderLock lock(path);
        TStringList made = MadeAnew(flags, blank);
        const bool fresh = !FileExists(path);
        if (!(fresh && CreateFileAtomically(path, made.GetText()))) {
            TSaveFileOnDisk there = FileExists(path) ? ReadSaveFile(path) : TSaveFileOnDisk{};
            if (fresh && there.Found == TSaveFileFound::SaveFile) {
                // Another player made it meanwhile: then it is the save file.
                Lines = std::move(there.Lines);
                ReadFlagLine(Lines.Get(0), flags.data(), 30);
                flagsKept_ = flags;
                Keep(path);
                return;
            }
            if (there.Found == TSaveFileFound::Nothing) {
                made.SaveToFile(path);
            } else {
                const SetAside aside = PutAside(path);
                ReplaceSetAside(path, aside, made);
                notice = SetAsideNotice(path, aside, there.Found, {}, false);
            }
        }
        Lines = std::move(made);
        flagsKept_ = flags;
        Keep(path);
    }
    if (!notice.empty()) stage_.ShowMessage(notice);
}

void TSaveFile::WriteGlobalFlags(const std::string& path, const TGlobalFlags& flags)
{
    if (Lines.Count() > 2) {
        Lines = WriteOwnLines(path, 0, Lines, flags);
    } else {
        stage_.ShowMessage("gflagsaveで誤りがあります。");
    }
}
