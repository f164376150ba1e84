// What the reader's comforts keep across runs, per scenario, in the user's
// state folder: the lines read, the place at close, and a note of each
// bookmark. The scenario's own folder (the save file, the recent list, the
// working copy) never sees any of it. A scenario is known by its absolute
// path and its content, so a story edited since is a new story.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/LineList.h"
#include "base/LineStore.h"
#include "scenario/StoryPosition.h"

class TReadingStore {
public:
    // The folder, with its trailing "/"; empty keeps nothing.
    std::string Folder;
    // The open scenario's name in the folder; empty while none is named.
    std::string Key;

    bool Kept() const { return !Folder.empty() && !Key.empty(); }
    // Names the scenario at path with these lines (nothing without a folder).
    void Name(const std::string& path, const TLineStore& lines);
    // One mark per line of a scenario of count lines: 1 for a line read.
    // Marks kept for a scenario of another length are not taken.
    std::vector<unsigned char> ReadLines(size_t count) const;
    void WriteReadLines(const std::vector<unsigned char>& marks) const;
    // The notes of bookmarks 1 to 3, "" where there is none.
    std::array<std::string, 3> ReadNotes() const;
    void WriteNotes(const std::array<std::string, 3>& notes) const;
    // The place kept at close: its lines, the header "continue" first, then
    // the bookmark record and the global flags' line; no lines when none is
    // kept or the file cannot be read. A place kept by an older player has
    // no flags' line.
    TStringList ReadPlace() const;
    void WritePlace(const TStoryPosition& place, const TGlobalFlags& flags) const;
    // The line of the place that holds the global flags.
    static constexpr int kPlaceFlagsLine = 1 + 36;  // after the header and a bookmark record
};
