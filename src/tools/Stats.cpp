/*
 * Explores a scenario's reachable states, then reports the shortest reading to each ending and a
 * total over every shown text line. The explorer's shortest ways give each stop a parent. Depths
 * computed from those parents pick, for each ending line, the shallowest stop with an edge ending
 * there. The way back from that stop sums its edges' characters and pages.
 */
#include "tools/Stats.h"

#include <map>
#include <vector>

#include "tools/Exploration.h"

namespace {

// Characters as the reader counts them: each Shift-JIS character one.
long long Characters(std::string_view line)
{
    long long n = 0;
    for (size_t i = 0; i < line.size(); ++i, ++n) {
        const auto c = static_cast<unsigned char>(line[i]);
        // A lead byte in 0x81–0x9F or 0xE0–0xFC takes the next byte with it, so a two-byte
        // character followed by an ASCII letter counts 2; a lead byte that ends the line counts
        // alone.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < line.size()) ++i;
    }
    return n;
}

std::string Figures(long long characters, long long pages)
{
    // Minutes round up: 1001 characters at 500 a minute give 3 minutes, and 130 minutes print as
    // "2 h 10 min".
    const long long minutes = (characters + kCharactersPerMinute - 1) / kCharactersPerMinute;
    std::string time = minutes < 60 ? std::to_string(minutes) + " min"
                                    : std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(characters) + " characters, " + std::to_string(pages) + " pages, about " + time;
}

} // namespace

int RunStats(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates)
{
    ExploreGraph g;
    ExploreOptions options;
    options.Progress = &err;
    options.MaxStates = maxStates;
    std::string error;
    if (!ExploreScenario(path, options, g, error)) {
        err << "qorix: " << error << '\n';
        return 2;
    }
    std::vector<int> parent, via;
    ShortestWays(g, parent, via);
    // Moves from the first stop to each stop on its shortest way.
    std::vector<int> depth(g.States.size(), -1);
    for (size_t s = 0; s < g.States.size(); ++s) {
        std::vector<int> chain;
        int t = static_cast<int>(s);
        // Climbs parents until it reaches a stop whose depth is known or passes the start (parent
        // -1), then numbers the chain downward from there, so each stop is walked once and the
        // start gets depth 0.
        while (t >= 0 && depth[static_cast<size_t>(t)] < 0) {
            chain.push_back(t);
            t = parent[static_cast<size_t>(t)];
        }
        int d = t >= 0 ? depth[static_cast<size_t>(t)] : -1;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[static_cast<size_t>(*it)] = ++d;
    }

    // For each ending, the stop and the move of its shortest reading.
    std::map<int, std::pair<int, int>> endings;
    for (size_t s = 0; s < g.States.size(); ++s) {
        // Stop 0 is the start; any other stop without a parent was never reached.
        if (s > 0 && parent[s] < 0) continue;  // not reached from the start
        const auto& edges = g.States[s].Edges;
        for (size_t k = 0; k < edges.size(); ++k) {
            if (edges[k].Kind != Outcome::Ending) continue;
            auto it = endings.find(edges[k].Place);
            if (it == endings.end() || depth[s] < depth[static_cast<size_t>(it->second.first)])
                endings[edges[k].Place] = {static_cast<int>(s), static_cast<int>(k)};
        }
    }

    // Pages start at 1 for the opening page, and each line that turns a page adds one.
    long long all = 0, allPages = 1;
    for (int i = 0; i < g.Script->Count(); ++i) {
        if (g.Shown[static_cast<size_t>(i)] && IsTextLine(g.Script->Line(i))) all += Characters(g.Script->Line(i));
        allPages += g.TurnsPage[static_cast<size_t>(i)];
    }
    out << path << ": " << endings.size() << (endings.size() == 1 ? " ending" : " endings");
    if (g.Bounded) out << " (the search reached its bound: the figures cover the paths found)";
    out << '\n';
    out << "in all: " << Figures(all, allPages) << '\n';
    for (const auto& [line, end] : endings) {
        std::vector<std::pair<int, int>> way = WayTo(parent, via, end.first);
        way.push_back(end);
        long long characters = 0, pages = 1;
        std::string answers;
        for (const auto& [s, k] : way) {
            const ExploreEdge& e = g.States[static_cast<size_t>(s)].Edges[static_cast<size_t>(k)];
            characters += e.Characters;
            pages += e.Pages;
            // A reading after an end starts on a page of its own.
            if (e.Kind == Outcome::Ending && &e != &g.States[static_cast<size_t>(end.first)].Edges[static_cast<size_t>(end.second)]) {
                answers += (answers.empty() ? "" : " ") + std::string("| read again:");
                ++pages;
            } else if (e.Move != 0) {
                answers += (answers.empty() ? "" : " ") + MoveCaption(g.States[static_cast<size_t>(s)], e.Move);
            }
        }
        out << "  " << path << ':' << line << ": ending: " << Figures(characters, pages) << '\n';
        out << "    answers: " << (answers.empty() ? "(no answers)" : answers) << '\n';
    }
    return g.Bounded ? 2 : 0;
}
