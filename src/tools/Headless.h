// Plays a scenario with no window, no sound and no waiting, from a list of the
// reader's inputs, and writes what a reader would have seen and heard.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// Inputs, one per entry: "click", "a", "b" or "c" (an answer), "reread",
// "save N" and "load N" (bookmark N, 1 to 3), "key X" (a typed character),
// "back", "forward", "hide", "skip" (the reading comforts), "readon" (from the
// history's page shown), "slot save N", "slot load N", "slot delete N" (the
// further saves, 1 to 8; 0 is the quick save), "quicksave" and "quickload".
// Returns 2 when an input was not understood, else 1 when a box reported an
// error (it is part of the transcript, "box ...", as the reader sees it; music
// the window's mixer cannot decode is one), else 0.
int RunHeadless(const std::string& scenario, const std::vector<std::string>& inputs, std::ostream& out,
                std::ostream& err);
