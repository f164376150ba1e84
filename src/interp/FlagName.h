// The name of a flag as ".f" and ".!" write it: the set's letter at byte 1,
// the number at bytes 2 and 3 ("f01", "g29").
#pragma once
#include <optional>
#include <string>

constexpr int kStoryFlagCount = 50;   // f00 to f49, kept in bookmarks
constexpr int kGlobalFlagCount = 30;  // g00 to g29, kept in the save file

enum class TFlagSet {
    None,    // the letter names no set
    Story,   // "f"
    Global,  // "g"
};

struct TFlagName {
    std::string Letter;          // byte 1, or nothing when the argument is empty
    std::string Digits;          // bytes 2 and 3, as many as there are
    TFlagSet Set = TFlagSet::None;
    std::optional<int> Number;   // the digits as StrToInt reads them; none when they make no number
    int Count = 0;               // the flags of the set; 0 for no set

    // The set and a number inside it.
    bool Valid() const { return Set != TFlagSet::None && Number && *Number >= 0 && *Number < Count; }
};

// Never raises: what the argument names, and how far it is a flag.
TFlagName ParseFlagName(const std::string& argument);
