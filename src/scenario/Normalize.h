// Rewriting a scenario's conveniences into the lines the interpreter runs:
// waits before paragraphs, jumps and the end, page breaks, fades, comments.
#pragma once
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// ".txt" or ".TXT" exactly: a plain text, broken into display lines.
bool IsPlainTextFileName(const std::string& path);

// A list of fewer than three lines gets three empty lines more, so that a
// scenario always has a title and something to run.
void PadScenarioLines(std::vector<std::string>& lines);

// Appends ".e" unless the last line is exactly ".e".
void AppendTerminator(std::vector<std::string>& lines);

// The expansion rules applied to lines as they come, so that a long text is
// never held twice: the first line taken is the title and stays as it is,
// and every line that results goes to the sink with its author's line (a line a
// rule puts in takes the line of the line it was put in for).
class TShorthandExpander {
public:
    using Emit = std::function<void(std::string_view line, int origin)>;
    explicit TShorthandExpander(Emit sink) : sink_(std::move(sink)) {}
    void Take(std::string_view line, int origin);

private:
    void Put(std::string_view line, int origin);
    Emit sink_;
    bool title_ = true;
    std::string prev_;  // the line last emitted, as the list reads at that moment
};

// Applies the expansion rules to every line from index 1 on (line 0 is the
// title and stays as it is). Lines a rule puts in are not looked at again.
// Linear: the result is a new list that the lines are moved into.
std::vector<std::string> ExpandShorthands(std::vector<std::string> lines);

// The same, keeping origins in step: on entry the author's line of each input
// line, on return that of each output line (a line a rule put in takes the
// line of the line it was put in for).
std::vector<std::string> ExpandShorthands(std::vector<std::string> lines, std::vector<int>* origins);
