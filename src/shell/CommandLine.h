// What the program answers on the terminal alone, before any window or
// display is needed: its usage, its version, and a word it does not know.
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The usage text, as --help prints it.
extern const char* const kUsage;

// Answers ARGS (argv without the program's name) when they ask for the
// usage or the version, or hold an option the program does not know:
// prints to OUT (asked for) or ERR (a mistake) and returns the exit status,
// 0 or 2. Returns -1 when the arguments are for the player or its tools.
// Qt's own options (-platform xcb, -style ..., -reverse) are left to Qt.
int AnswerOnTerminal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The value of OPTION ("--at") given at ARGS[I]: "--at VALUE", which moves I
// on to the value, or "--at=VALUE". False when ARGS[I] is something else or
// the value is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& option, std::string& value);

// What the window is asked to open: a scenario (or the demo), and where to
// start it: an author's line or a label, with flags set first.
struct PlayerArguments {
    std::string File;
    bool Demo = false;
    std::string At;
    std::vector<std::pair<std::string, bool>> Flags;
};
// Reads ARGS (argv without the program's name, Qt's options taken out);
// false, with the reason on ERR, when --at or --flag is given wrongly.
bool ReadPlayerArguments(const std::vector<std::string>& args, PlayerArguments& out, std::ostream& err);
