// The save file beside each scenario: the global flags on its first line and
// three bookmarks, each a header "sav_N" and the 36 lines of a place. The
// player holds a copy of it, read at the open; every write goes to the file
// as it is on disk at that moment, so a second player on the same story
// keeps the bookmarks and the global flags it wrote.
//
// A save file is never destroyed: one that is no save file, is damaged or is
// larger than any save file can be is set aside beside itself under a new
// name before anything is written in its place, and the reader is told so.
// The copy in memory changes only once the file is in place.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/LineList.h"
#include "base/Stage.h"
#include "scenario/StoryPosition.h"

// A real save file holds some kilobytes; anything beyond this is not read.
constexpr size_t kMostSaveFileBytes = 1 << 20;

// What was found at a save file's path.
enum class TSaveFileFound {
    Nothing,   // no file, or one without a single character to keep
    SaveFile,  // a save file, read
    Damaged,   // a file that is no save file or has lost a part: read as far as it goes
    TooLarge,  // more than kMostSaveFileBytes: not read
};
struct TSaveFileOnDisk {
    TSaveFileFound Found = TSaveFileFound::Nothing;
    TStringList Lines;
};
// Reads the file at path within the bound and judges it. Raises EFOpenError
// for a file that is there but cannot be read.
TSaveFileOnDisk ReadSaveFile(const std::string& path);

// The name a damaged save file is set aside under: "<path>.damaged-<date>",
// with "-2", "-3", ... after it when n > 1.
std::string SetAsideName(const std::string& path, const std::string& date, int n);

// For tests: the date a file set aside is named with ("" for today's).
void UseSetAsideDateForTesting(std::string date);

class TSaveFile {
public:
    explicit TSaveFile(Stage& stage) : stage_(stage) {}

    TStringList Lines;  // the copy in memory; empty while no scenario is open
    int Cursor = 0;     // the line the last slot search or bookmark load left off at

    // Reads the save file at path and its global flags. One that is missing
    // is made anew, each bookmark holding blank. One that cannot be used is
    // set aside first and the new one keeps its intact bookmarks and flags.
    void Open(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank);
    // Makes the save file anew and writes it once, unless another player
    // made one meanwhile: that one is then read, with its flags.
    void Create(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank);
    // Line 0 to the file; a copy too short to be a save file is reported instead.
    void WriteGlobalFlags(const std::string& path, const TGlobalFlags& flags);
    // Bookmark slot (1 to 3) := here, written with the flags in one
    // replacement of the file. False when the slot's header is missing
    // (reported); the list's errors are raised. Nothing in memory changes
    // unless the file was written.
    bool Save(const std::string& path, int slot, const TStoryPosition& here, const TGlobalFlags& flags);
    // Takes the bookmarks from the file when another player has written it
    // since this one last read or wrote it. A file that cannot be used now
    // leaves the copy as it is (the next write deals with it).
    void Refresh(const std::string& path);
    // Leaves Cursor on the slot's header; reports a missing one and returns
    // false with Cursor at 0.
    bool FindSlot(int slot);
    // The record after Cursor is the one a new save file holds: the story
    // at its first line with nothing on the page.
    bool NeverSaved() const;

private:
    TStringList WriteOwnLines(const std::string& path, int slot, const TStringList& mine, const TGlobalFlags& flags);
    void Keep(const std::string& path);
    Stage& stage_;
    TGlobalFlags flagsKept_{};          // the global flags as this player last read or wrote them
    std::array<long long, 5> stamp_{};  // the file as this player last read or wrote it
};
