// The recent-file list: the three scenarios opened last, most recent first,
// kept in a file of the program folder across runs.
#pragma once
#include <array>
#include <string>

#include "base/LineList.h"

class TRecentList {
public:
    // The file's lines as read at start-up (at least five once read).
    TStringList Lines;
    // The three entries, Rireki1 to Rireki3: scenario paths, "" for none.
    std::array<std::string, 3> Entries;

    // Reads the list file, making it when missing, into the entries.
    void Load(const std::string& path);
    // Writes the entries back to their lines of the file.
    void Save(const std::string& path);
    // Puts a path first; a path already listed moves up instead of being
    // added twice. A path with a line break in it is not remembered.
    void PutOnTop(const std::string& path);
    // Entry n (1 to 3); "" for any other n.
    std::string Entry(int n) const { return n >= 1 && n <= 3 ? Entries[static_cast<size_t>(n - 1)] : std::string(); }
};
