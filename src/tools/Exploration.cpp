/*
 * Plays a scenario on a windowless player and builds a graph of stops, where each stop is a story
 * position plus the global flags. StateKey merges equal stops into one, and a stop is expanded by
 * restoring it and trying a click or each offered answer. During a move, the player's OnLine
 * callback tells the Explorer which lines were taken up, where pages turned, how many characters
 * were shown and whether an ending ran. Expand turns those counts into one edge per move.
 * ExploreScenario prepares the player and runs the search; ShortestWays and WayTo then read the
 * finished graph breadth first from stop 0.
 */
#include "tools/Exploration.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "player/Player.h"
#include "tools/ScratchFolder.h"
#include "tools/Windowless.h"

namespace {

// A choice on screen offers answer C when its label names one.
bool OffersC(const TStoryPosition& p)
{
    return p.AnswerLabelC != "nothing";
}

// What decides where the story goes from a stop.
std::string StateKey(const TStoryPosition& p, const TGlobalFlags& global)
{
    // The key is the cursor, the text line index and go/ask, then the raw flag bytes, which may
    // hold zeros that std::string keeps. For example, cursor 12, index 3, clickable gives "12 3 go
    // " followed by the flags.
    std::string k = std::to_string(p.LineCursor) + ' ' + std::to_string(p.TextLineIndex) + ' ' +
                    (p.CanAdvance ? "go" : "ask") + ' ';
    k.append(reinterpret_cast<const char*>(p.StoryFlags.data()), p.StoryFlags.size());
    k.append(reinterpret_cast<const char*>(global.data()), global.size());
    // Answer labels join the key only at a choice, where they decide what each answer leads to.
    if (!p.CanAdvance) k += '\n' + p.AnswerLabelA + '\n' + p.AnswerLabelB + '\n' + p.AnswerLabelC + (OffersC(p) ? "+" : "-");
    return k;
}

// Characters as the reader counts them: each Shift-JIS character one.
int CountCharacters(std::string_view line)
{
    int n = 0;
    // A Shift-JIS lead byte swallows the byte after it, so "A" plus one two-byte character counts
    // 2; a lead byte at the very end counts alone as 1.
    for (size_t i = 0; i < line.size(); ++i, ++n) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < line.size()) ++i;
    }
    return n;
}

class Explorer {
public:
    Explorer(TPlayer& p, const ExploreOptions& o, ExploreGraph& g) : p_(p), o_(o), g_(g)
    {
        const int n = p_.Script->Lines.Count();
        g_.Shown.assign(static_cast<size_t>(n), 0);
        g_.TurnsPage.assign(static_cast<size_t>(n), 0);
        stopAt_.assign(static_cast<size_t>(n), 0);
        // Out-of-range stop lines are ignored rather than rejected.
        for (int i : o_.StopAtLines)
            if (i >= 0 && i < n) stopAt_[static_cast<size_t>(i)] = 1;
    }

    int Add(int parent, int edge)
    {
        TStoryPosition place = p_.Position();
        std::string key = StateKey(place, p_.GlobalFlags);
        // A stop already known returns its id and is not queued again, so edges from many stops
        // can share one target.
        if (auto it = ids_.find(key); it != ids_.end()) return it->second;
        // At the bound the stop is dropped: the edge gets Target -1 and the graph is marked
        // Bounded.
        if (g_.States.size() >= o_.MaxStates) {
            g_.Bounded = true;
            return -1;
        }
        // The page's text never decides where the story goes (SameCourse);
        // its next free line does, and is kept.
        place.TextCaptions = {};
        place.SpeakerCaption.clear();
        g_.States.push_back({std::move(place), p_.GlobalFlags, {}, false});
        g_.Parent.push_back(parent);
        g_.ParentEdge.push_back(edge);
        const int id = static_cast<int>(g_.States.size()) - 1;
        ids_.emplace(std::move(key), id);
        // What a move showed for the first time leads on to more of it.
        if (o_.StopAtLines.empty() && fresh_) freshWork_.push_back(id);
        else work_.push_back(id);
        return id;
    }

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now() + std::chrono::seconds(1);
        size_t done = 0;
        // The loop ends as soon as an Expand records a FoundState.
        while (g_.FoundState < 0 && (!freshWork_.empty() || !work_.empty())) {
            int id;
            if (!freshWork_.empty()) {
                id = freshWork_.back();
                freshWork_.pop_back();
            } else if (!o_.StopAtLines.empty()) {
                id = work_.front();  // breadth first: the first way found is a shortest one
                work_.pop_front();
            } else {
                id = work_.back();
                work_.pop_back();
            }
            Expand(id);
            // The clock is read only every 256 expansions, keeping progress reporting cheap.
            if (o_.Progress && (++done & 255) == 0 && Clock::now() >= next) {
                next = Clock::now() + std::chrono::seconds(1);
                *o_.Progress << "qorix: explored " << g_.States.size() << " states, " << shownCount_ << " of "
                             << g_.Shown.size() << " lines taken up, " << freshWork_.size() + work_.size()
                             << " stops waiting\n"
                             << std::flush;
            }
        }
        // Stops found but never visited leave the graph open, as the bound does.
        if (!freshWork_.empty() || !work_.empty()) g_.Bounded = true;
    }

    void OnLine(int i)
    {
        if (i < 0 || static_cast<size_t>(i) >= g_.Shown.size()) return;
        if (!g_.Shown[static_cast<size_t>(i)]) {
            g_.Shown[static_cast<size_t>(i)] = 1;
            ++shownCount_;
            fresh_ = true;
        }
        if (stopAt_[static_cast<size_t>(i)]) hitStop_ = true;
        // A page is turned when its next free line goes back to the top.
        if (p_.TextLineIndex < lastLineIndex_) {
            ++pages_;
            g_.TurnsPage[static_cast<size_t>(i)] = 1;
        }
        lastLineIndex_ = p_.TextLineIndex;
        const std::string_view line = p_.Script->Lines.Get(i);
        if (IsTextLine(line)) characters_ += CountCharacters(line);
        const TCommand* command = FindCommand(LineHead(line));
        // ended_ keeps the last ending command taken up during the move.
        if (command && command->Flow == TFlow::Ends) ended_ = i;
    }

    // What the stage wrote meanwhile is nobody's to read.
    std::function<void()> AfterMove;

