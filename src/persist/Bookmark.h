// The save file's pieces that need no window: flag lines, the header search
// and the 36-line bookmark record.
#pragma once
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "base/LineList.h"
#include "scenario/StoryPosition.h"

constexpr int kRecordLines = 36;
constexpr int kSaveFileLines = 139;

// "1" for a set flag, "0" otherwise, one character per flag.
std::string FlagLine(const unsigned char* flags, int count);
// Character i sets flag i from "0" or "1"; any other character, or none,
// leaves the flag as it is.
void ReadFlagLine(const std::string& line, unsigned char* flags, int count);

// The first line equal to the header, letter case ignored; -1 when none.
int FindHeader(const TStringList& lines, const std::string& header);

// The 36 record lines, in order.
std::vector<std::string> EncodeBookmark(const TStoryPosition& record);

// A record read back from the lines after its header. Reading stops at the
// first line that is missing or is no number where one is due; LinesRead
// says how many lines came before it (36 for a whole record), Record holds
// their values, and Failure the error that stopped it. The story flags keep
// their line as written: a character other than "0" or "1" leaves a flag as
// it is, which only the player can do.
struct DecodedBookmark {
    TStoryPosition Record;
    std::string StoryFlagLine;
    int LinesRead = 0;
    std::exception_ptr Failure;
};
DecodedBookmark DecodeBookmark(const TStringList& lines, int header);

// A save file as a new scenario gets it before its bookmarks are written.
std::vector<std::string> EmptySaveFileLines();

// Values a hand-edited record may hold that the player could not use safely:
// the next free text line must lie within the page and the fade level must
// name one of the five masks.
int ClampTextLineIndex(int index, int textLineCount);
int ClampLevel(int level);
