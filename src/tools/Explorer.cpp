#include "tools/Explorer.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "player/Player.h"
#include "tools/ScratchFolder.h"
#include "tools/Windowless.h"
#include "scenario/Script.h"

namespace {

using GlobalFlags = std::array<unsigned char, 30>;

// What decides where the story goes from a stop.
// A choice on screen offers answer C when its label names one.
bool OffersC(const TStoryPosition& p)
{
    return p.AnswerLabelC != "nothing";
}

std::string StateKey(const TStoryPosition& p, const GlobalFlags& global)
{
    std::string k = std::to_string(p.LineCursor) + ' ' + std::to_string(p.TextLineIndex) + ' ' +
                    (p.CanAdvance ? "go" : "ask") + ' ';
    k.append(reinterpret_cast<const char*>(p.StoryFlags.data()), p.StoryFlags.size());
    k.append(reinterpret_cast<const char*>(global.data()), global.size());
    if (!p.CanAdvance) k += '\n' + p.AnswerLabelA + '\n' + p.AnswerLabelB + '\n' + p.AnswerLabelC + (OffersC(p) ? "+" : "-");
    return k;
}

enum class Outcome { Stop, Ending, Error };

struct Edge {
    std::string Move;  // as the reader gives it: "click", "A「...」"
    Outcome Kind = Outcome::Stop;
    int Target = -1;   // the state reached (for an ending, the next reading)
    int Place = 0;     // the author's line of the ending or the error
    std::string Message;
};

// A stop is kept as the place a bookmark would keep, with the global flags:
// no pictures and no scenario, so a story of many stops costs little more
// than its places.
struct State {
    TStoryPosition Place;
    GlobalFlags Global{};
    std::vector<Edge> Edges;
};

class Explorer {
public:
    Explorer(TPlayer& p, size_t maxStates) : p_(p), max_(maxStates) {}

    std::vector<State> States;
    bool Bounded = false;
    std::vector<char> Shown;

    int Add()
    {
        TStoryPosition place = p_.Position();
        const std::string key = StateKey(place, p_.GlobalFlags);
        if (auto it = ids_.find(key); it != ids_.end()) return it->second;
        if (States.size() >= max_) {
            Bounded = true;
            return -1;
        }
        States.push_back({std::move(place), p_.GlobalFlags, {}});
        const int id = static_cast<int>(States.size()) - 1;
        ids_.emplace(key, id);
        work_.push_back(id);
        return id;
    }

    void Run()
    {
        while (!work_.empty()) {
            const int id = work_.back();
            work_.pop_back();
            Expand(id);
        }
    }

private:
    // Puts a stop back in force as a bookmark load does.
    void Restore(int id)
    {
        const State& s = States[static_cast<size_t>(id)];
        p_.GlobalFlags = s.Global;
        p_.PutInForce(s.Place);
        // What the stage wrote meanwhile is nobody's to read.
        if (AfterMove) AfterMove();
    }

    void Expand(int id)
    {
        // A stop waits for a click or offers its answers; C only when it has a label.
        std::vector<std::pair<std::string, int>> moves;  // the answer, 0 for a click
        {
            const TStoryPosition& at = States[static_cast<size_t>(id)].Place;
            auto caption = [](const char* letter, const std::string& sjis) {
                return std::string(letter) + "\u300C" + SjisToUtf8(sjis) + "\u300D";
            };
            if (at.CanAdvance) {
                moves.push_back({"click", 0});
            } else {
                moves.push_back({caption("A", at.AbtnCaption), 1});
                moves.push_back({caption("B", at.BbtnCaption), 2});
                if (OffersC(at)) moves.push_back({caption("C", at.CbtnCaption), 3});
            }
        }
        for (const auto& [name, answer] : moves) {
            Edge e{name, Outcome::Stop, -1, 0, {}};
            ended_ = -1;
            try {
                Restore(id);
                p_.UnlockInput();
                if (answer == 0) p_.Advance();
                else p_.Answer(answer);
            } catch (const Exception& x) {
                e.Kind = Outcome::Error;
                e.Place = p_.Script->AuthorLine(p_.FailedLine >= 0 ? p_.FailedLine : p_.LineCursor);
                e.Message = x.Message();
            }
            if (e.Kind != Outcome::Error && ended_ >= 0) {
                e.Kind = Outcome::Ending;
                e.Place = p_.Script->AuthorLine(ended_);
            }
            // After an ending the reader may read again, with the global flags kept.
            if (e.Kind != Outcome::Error) e.Target = Add();
            States[static_cast<size_t>(id)].Edges.push_back(std::move(e));
        }
    }

public:
    std::function<void()> AfterMove;