private:
    // Puts a stop back in force as a bookmark load does.
    void Restore(int id)
    {
        const ExploreState& s = g_.States[static_cast<size_t>(id)];
        p_.GlobalFlags = s.Global;
        p_.PutInForce(s.Place);
        // Clearing the transcript after each restore keeps stage output from piling up across
        // thousands of moves.
        if (AfterMove) AfterMove();
    }

    void Expand(int id)
    {
        std::vector<int> moves;
        {
            const TStoryPosition& at = g_.States[static_cast<size_t>(id)].Place;
            // Move 0 is a click and 1 to 3 are answers A to C, matching ExploreEdge::Move.
            if (at.CanAdvance) moves = {0};
            else if (OffersC(at)) moves = {1, 2, 3};
            else moves = {1, 2};
        }
        for (int answer : moves) {
            ExploreEdge e;
            e.Move = static_cast<std::uint8_t>(answer);
            // Per-move counters are reset so each edge carries only what its own move did.
            ended_ = -1;
            fresh_ = hitStop_ = false;
            characters_ = pages_ = 0;
            try {
                Restore(id);
                lastLineIndex_ = p_.TextLineIndex;
                p_.UnlockInput();
                if (answer == 0) p_.Advance();
                else p_.Answer(answer);
                // The page the run ended on was turned (an ending starts afresh: no page of its own).
                if (ended_ < 0 && p_.TextLineIndex < lastLineIndex_) ++pages_;
            } catch (const Exception& x) {
                e.Kind = Outcome::Error;
                // FailedLine is preferred when the player set it; otherwise the cursor names the
                // failing line.
                e.Place = p_.Script->AuthorLine(p_.FailedLine >= 0 ? p_.FailedLine : p_.LineCursor);
                e.Message = MessageIndex(x.Message());
            }
            // An error outranks an ending taken up earlier in the same move.
            if (e.Kind != Outcome::Error && ended_ >= 0) {
                e.Kind = Outcome::Ending;
                e.Place = p_.Script->AuthorLine(ended_);
            }
            e.Characters = characters_;
            // Pages are clamped to fit the 16-bit field.
            e.Pages = static_cast<std::uint16_t>(std::min(pages_, 65535));
            // This is the index the edge will have after the push_back below, recorded by Add as
            // ParentEdge of a new stop.
            const int edge = static_cast<int>(g_.States[static_cast<size_t>(id)].Edges.size());
            // Only the first hit is kept, as the stop before the move plus the move; the remaining
            // moves of this stop still run before Run exits.
            if (hitStop_ && g_.FoundState < 0) {
                g_.FoundState = id;
                g_.FoundMove = answer;
            }
            // After an ending the reader may read again, with the global flags kept.
            if (e.Kind != Outcome::Error) e.Target = Add(id, edge);
            g_.States[static_cast<size_t>(id)].Edges.push_back(e);
        }
        g_.States[static_cast<size_t>(id)].Expanded = true;
    }

    int MessageIndex(const std::string& text)
    {
        // Equal error texts share one index, so errors can be grouped by place and message.
        auto it = std::find(g_.Messages.begin(), g_.Messages.end(), text);
        if (it != g_.Messages.end()) return static_cast<int>(it - g_.Messages.begin());
        g_.Messages.push_back(text);
        return static_cast<int>(g_.Messages.size()) - 1;
    }

    TPlayer& p_;
    const ExploreOptions& o_;
    ExploreGraph& g_;
    std::unordered_map<std::string, int> ids_;
    std::vector<int> freshWork_;
    std::deque<int> work_;
    std::vector<char> stopAt_;
    size_t shownCount_ = 0;
    int ended_ = -1;
    bool fresh_ = false;
    bool hitStop_ = false;
    int characters_ = 0;
    int pages_ = 0;
    int lastLineIndex_ = 0;
};

} // namespace

