// The save file beside each scenario: the global flags on its first line and
// three bookmarks, each a header "sav_N" and the 36 lines of a place. The
// player holds a copy of it, read at the open; every write goes to the file
// as it is on disk at that moment, so a second player on the same story
// keeps the bookmarks it wrote.
#pragma once
#include <string>

#include "base/LineList.h"
#include "base/Stage.h"
#include "scenario/StoryPosition.h"

class TSaveFile {
public:
    explicit TSaveFile(Stage& stage) : stage_(stage) {}

    TStringList Lines;  // the copy in memory; empty while no scenario is open
    int Cursor = 0;     // the line the last slot search or bookmark load left off at

    // Reads the save file at path and its global flags. One that is missing
    // or is no save file is made anew, each bookmark holding blank.
    void Open(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank);
    // Makes the save file anew and writes it once, unless another player
    // made one meanwhile: that one is then read, with its flags.
    void Create(const std::string& path, TGlobalFlags& flags, const TStoryPosition& blank);
    // Line 0 to the file; a copy too short to be a save file is reported instead.
    void WriteGlobalFlags(const std::string& path, const TGlobalFlags& flags);
    // Bookmark slot (1 to 3) := here, written with the flags in one
    // replacement of the file. False when the slot's header is missing
    // (reported); the list's errors are raised.
    bool Save(const std::string& path, int slot, const TStoryPosition& here, const TGlobalFlags& flags);
    // Leaves Cursor on the slot's header; reports a missing one and returns
    // false with Cursor at 0.
    bool FindSlot(int slot);
    // The record after Cursor is the one a new save file holds: the story
    // at its first line with nothing on the page.
    bool NeverSaved() const;

private:
    void WriteOwnLines(const std::string& path, int slot);
    Stage& stage_;
};