    void OnLine(int i)
    {
        if (i < 0 || i >= p_.Script->Lines.Count()) return;
        if (static_cast<size_t>(i) >= Shown.size()) Shown.resize(static_cast<size_t>(p_.Script->Lines.Count()), 0);
        Shown[static_cast<size_t>(i)] = 1;
        const TCommand* command = FindCommand(LineHead(p_.Script->Lines.Get(i)));
        if (command && command->Flow == TFlow::Ends) ended_ = i;
    }

private:
    TPlayer& p_;
    size_t max_;
    std::map<std::string, int> ids_;
    std::vector<int> work_;
    int ended_ = -1;
};

} // namespace

int RunExplore(const std::string& path, std::ostream& out, std::ostream& err, size_t maxStates)
{
    TScratchFolder programFolder;
    if (!programFolder.IsValid()) {
        err << "qorix: no temporary folder for the exploration\n";
        return 2;
    }
    TWindowlessPlayer windowless;
    TPlayer& p = windowless.Player;
    TRecordingStage& stage = windowless.Stage;
    p.Start(programFolder.Path());
    if (!FileExists(path)) {
        err << "qorix: " << path << ": the file does not exist\n";
        return 2;
    }
    p.ResetPlayer();
    p.ScenarioPath = AbsolutePath(path);
    p.ScenarioFolder = ExtractFilePath(p.ScenarioPath);
    try {
        p.Script = ReadScript(p.ScenarioPath);
        p.SetTitle(std::string(p.Script->Line(0)));
    } catch (const Exception& e) {
        err << "qorix: " << e.Message() << '\n';
        return 2;
    }
    // No save file: the global flags stay in memory, and the author's save
    // file is left as it is.
    p.SaveFile.Lines.Clear();
    p.CanAdvance = true;

    Explorer x(p, maxStates);
    p.OnLine = [&x](int i) { x.OnLine(i); };
    x.AfterMove = [&stage] { stage.Transcript.clear(); };
    x.Add();
    x.Run();
    stage.Transcript.clear();

    // Distinct paths: every way from the start to an ending or an error; a
    // move back onto the path already taken adds none.
    std::vector<double> paths(x.States.size(), -1);
    std::vector<char> onPath(x.States.size(), 0);
    std::function<double(int)> count = [&](int id) -> double {
        if (paths[static_cast<size_t>(id)] >= 0) return paths[static_cast<size_t>(id)];
        onPath[static_cast<size_t>(id)] = 1;
        double n = 0;
        for (const Edge& e : x.States[static_cast<size_t>(id)].Edges) {
            if (e.Kind != Outcome::Stop) n += 1;
            else if (e.Target >= 0 && !onPath[static_cast<size_t>(e.Target)]) n += count(e.Target);
        }
        onPath[static_cast<size_t>(id)] = 0;
        return paths[static_cast<size_t>(id)] = n;
    };
    double total = 0;
    std::set<int> roots{0};
    for (const State& s : x.States)
        for (const Edge& e : s.Edges)
            if (e.Kind == Outcome::Ending && e.Target >= 0) roots.insert(e.Target);
    for (int r : roots) total += count(r);

    const std::string name = path;
    // The answers of each way to an ending or an error, as far as a bound on
    // their number allows; the count above holds them all.
    std::map<int, std::vector<std::string>> endings;
    std::map<std::pair<int, std::string>, std::vector<std::string>> errors;
    constexpr size_t kMostWays = 200;
    size_t ways = 0;
    std::vector<std::string> moves;
    std::function<void(int)> walk = [&](int id) {
        onPath[static_cast<size_t>(id)] = 1;
        for (const Edge& e : x.States[static_cast<size_t>(id)].Edges) {
            if (ways >= kMostWays) break;
            if (e.Move != "click") moves.push_back(e.Move);
            auto answers = [&] {
                std::string w;
                for (const std::string& m : moves) w += (w.empty() ? "" : " ") + m;
                return w.empty() ? std::string("(no answers)") : w;
            };
            if (e.Kind == Outcome::Ending) {
                endings[e.Place].push_back(answers());
                ++ways;
                // A reading after the end, with the global flags it left, is a way of its own.
                if (e.Target >= 0 && !onPath[static_cast<size_t>(e.Target)] && e.Target != 0) {
                    moves.push_back("| read again:");
                    walk(e.Target);
                    moves.pop_back();
                }
            } else if (e.Kind == Outcome::Error) {
                errors[{e.Place, e.Message}].push_back(answers());
                ++ways;
            } else if (e.Target >= 0 && !onPath[static_cast<size_t>(e.Target)]) {
                walk(e.Target);
            }
            if (e.Move != "click") moves.pop_back();
        }
        onPath[static_cast<size_t>(id)] = 0;
    };
    if (!x.States.empty()) walk(0);
    auto list = [&](const std::vector<std::string>& ways) {
        std::set<std::string> unique(ways.begin(), ways.end());
        size_t shown = 0;
        for (const std::string& w : unique) {
            if (++shown > 40) {
                out << "    ... and " << unique.size() - 40 << " more\n";
                break;
            }
            out << "    answers: " << w << '\n';
        }
    };
    out << name << ": " << x.States.size() << " states visited" << (x.Bounded ? " (bound reached; the lists may be incomplete)" : "") << '\n';
    out << "endings: " << endings.size() << '\n';
    for (const auto& [line, ways] : endings) {
        out << "  " << name << ':' << line << ": ending\n";
        list(ways);
    }
    out << "errors: " << errors.size() << '\n';
    for (const auto& [where, ways] : errors) {
        // The place is already in front; the text alone follows.
        const std::string message = where.second.substr(0, where.second.find('\n'));
        out << "  " << name << ':' << where.first << ": error: " << message << '\n';
        list(ways);
    }
    // Text lines no path shows, by the author's line.
    std::map<int, std::string> never;
    std::set<int> shownLines;
    const TLineStore& lines = p.Script->Lines;
    x.Shown.resize(static_cast<size_t>(lines.Count()), 0);
    for (int i = 1; i < lines.Count(); ++i) {
        const int a = p.Script->AuthorLine(i);
        if (x.Shown[static_cast<size_t>(i)]) shownLines.insert(a);
        const std::string_view l = lines.Get(i);
        if (!l.empty() && l[0] != '.' && LineHead(l) != "**") never.emplace(a, std::string(l));
    }
    size_t neverCount = 0;
    for (const auto& [a, l] : never) neverCount += !shownLines.count(a);
    out << "never shown: " << neverCount << '\n';
    for (const auto& [a, l] : never)
        if (!shownLines.count(a)) out << "  " << name << ':' << a << ": " << SjisToUtf8(l) << '\n';
    // Readings after an end count as ways of their own, as listed above.
    if (ways < kMostWays) out << "distinct paths: " << ways << '\n';
    else out << "distinct paths: more than " << kMostWays << " (" << static_cast<long long>(total) << " counting each reading apart)\n";
    return errors.empty() ? 0 : 1;
}
