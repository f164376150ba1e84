#include "scenario/LabelSearch.h"

#include <algorithm>

int FindLabel(const TLineStore& lines, const std::string& name, int cursor)
{
    const std::string target = "**" + name;
    const TLineStore& v = lines;
    const int n = v.Count();
    int start = cursor < 0 ? 0 : cursor;
    for (int i = start; i <= n - 2; ++i)
        if (v[static_cast<size_t>(i)] == target) return i;
    // Written so that no cursor, however far outside the list a hand-edited
    // bookmark put it, makes the bound overflow.
    for (int i = 0; i <= n - 2 && i + 2 <= cursor; ++i)
        if (v[static_cast<size_t>(i)] == target) return i;
    return -1;
}

void TLabelIndex::Build(const TLineStore& lines)
{
    positions_.clear();
    for (size_t i = 0; i < static_cast<size_t>(lines.Count()); ++i) {
        const std::string_view line = lines[i];
        if (line.size() >= 2 && line[0] == '*' && line[1] == '*')
            positions_[std::string(line.substr(2))].push_back(static_cast<int>(i));
    }
}

int TLabelIndex::Lookup(const TLineStore& lines, const std::string& name, int cursor) const
{
    const auto it = positions_.find(name);
    if (it == positions_.end()) return -1;
    const std::vector<int>& at = it->second;
    const long long last = static_cast<long long>(lines.Count()) - 2;  // the last line is never examined
    // From the cursor down to the second-to-last line...
    const int start = cursor < 0 ? 0 : cursor;
    const auto below = std::lower_bound(at.begin(), at.end(), start);
    if (below != at.end() && *below <= last) return *below;
    // ...then from the top to two lines above the cursor.
    if (!at.empty() && at.front() <= last && static_cast<long long>(at.front()) + 2 <= cursor) return at.front();
    return -1;
}
