// qorix --explore: plays a scenario along every path of answers and flag
// tests, with no window, sound or sleeping, and reports its endings, the
// text lines no path shows, the runs that stop with an error, and the number
// of distinct paths.
#pragma once
#include <ostream>
#include <string>

// maxStates bounds the distinct stops (cursor, page line, answers on offer,
// story and global flags) visited. 0 when nothing went wrong, 1 when some
// path stops with an error, 2 when the scenario cannot be read.
int RunExplore(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates = 20000);
