// Where a run can go from each line of a normalised scenario, with every
// answer and both ways of every flag test taken as possible.
#pragma once
#include <vector>

#include "base/LineStore.h"

struct FlowGraph {
    std::vector<std::vector<int>> Next;     // the lines the run can take up after each line
    std::vector<std::vector<int>> Targets;  // the target lines a choice or flag test reads
    std::vector<char> Waits;                // the run stops there for the reader (a wait, a choice, text)
    // Lines reached from a line, target lines of reached commands included.
    std::vector<char> Reachable(int from) const;
};

FlowGraph BuildFlow(const TLineStore& lines);
// The same for a script, through its own label index.
class TScript;
FlowGraph BuildFlow(const TScript& script);
