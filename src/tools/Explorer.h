// qorix --explore: plays a scenario along every path of answers and flag
// tests, with no window, sound or sleeping, and reports its endings, the
// runs that stop with an error, the traps (stops from which no ending can be
// reached), the text lines no path shows, and the number of distinct paths.
// A search cut short by its bound says so: the lines it did not show are
// "not reached within the bound", and the paths "at least" so many.
#pragma once
#include <ostream>
#include <string>

struct ExploreRun {
    size_t MaxStates = 20000;  // distinct stops (cursor, page line, answers on offer, flags) visited
    bool Json = false;         // the report as one JSON object, each finding with its code
    std::ostream* Progress = nullptr;
    // An author's line or a label: print the inputs that reach it instead of
    // the report, one per line, as --headless takes them.
    std::string PathTo;
};

// 0 when every path ends cleanly; 1 when some path stops with an error or
// falls into a trap (or, with PathTo, no path reaches the line); 2 when the
// bound was reached before the search was done, or the scenario cannot be read.
int RunExplore(const std::string& path, std::ostream& out, std::ostream& err, const ExploreRun& run);
int RunExplore(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates = 20000);
