// The search behind qorix --explore and --stats: the scenario played on the
// windowless player from every stop along every answer, each distinct stop
// kept once. The reports read the graph it leaves.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "scenario/StoryPosition.h"
#include "scenario/Script.h"

enum class Outcome : std::uint8_t { Stop, Ending, Error };

// One move from a stop: a click or an answer, and where it led.
struct ExploreEdge {
    std::uint8_t Move = 0;  // 0 a click, 1 to 3 answer A to C
    Outcome Kind = Outcome::Stop;
    std::uint16_t Pages = 0;  // pages turned on the way
    int Target = -1;  // the stop reached (after an ending, the next reading); -1 beyond the bound
    int Place = 0;    // the author's line of the ending or the error
    int Message = -1;  // the error's text, in ExploreGraph::Messages
    int Characters = 0;  // of the text lines shown on the way
};

// A stop is kept as the place a bookmark would keep, with the global flags:
// no pictures and no scenario, so a story of many stops costs little more
// than its places.
struct ExploreState {
    TStoryPosition Place;
    TGlobalFlags Global{};
    std::vector<ExploreEdge> Edges;
    bool Expanded = false;
};

struct ExploreOptions {
    size_t MaxStates = 20000;
    // Where the search reports how far it has come, about once a second; none when null.
    std::ostream* Progress = nullptr;
    // The search stops as soon as one of these script lines is taken up, and
    // goes breadth first, so the way found is a shortest one.
    std::vector<int> StopAtLines;
};

struct ExploreGraph {
    TScriptRef Script;
    std::vector<ExploreState> States;
    std::vector<std::string> Messages;  // UTF-8, one per distinct error text
    std::vector<char> Shown;            // per script line: some move took it up
    std::vector<char> TurnsPage;        // per script line: a page was turned there
    bool Bounded = false;               // some stop was left unvisited
    // With StopAtLines: the stop and the move that took one of them up; -1 when none did.
    int FoundState = -1;
    int FoundMove = -1;
    // Per stop, the stop and the edge it was first reached by (-1 at a start).
    std::vector<int> Parent, ParentEdge;
};

// Explores the scenario at path. Returns false with the reason in error when
// it cannot be read.
bool ExploreScenario(const std::string& path, const ExploreOptions& options, ExploreGraph& graph, std::string& error);

// The caption of a move from a stop, as the reports write it: "click", "A「はい」".
std::string MoveCaption(const ExploreState& from, int move);
// The reader's input for a move, as --headless takes it: "click", "a", "b", "c".
const char* MoveInput(int move);

// The shortest way (fewest moves) from the first stop to each stop, over the
// moves found: for each stop the stop before it and the edge taken, -1 for the
// first stop and for readings after an end that begin again there.
void ShortestWays(const ExploreGraph& graph, std::vector<int>& parent, std::vector<int>& edge);
// The moves of a way to a stop, as (stop, edge) pairs from the first.
std::vector<std::pair<int, int>> WayTo(const std::vector<int>& parent, const std::vector<int>& edge, int state);

// Whether a line is text the reader reads (not a command, not a label).
bool IsTextLine(std::string_view line);
