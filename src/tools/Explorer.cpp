#include "tools/Explorer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "tools/ArchiveFiles.h"
#include "tools/Exploration.h"
#include "scenario/Script.h"
#include "tools/Flow.h"

namespace {

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') out += {'\\', ch};
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += ch;
    }
    return out + '"';
}

// One finding of the report; the JSON form keeps its code.
struct Finding {
    std::string Code;  // "ending", "error", "trap", "never-shown", "unreachable", "not-reached"
    int Line = 0;
    std::string Text;  // the error's message, the line's text, the trap's entry
    std::vector<std::string> Answers;
    size_t MoreAnswers = 0;
};

// Every way of answers from the first stop to an ending or an error, as
// far as a bound on their number allows; a move back onto the way already
// taken ends nothing. Iterative, so a story of many stops in a row cannot
// exhaust the stack.
void ListWays(const ExploreGraph& g, size_t mostWays, std::map<int, std::vector<std::string>>& endings,
              std::map<std::pair<int, int>, std::vector<std::string>>& errors, size_t& ways)
{
    if (g.States.empty()) return;
    std::vector<char> onPath(g.States.size(), 0);
    struct Frame {
        int State;
        size_t Next;
        int Pushed;  // moves added for the edge being followed
    };
    std::vector<Frame> stack{{0, 0, 0}};
    std::vector<std::string> moves;
    onPath[0] = 1;
    size_t steps = 0;
    auto answers = [&] {
        std::string w;
        for (const std::string& m : moves) w += (w.empty() ? "" : " ") + m;
        return w.empty() ? std::string("(no answers)") : w;
    };
    while (!stack.empty()) {
        Frame& f = stack.back();
        const ExploreState& s = g.States[static_cast<size_t>(f.State)];
        if (f.Next >= s.Edges.size() || ways >= mostWays || ++steps > 2'000'000) {
            onPath[static_cast<size_t>(f.State)] = 0;
            stack.pop_back();
            if (!stack.empty()) {
                for (; stack.back().Pushed > 0; --stack.back().Pushed) moves.pop_back();
            }
            continue;
        }
        const ExploreEdge& e = s.Edges[f.Next++];
        int pushed = 0;
        if (e.Move != 0) {
            moves.push_back(MoveCaption(s, e.Move));
            ++pushed;
        }
        int next = -1;
        if (e.Kind == Outcome::Ending) {
            endings[e.Place].push_back(answers());
            ++ways;
            // A reading after the end, with the global flags it left, is a way of its own.
            if (e.Target > 0 && !onPath[static_cast<size_t>(e.Target)]) {
                moves.push_back("| read again:");
                ++pushed;
                next = e.Target;
            }
        } else if (e.Kind == Outcome::Error) {
            errors[{e.Place, e.Message}].push_back(answers());
            ++ways;
        } else if (e.Target >= 0 && !onPath[static_cast<size_t>(e.Target)]) {
            next = e.Target;
        }
        if (next >= 0) {
            f.Pushed = pushed;
            onPath[static_cast<size_t>(next)] = 1;
            stack.push_back({next, 0, 0});
            continue;
        }
        for (; pushed > 0; --pushed) moves.pop_back();
    }
}

// Distinct paths: every way from the start to an ending or an error; a move
// back onto the path already taken adds none. Iterative for the same reason.
double CountPaths(const ExploreGraph& g)
{
    const size_t n = g.States.size();
    std::vector<double> paths(n, -1);
    std::vector<char> onPath(n, 0);
    auto count = [&](int root) {
        struct Frame {
            int State;
            size_t Next;
            double Sum;
        };
        std::vector<Frame> stack{{root, 0, 0}};
        onPath[static_cast<size_t>(root)] = 1;
        double result = 0;
        while (!stack.empty()) {
            Frame& f = stack.back();
            const auto& edges = g.States[static_cast<size_t>(f.State)].Edges;
            if (f.Next >= edges.size()) {
                const double sum = f.Sum;
                onPath[static_cast<size_t>(f.State)] = 0;
                paths[static_cast<size_t>(f.State)] = sum;
                stack.pop_back();
                if (stack.empty()) result = sum;
                else stack.back().Sum += sum;
                continue;
            }
            const ExploreEdge& e = edges[f.Next++];
            if (e.Kind != Outcome::Stop) f.Sum += 1;
            else if (e.Target >= 0 && !onPath[static_cast<size_t>(e.Target)]) {
                if (paths[static_cast<size_t>(e.Target)] >= 0) f.Sum += paths[static_cast<size_t>(e.Target)];
                else {
                    onPath[static_cast<size_t>(e.Target)] = 1;
                    stack.push_back({e.Target, 0, 0});
                }
            }
        }
        return result;
    };
    double total = 0;
    std::set<int> roots{0};
    for (const ExploreState& s : g.States)
        for (const ExploreEdge& e : s.Edges)
            if (e.Kind == Outcome::Ending && e.Target >= 0) roots.insert(e.Target);
    for (int r : roots) total += paths[static_cast<size_t>(r)] >= 0 ? paths[static_cast<size_t>(r)] : count(r);
    return total;
}

