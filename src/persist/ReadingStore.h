// What the reader's comforts keep across runs, per scenario, in the user's
// state folder: the lines read, the place at close, and a note of each
// bookmark. The scenario's own folder (the save file, the recent list, the
// working copy) never sees any of it. A scenario is known by its absolute
// path and its content, so a story edited since is a new story.
#pragma once
#include <QImage>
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

    // The history as the reading was closed, with the places kept with its
    // pages (the player writes and reads its lines); no lines when none is
    // kept or the file is larger than any the player writes.
    TStringList ReadHistory() const;
    void WriteHistory(const TStringList& lines) const;

    // The saves beside the save file's three bookmarks: slots 1 to kSlots
    // and the quick save (kQuickSlot). Each is the header "slot", its note
    // (when, and the newest words) and a bookmark record; no lines when the
    // slot is empty or its file is no slot.
    static constexpr int kSlots = 8;
    static constexpr int kQuickSlot = 0;
    static constexpr int kSlotNoteLine = 1;
    static constexpr int kSlotRecordHeader = 1;  // the record follows the note
    TStringList ReadSlot(int slot) const;
    void WriteSlot(int slot, const TStoryPosition& place, const std::string& note) const;
    void DeleteSlot(int slot) const;
    // A small picture of the stage beside each save ("slot3", "quick",
    // "mark1" for bookmark い): PNG, at most kThumbnail; a null picture when
    // there is none or the file is no such picture.
    static constexpr int kThumbnailWidth = 160, kThumbnailHeight = 120;
    QImage ReadThumbnail(const std::string& name) const;
    void WriteThumbnail(const std::string& name, const QImage& picture) const;
    // The thumbnail's name of a slot.
    static std::string SlotName(int slot);
};