bool IsTextLine(std::string_view line)
{
    return !line.empty() && line[0] != '.' && LineHead(line) != "**";
}

const char* MoveInput(int move)
{
    static const char* const inputs[] = {"click", "a", "b", "c"};
    // Any move outside 0 to 3 reads as a click.
    return move >= 0 && move <= 3 ? inputs[move] : "click";
}

std::string MoveCaption(const ExploreState& from, int move)
{
    if (move == 0) return "click";
    const std::string& sjis = move == 1 ? from.Place.AbtnCaption : move == 2 ? from.Place.BbtnCaption : from.Place.CbtnCaption;
    // Move 2 gives "B", then the B caption converted from Shift-JIS, inside corner brackets.
    return std::string(1, static_cast<char>('A' + move - 1)) + "\u300C" + SjisToUtf8(sjis) + "\u300D";
}

bool ExploreScenario(const std::string& path, const ExploreOptions& options, ExploreGraph& g, std::string& error)
{
    // A scratch folder serves as the program folder, so the search writes nothing beside the
    // player.
    TScratchFolder programFolder;
    if (!programFolder.IsValid()) {
        error = "no temporary folder for the exploration";
        return false;
    }
    TWindowlessPlayer windowless;
    TPlayer& p = windowless.Player;
    TRecordingStage& stage = windowless.Stage;
    p.Start(programFolder.Path());
    if (!FileExists(path)) {
        error = path + ": the file does not exist";
        return false;
    }
    p.ResetPlayer();
    p.ScenarioPath = AbsolutePath(path);
    p.ScenarioFolder = ExtractFilePath(p.ScenarioPath);
    try {
        p.Script = ReadScript(p.ScenarioPath);
        p.SetTitle(std::string(p.Script->Line(0)));
    } catch (const Exception& e) {
        error = e.Message();
        return false;
    }
    g.Script = p.Script;
    // No save file: the global flags stay in memory, and the author's save
    // file is left as it is.
    p.SaveFile.Lines.Clear();
    p.CanAdvance = true;
    // Where the story goes never depends on the picture's pixels.
    p.Screen.PicturesUnseen = true;

    Explorer x(p, options, g);
    // The callback captures x by reference and is cleared before x goes out of scope.
    p.OnLine = [&x](int i) { x.OnLine(i); };
    x.AfterMove = [&stage] { stage.Transcript.clear(); };
    // The root is stop 0, with no parent and no edge.
    x.Add(-1, -1);
    x.Run();
    p.OnLine = nullptr;
    stage.Transcript.clear();
    return true;
}

void ShortestWays(const ExploreGraph& g, std::vector<int>& parent, std::vector<int>& edge)
{
    const size_t n = g.States.size();
    parent.assign(n, -1);
    edge.assign(n, -1);
    std::vector<char> seen(n, 0);
    std::deque<int> work;
    // With no states both vectors stay empty after the assign.
    if (n == 0) return;
    seen[0] = 1;
    work.push_back(0);
    while (!work.empty()) {
        const int s = work.front();
        work.pop_front();
        const auto& edges = g.States[static_cast<size_t>(s)].Edges;
        for (size_t k = 0; k < edges.size(); ++k) {
            const int t = edges[k].Target;
            // Edges beyond the bound (-1) are skipped, and the first visit wins. Because this is
            // breadth first, each stop gets a fewest-move parent, the earliest edge among ties.
            if (t < 0 || seen[static_cast<size_t>(t)]) continue;
            seen[static_cast<size_t>(t)] = 1;
            parent[static_cast<size_t>(t)] = s;
            edge[static_cast<size_t>(t)] = static_cast<int>(k);
            work.push_back(t);
        }
    }
}

std::vector<std::pair<int, int>> WayTo(const std::vector<int>& parent, const std::vector<int>& edge, int state)
{
    std::vector<std::pair<int, int>> way;
    // The walk stops at a stop whose parent is -1, so the way to stop 0 or to an unreached stop is
    // empty.
    for (int s = state; s >= 0 && static_cast<size_t>(s) < parent.size() && parent[static_cast<size_t>(s)] >= 0;
         s = parent[static_cast<size_t>(s)])
        way.emplace_back(parent[static_cast<size_t>(s)], edge[static_cast<size_t>(s)]);
    // Pairs are gathered from the target backward, and the reverse puts the first move first.
    std::reverse(way.begin(), way.end());
    return way;
}