// The stops from which some ending can be reached, or that the search left
// open (not visited, or with a move beyond the bound): a stop may be called a
// trap only when everything after it was seen.
std::vector<char> CanEnd(const ExploreGraph& g)
{
    const size_t n = g.States.size();
    std::vector<std::vector<int>> from(n);
    std::vector<char> good(n, 0);
    std::vector<int> work;
    for (size_t s = 0; s < n; ++s) {
        const ExploreState& st = g.States[s];
        bool ends = !st.Expanded;
        for (const ExploreEdge& e : st.Edges) {
            // An error is reported as such; what follows it is not the reader's to reach.
            if (e.Kind != Outcome::Stop || e.Target < 0) ends = true;
            if (e.Target >= 0) from[static_cast<size_t>(e.Target)].push_back(static_cast<int>(s));
        }
        if (ends) {
            good[s] = 1;
            work.push_back(static_cast<int>(s));
        }
    }
    while (!work.empty()) {
        const int t = work.back();
        work.pop_back();
        for (int s : from[static_cast<size_t>(t)])
            if (!good[static_cast<size_t>(s)]) {
                good[static_cast<size_t>(s)] = 1;
                work.push_back(s);
            }
    }
    return good;
}

std::string Answers(const ExploreGraph& g, const std::vector<std::pair<int, int>>& way)
{
    std::string w;
    for (const auto& [s, k] : way) {
        const ExploreEdge& e = g.States[static_cast<size_t>(s)].Edges[static_cast<size_t>(k)];
        if (e.Kind == Outcome::Ending) w += (w.empty() ? "" : " ") + std::string("| read again:");
        else if (e.Move != 0) w += (w.empty() ? "" : " ") + MoveCaption(g.States[static_cast<size_t>(s)], e.Move);
    }
    return w.empty() ? "(no answers)" : w;
}

// The author's line where a stop waits: the line its run stopped on.
int StopLine(const ExploreGraph& g, int state)
{
    const TStoryPosition& at = g.States[static_cast<size_t>(state)].Place;
    const int cursor = at.LineCursor;
    // A choice waits after its answers' lines; it is named by its own.
    if (!at.CanAdvance)
        for (int k = 1; k <= 4 && cursor - k >= 0; ++k) {
            const TCommand* c = FindCommand(LineHead(g.Script->Line(cursor - k)));
            if (c && c->Flow == TFlow::OffersChoice) return g.Script->AuthorLine(cursor - k);
        }
    return g.Script->AuthorLine(cursor > 0 ? cursor - 1 : 0);
}

int PathTo(const std::string& path, std::ostream& out, std::ostream& err, const ExploreRun& run)
{
    ExploreGraph g;
    std::string error;
    ExploreOptions options;
    options.MaxStates = run.MaxStates;
    options.Progress = run.Progress;
    {
        // The lines are known only once the script is read; the search reads
        // it again, which costs little beside the search itself.
        ExploreGraph probe;
        ExploreOptions none;
        none.MaxStates = 0;
        if (!ExploreScenario(path, none, probe, error)) {
            err << "qorix: " << error << '\n';
            return 2;
        }
        options.StopAtLines = LinesNamedBy(*probe.Script, run.PathTo);
        if (options.StopAtLines.empty()) {
            err << "qorix: " << path << ": no line or label " << run.PathTo << '\n';
            return 2;
        }
    }
    if (!ExploreScenario(path, options, g, error)) {
        err << "qorix: " << error << '\n';
        return 2;
    }
    if (g.FoundState < 0) {
        if (g.Bounded) {
            err << "qorix: " << path << ": " << run.PathTo << " is not reached within the bound of " << run.MaxStates
                << " states\n";
            return 2;
        }
        err << "qorix: " << path << ": no path reaches " << run.PathTo << '\n';
        return 1;
    }
    // The first stop is the scenario before it is opened; opening it is the
    // first click, which --headless makes itself.
    std::vector<std::pair<int, int>> way = WayTo(g.Parent, g.ParentEdge, g.FoundState);
    std::vector<int> moves;
    for (const auto& [s, k] : way) moves.push_back(g.States[static_cast<size_t>(s)].Edges[static_cast<size_t>(k)].Move);
    moves.push_back(g.FoundMove);
    for (size_t i = 1; i < moves.size(); ++i) out << MoveInput(moves[i]) << '\n';
    return 0;
}

} // namespace

