// qorix --stats: how long a story is to read. For each ending, the shortest
// reading that reaches it (fewest answers and clicks) with its characters,
// pages and an estimated reading time, and its answers; in all, every text
// line any path shows, counted once. Found by the explorer's search, within
// its bound.
#pragma once
#include <ostream>
#include <string>

// Characters a reader reads in a minute, for the estimate.
constexpr int kCharactersPerMinute = 500;

// 0 when every path was followed, 2 when the bound cut the search short (the
// figures then cover the paths found) or the scenario cannot be read.
int RunStats(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates = 20000);
