#include "tools/Flow.h"

#include <deque>

#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "interp/FlagName.h"
#include "scenario/LabelSearch.h"
#include "scenario/Script.h"

namespace {

// Where a jump from a cursor leads: the label line, or the line after the
// cursor when no label is found. The search goes through the label index, so
// a graph costs a lookup per jump, not a pass over the scenario.
int JumpFrom(const TLineStore& lines, const TLabelIndex& labels, const std::string& name, int cursor)
{
    const int found = labels.Lookup(lines, name, cursor);
    return found >= 0 ? found : cursor + 1;
}

FlowGraph Build(const TLineStore& lines, const TLabelIndex& labels);

} // namespace

FlowGraph BuildFlow(const TLineStore& lines)
{
    TLabelIndex labels;
    labels.Build(lines);
    return Build(lines, labels);
}

FlowGraph BuildFlow(const TScript& script)
{
    return Build(script.Lines, script.Labels());
}

namespace {

FlowGraph Build(const TLineStore& lines, const TLabelIndex& labels)
{
    const int n = lines.Count();
    FlowGraph g;
    g.Next.resize(static_cast<size_t>(n));
    g.Targets.resize(static_cast<size_t>(n));
    g.Waits.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const std::string_view line = lines.Get(i);
        const std::string head = LineHead(line);
        auto& next = g.Next[static_cast<size_t>(i)];
        auto& targets = g.Targets[static_cast<size_t>(i)];
        auto target = [&](int k) { return k < n ? LineArgument(lines.Get(k)) : std::string("nothing"); };
        const TCommand* command = !line.empty() && line[0] == '.' ? FindCommand(head) : nullptr;
        if (!command) {
            // Text (an empty line too) waits for the reader; a label and a
            // head that names no command are passed over.
            if (line.empty() || (line[0] != '.' && head != "**")) g.Waits[static_cast<size_t>(i)] = 1;
            next.push_back(i + 1);
        } else {
            switch (command->Flow) {
            case TFlow::Unset:  // a row the table test rejects
            case TFlow::FallsThrough: next.push_back(i + 1); break;
            case TFlow::Waits:
                g.Waits[static_cast<size_t>(i)] = 1;
                next.push_back(i + 1);
                break;
            case TFlow::Ends: g.Waits[static_cast<size_t>(i)] = 1; break;
            case TFlow::Jumps: next.push_back(JumpFrom(lines, labels, LineArgument(line), i)); break;
            case TFlow::OffersChoice:
                g.Waits[static_cast<size_t>(i)] = 1;
                for (int k = 1; k <= 3; ++k) {
                    if (i + k < n) targets.push_back(i + k);
                    const std::string t = target(i + k);
                    // C is not offered when its label is "nothing".
                    if (k == 3 && t == "nothing") continue;
                    next.push_back(JumpFrom(lines, labels, t, i + 4));
                }
                break;
            case TFlow::TestsFlag:
                // A letter that names no set makes the line pass over; any
                // number is taken as possible.
                if (ParseFlagName(LineArgument(line)).Set == TFlagSet::None) {
                    next.push_back(i + 1);
                    break;
                }
                for (int k = 1; k <= 2; ++k) {
                    if (i + k < n) targets.push_back(i + k);
                    const std::string t = target(i + k);
                    next.push_back(t == "nothing" ? i + 3 : JumpFrom(lines, labels, t, i + k));
                }
                break;
            }
        }
        std::erase_if(next, [n](int k) { return k >= n; });
    }
    return g;
}

} // namespace

std::vector<char> FlowGraph::Reachable(int from) const
{
    const size_t n = Next.size();
    std::vector<char> seen(n, 0);
    if (from < 0 || static_cast<size_t>(from) >= n) return seen;
    std::deque<int> work{from};
    seen[static_cast<size_t>(from)] = 1;
    while (!work.empty()) {
        const int i = work.front();
        work.pop_front();
        for (int t : Targets[static_cast<size_t>(i)]) seen[static_cast<size_t>(t)] = 1;
        for (int s : Next[static_cast<size_t>(i)])
            if (!seen[static_cast<size_t>(s)]) {
                seen[static_cast<size_t>(s)] = 1;
                work.push_back(s);
            }
    }
    return seen;
}