int RunExplore(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates)
{
    ExploreRun run;
    run.MaxStates = maxStates;
    return RunExplore(path, out, err, run);
}

int RunExplore(const std::string& asked, std::ostream& out, std::ostream& err, const ExploreRun& run)
{
    // An archive: its most likely scenario, as the window would open it.
    const TToolFile file = ToolFiles(asked, false).front();
    if (!file.Error.empty()) {
        err << "qorix: " << file.Error << '\n';
        return 2;
    }
    const std::string& path = file.Path;
    if (!run.PathTo.empty()) return PathTo(path, out, err, run);
    ExploreGraph g;
    std::string error;
    ExploreOptions options;
    options.MaxStates = run.MaxStates;
    options.Progress = run.Progress;
    if (!ExploreScenario(path, options, g, error)) {
        err << "qorix: " << error << '\n';
        return 2;
    }
    const std::string& name = file.Shown;
    const double total = CountPaths(g);

    std::vector<Finding> findings;
    // The answers of each way to an ending or an error.
    std::map<int, std::vector<std::string>> endings;
    std::map<std::pair<int, int>, std::vector<std::string>> errors;
    constexpr size_t kMostWays = 200;
    size_t ways = 0;
    ListWays(g, kMostWays, endings, errors, ways);
    auto add = [&](const char* code, int line, std::string text, const std::vector<std::string>& answers) {
        Finding f{code, line, std::move(text), {}, 0};
        std::set<std::string> unique(answers.begin(), answers.end());
        for (const std::string& w : unique) {
            if (f.Answers.size() == 40) {
                f.MoreAnswers = unique.size() - 40;
                break;
            }
            f.Answers.push_back(w);
        }
        findings.push_back(std::move(f));
    };
    for (const auto& [line, w] : endings) add("ending", line, "", w);
    for (const auto& [where, w] : errors) {
        const std::string& message = g.Messages[static_cast<size_t>(where.second)];
        add("error", where.first, message.substr(0, message.find('\n')), w);
    }

    // Traps: stops from which nothing after them (all of it seen) reaches an
    // ending, each named where the way into it enters, with the answers of
    // the shortest way there.
    const std::vector<char> good = CanEnd(g);
    std::vector<int> parent, via;
    ShortestWays(g, parent, via);
    std::map<int, std::vector<std::string>> trapWays;
    std::map<int, std::set<int>> trapFrom;
    if (!g.States.empty() && !good[0]) {
        // No ending at all: named where the story first stops.
        const auto& first = g.States[0].Edges;
        trapWays[StopLine(g, !first.empty() && first[0].Target >= 0 ? first[0].Target : 0)].push_back("(no answers)");
    } else {
        for (size_t s = 0; s < g.States.size(); ++s) {
            if (!good[s]) continue;
            const auto& edges = g.States[s].Edges;
            for (size_t k = 0; k < edges.size(); ++k) {
                const int t = edges[k].Target;
                if (t < 0 || good[static_cast<size_t>(t)]) continue;
                std::vector<std::pair<int, int>> way = WayTo(parent, via, static_cast<int>(s));
                way.emplace_back(static_cast<int>(s), static_cast<int>(k));
                trapWays[StopLine(g, t)].push_back(Answers(g, way));
                trapFrom[StopLine(g, t)].insert(StopLine(g, static_cast<int>(s)));
            }
        }
    }
    for (const auto& [line, w] : trapWays) {
        std::string text = "no ending can be reached from here";
        if (auto it = trapFrom.find(line); it != trapFrom.end()) {
            text += " (entered from line";
            text += it->second.size() > 1 ? "s" : "";
            bool first = true;
            for (int from : it->second) {
                text += (first ? " " : ", ") + std::to_string(from);
                first = false;
            }
            text += ")";
        }
        add("trap", line, text, w);
    }

    // Text lines no path shows, by the author's line. Cut short by the bound,
    // the search can call a line unreachable only when no way of the flow,
    // every answer and both sides of every flag test taken, leads to it.
    std::map<int, std::string> never;
    std::set<int> shownLines;
    const TLineStore& lines = g.Script->Lines;
    std::vector<char> flow;
    if (g.Bounded) flow = BuildFlow(lines).Reachable(0);
    std::set<int> flowLines;
    for (int i = 1; i < lines.Count(); ++i) {
        const int a = g.Script->AuthorLine(i);
        if (g.Shown[static_cast<size_t>(i)]) shownLines.insert(a);
        if (g.Bounded && flow[static_cast<size_t>(i)]) flowLines.insert(a);
        const std::string_view l = lines.Get(i);
        if (IsTextLine(l)) never.emplace(a, std::string(l));
    }
    size_t neverCount = 0, unreachableCount = 0;
    for (const auto& [a, l] : never) {
        if (shownLines.count(a)) continue;
        const char* code = !g.Bounded ? "never-shown" : flowLines.count(a) ? "not-reached" : "unreachable";
        ++(std::string(code) == "unreachable" ? unreachableCount : neverCount);
        findings.push_back({code, a, SjisToUtf8(l), {}, 0});
    }

    const bool trapped = !trapWays.empty();
    const int status = !errors.empty() || trapped ? 1 : g.Bounded ? 2 : 0;
    const double paths = std::max(total, static_cast<double>(ways));
    if (run.Json) {
        out << "{\"file\":" << JsonString(name) << ",\"states\":" << g.States.size() << ",\"bound\":" << run.MaxStates
            << ",\"complete\":" << (g.Bounded ? "false" : "true") << ",\"paths\":" << static_cast<long long>(paths)
            << ",\"pathsAtLeast\":" << (g.Bounded ? "true" : "false") << ",\"status\":" << status << ",\"findings\":[";
        for (size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            out << (i ? "," : "") << "\n{\"code\":" << JsonString(f.Code) << ",\"file\":" << JsonString(name)
                << ",\"line\":" << f.Line;
            if (!f.Text.empty()) out << ",\"text\":" << JsonString(f.Text);
            if (f.Code == "ending" || f.Code == "error" || f.Code == "trap") {
                out << ",\"answers\":[";
                for (size_t k = 0; k < f.Answers.size(); ++k) out << (k ? "," : "") << JsonString(f.Answers[k]);
                out << "],\"moreAnswers\":" << f.MoreAnswers;
            }
            out << '}';
        }
        out << "]}\n";
        return status;
    }

    auto list = [&](const Finding& f) {
        for (const std::string& w : f.Answers) out << "    answers: " << w << '\n';
        if (f.MoreAnswers) out << "    ... and " << f.MoreAnswers << " more\n";
    };
    auto section = [&](const char* title, const char* code, size_t count, auto line) {
        out << title << ": " << count << '\n';
        for (const Finding& f : findings)
            if (f.Code == code) line(f);
    };
    out << name << ": " << g.States.size() << " states visited";
    if (g.Bounded) out << " (bound of " << run.MaxStates << " reached: the search is not complete)";
    out << '\n';
    section("endings", "ending", endings.size(), [&](const Finding& f) {
        out << "  " << name << ':' << f.Line << ": ending\n";
        list(f);
    });
    // The place is already in front; the text alone follows.
    section("errors", "error", errors.size(), [&](const Finding& f) {
        out << "  " << name << ':' << f.Line << ": error: " << f.Text << '\n';
        list(f);
    });
    section("traps", "trap", trapWays.size(), [&](const Finding& f) {
        out << "  " << name << ':' << f.Line << ": trap: " << f.Text << '\n';
        list(f);
    });
    auto text = [&](const Finding& f) { out << "  " << name << ':' << f.Line << ": " << f.Text << '\n'; };
    if (!g.Bounded) {
        section("never shown", "never-shown", neverCount, text);
    } else {
        section("unreachable", "unreachable", unreachableCount, text);
        section("not reached within the bound", "not-reached", neverCount, text);
    }
    // Readings after an end count as ways of their own, as listed above.
    if (g.Bounded) out << "distinct paths: at least " << static_cast<long long>(paths) << '\n';
    else if (ways < kMostWays) out << "distinct paths: " << ways << '\n';
    else out << "distinct paths: more than " << kMostWays << " (" << static_cast<long long>(total) << " counting each reading apart)\n";
    return status;
}
