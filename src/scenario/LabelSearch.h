// The label search behind every jump.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "base/LineStore.h"

// Index of the line equal to "**" + name, searching from cursor to the
// second-to-last line, then from line 0 to two lines before the cursor; each
// line at most once. -1 when none matches.
int FindLabel(const TLineStore& lines, const std::string& name, int cursor);

// The same search through an index of the label lines, built once for lines
// that do not change (a script's): a jump costs a lookup and a binary search
// instead of a pass over the whole scenario, and finds exactly what FindLabel
// finds.
class TLabelIndex {
public:
    // Indexes the lines; Lookup then answers for them without changing the index.
    void Build(const TLineStore& lines);
    int Lookup(const TLineStore& lines, const std::string& name, int cursor) const;

private:
    std::unordered_map<std::string, std::vector<int>> positions_;  // name -> ascending line indices
};
