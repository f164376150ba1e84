// The save file beside each scenario: global flags and three bookmarks.
#include "persist/SaveFile.h"

#include "base/Convert.h"
#include "base/Paths.h"
#include "persist/Bookmark.h"

namespace {

// A file that another player may have written since this one read it is
// still a save file when it has the layout this player would make.
bool LooksLikeSaveFile(const TStringList& lines)
{
    return lines.Count() >= 130 && FindHeader(lines, "sav_1") == 1 && FindHeader(lines, "sav_2") >= 0 &&
           FindHeader(lines, "sav_3") >= 0;
}

} // namespace

// Writes this player's lines into the save file as it is on disk now: line
// 0 (the global flags) and, for a slot, its header's record. Another player
// on the same story keeps what it wrote to its own bookmarks. A file that is
// no save file any more is replaced by this player's whole copy. The copy
// in memory stays this player's own, as it was read at the open.
void TSaveFile::WriteOwnLines(const std::string& path, int slot)
{
    const int header = slot > 0 ? FindHeader(Lines, "sav_" + std::to_string(slot)) : -1;
    UpdateLinesFile(path, [&](TStringList& disk) {
        const int there = slot > 0 ? FindHeader(disk, "sav_" + std::to_string(slot)) : -1;
        if (!LooksLikeSaveFile(disk) || (slot > 0 && (there < 0 || there + kRecordLines >= disk.Count()))) {
            disk = Lines;
            return;
        }
        disk.Put(0, Lines.Get(0));
        for (int i = 1; slot > 0 && i <= kRecordLines; ++i) disk.Put(there + i, Lines.Get(header + i));
    });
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
    if (Lines.Count() > 2 && header >= 0 && header + kRecordLines < Lines.Count())
        Lines.Put(0, FlagLine(flags.data(), 30));
    else
        WriteGlobalFlags(path, flags);
    if (!FindSlot(slot)) return false;
    // A header too near the end raises the list's index error at the first
    // line that is missing; the lines before it stay changed in memory.
    for (std::string& line : EncodeBookmark(here)) Lines.Put(++Cursor, std::move(line));
    WriteOwnLines(path, slot);
    return true;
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

void TSaveFile::Open(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank)
{
    if (!FileExists(path)) {
        Create(path, flags, blank);
        return;
    }
    Lines.Clear();
    Lines.LoadFromFile(path);
    if (!LooksLikeSaveFile(Lines)) {
        Create(path, flags, blank);
        return;
    }
    ReadFlagLine(Lines.Get(0), flags.data(), 30);
}

void TSaveFile::Create(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank)
{
    // Made whole in memory and written once: a crash never leaves a save file
    // whose bookmarks are empty, and a second player that made the file in
    // the meantime keeps it.
    const bool fresh = !FileExists(path);
    Lines.Clear();
    Lines.Lines() = EmptySaveFileLines();
    Lines.Put(0, FlagLine(flags.data(), 30));
    for (int slot = 1; slot <= 3; ++slot) {
        Cursor = FindHeader(Lines, "sav_" + std::to_string(slot));
        for (std::string& line : EncodeBookmark(blank)) Lines.Put(++Cursor, std::move(line));
    }
    if (fresh && CreateFileAtomically(path, Lines.GetText())) return;
    // Another player may have made it meanwhile: then it is the save file.
    if (fresh && FileExists(path) && LooksLikeSaveFile([&] {
            TStringList other;
            other.LoadFromFile(path);
            return other;
        }())) {
        Lines.LoadFromFile(path);
        ReadFlagLine(Lines.Get(0), flags.data(), 30);
        return;
    }
    Lines.SaveToFile(path);
}

void TSaveFile::WriteGlobalFlags(const std::string& path, const TGlobalFlags& flags)
{
    const std::string line = FlagLine(flags.data(), 30);
    if (Lines.Count() > 2) {
        Lines.Put(0, line);
        WriteOwnLines(path, 0);
    } else {
        stage_.ShowMessage("gflagsaveで誤りがあります。");
    }
}
