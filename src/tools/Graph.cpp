/*
 * Writes a scenario's branch graph in DOT. GraphWriter builds the flow graph once, then walks it
 * breadth first from the story's start, passing over runs of plain lines so that only labels,
 * choices, flag tests and endings become nodes. Each node is written the first time it is met, and
 * each of its edges from Out is carried on through NodeFrom to the next node. RunGraph reads the
 * scenario, returns 2 when it cannot, and titles the graph with the scenario's first line.
 */
#include "tools/Graph.h"

#include <deque>
#include <map>
#include <vector>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "interp/FlagName.h"
#include "scenario/Script.h"
#include "tools/Flow.h"

namespace {

// A quote or backslash gets a backslash before it, and a newline becomes the two characters \n,
// which DOT draws as a line break inside a label.
std::string Quoted(const std::string& utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + '"';
}

// Plain lines are passed over in the drawing; each of the other kinds becomes a node.
enum class Kind { Plain, Label, Choice, Test, Ending };

class GraphWriter {
public:
    explicit GraphWriter(const TScript& s) : s_(s), flow_(BuildFlow(s.Lines)) {}

    Kind KindOf(int i) const
    {
        const std::string_view line = s_.Line(i);
        // A label needs a name after its "**", so a bare "**" counts as plain.
        if (line.size() > 2 && line.substr(0, 2) == "**") return Kind::Label;
        if (line.empty() || line[0] != '.') return Kind::Plain;
        const TCommand* c = FindCommand(LineHead(line));
        if (!c) return Kind::Plain;
        if (c->Flow == TFlow::OffersChoice) return Kind::Choice;
        // A test whose letter names no flag set is plain, as in the flow graph, where the run just
        // passes over it.
        if (c->Flow == TFlow::TestsFlag && ParseFlagName(LineArgument(line)).Set != TFlagSet::None) return Kind::Test;
        if (c->Flow == TFlow::Ends) return Kind::Ending;
        return Kind::Plain;
    }

    // The first line from i on, the run going straight ahead, that is a node;
    // -1 when the run stops or goes round without one.
    int NodeFrom(int i) const
    {
        // The step bound stops a loop made only of plain lines, such as a jump that leads back to
        // itself. A plain line with no successor, such as the last line, ends the walk.
        for (int steps = 0; i >= 0 && i < s_.Count() && steps < s_.Count(); ++steps) {
            if (KindOf(i) != Kind::Plain) return i;
            const auto& next = flow_.Next[static_cast<size_t>(i)];
            if (next.size() != 1) return -1;
            i = next[0];
        }
        return -1;
    }

    // Where a jump to a label from a cursor goes: the label, or the line after the cursor.
    int Jump(const std::string& label, int cursor) const
    {
        const int found = s_.FindLabel(label, cursor);
        return found >= 0 ? found : cursor + 1;
    }

    // The edges out of a node: the line each leads to, and its caption.
    std::vector<std::pair<int, std::string>> Out(int i) const
    {
        std::vector<std::pair<int, std::string>> out;
        const std::string_view line = s_.Line(i);
        auto arg = [&](int k) { return i + k < s_.Count() ? LineArgument(s_.Line(i + k)) : std::string("nothing"); };
        switch (KindOf(i)) {
        case Kind::Choice: {
            const std::string captions = LineArgument(line);
            std::vector<std::string> parts;
            // The captions are split at every comma. For example, "Yes,No" gives "Yes" and "No",
            // and answer C then gets an empty caption.
            for (size_t from = 0;;) {
                const size_t comma = captions.find(',', from);
                parts.push_back(captions.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            for (int k = 1; k <= 3; ++k) {
                const std::string label = arg(k);
                if (k == 3 && label == "nothing") continue;
                const std::string caption = static_cast<size_t>(k - 1) < parts.size() ? parts[static_cast<size_t>(k - 1)] : "";
                // The edge caption is the answer letter and then its caption, for example "A Yes".
                out.emplace_back(Jump(label, i + 4), std::string(1, static_cast<char>('A' + k - 1)) + " " + SjisToUtf8(caption));
            }
            break;
        }
        case Kind::Test:
            for (int k = 1; k <= 2; ++k) {
                const std::string label = arg(k);
                // A "nothing" target on a test goes to the line after both targets, i + 3, just as
                // the flow graph has it.
                out.emplace_back(label == "nothing" ? i + 3 : Jump(label, i + k), k == 1 ? "on" : "off");
            }
            break;
        case Kind::Ending: break;
        default:
            // Only labels reach this case, since NodeFrom never returns a plain line, so a label's
            // edges follow the flow graph uncaptioned.
            for (int n : flow_.Next[static_cast<size_t>(i)]) out.emplace_back(n, "");
        }
        return out;
    }

    std::string NodeLabel(int i) const
    {
        const std::string line = SjisToUtf8(std::string(s_.Line(i)));
        const std::string at = "line " + std::to_string(s_.AuthorLine(i));
        switch (KindOf(i)) {
        case Kind::Label: return line + "\n" + at;
        case Kind::Choice: return "choice\n" + at;
        case Kind::Test: return line + "\n" + at;
        case Kind::Ending: return "ending\n" + at;
        default: return line;
        }
    }

    void Write(std::ostream& out, const std::string& title) const
    {
        out << "digraph " << Quoted(title) << " {\n"
            << "  graph [rankdir=TB, fontname=\"sans-serif\"];\n"
            << "  node [fontname=\"sans-serif\", fontsize=11];\n"
            << "  edge [fontname=\"sans-serif\", fontsize=10];\n"
            << "  start [shape=circle, label=\"start\"];\n";
        // Marking a node as written before it is queued means a node reached by many edges is
        // written and expanded only once.
        std::map<int, bool> written;
        std::deque<int> work;
        auto node = [&](int i) {
            if (written.count(i)) return;
            written[i] = true;
            work.push_back(i);
            const char* shape = "box";
            switch (KindOf(i)) {
            case Kind::Choice: shape = "diamond"; break;
            case Kind::Test: shape = "hexagon"; break;
            case Kind::Ending: shape = "doubleoctagon"; break;
            default: break;
            }
            out << "  n" << i << " [shape=" << shape << ", label=" << Quoted(NodeLabel(i)) << "];\n";
        };
        // The story starts on its second line.
        if (const int first = NodeFrom(1); first >= 0) {
            node(first);
            out << "  start -> n" << first << ";\n";
        }
        while (!work.empty()) {
            const int i = work.front();
            work.pop_front();
            for (const auto& [next, caption] : Out(i)) {
                const int to = NodeFrom(next);
                // An edge that reaches no node, because the run stops or only loops through plain
                // lines, is left out.
                if (to < 0) continue;
                node(to);
                out << "  n" << i << " -> n" << to;
                if (!caption.empty()) out << " [label=" << Quoted(caption) << "]";
                out << ";\n";
            }
        }
        out << "}\n";
    }

private:
    const TScript& s_;
    FlowGraph flow_;
};

} // namespace

int RunGraph(const std::string& path, std::ostream& out, std::ostream& err)
{
    // A missing file and a read error both give 2, as Graph.h states.
    if (!FileExists(path)) {
        err << "qorix: " << path << ": the file does not exist\n";
        return 2;
    }
    TScriptRef script;
    try {
        script = ReadScript(path);
    } catch (const Exception& e) {
        err << "qorix: " << e.Message() << '\n';
        return 2;
    }
    // The first line is converted to UTF-8 for the title; DOT output is written only after a
    // successful read.
    GraphWriter(*script).Write(out, SjisToUtf8(std::string(script->Line(0))));
    return 0;
}
