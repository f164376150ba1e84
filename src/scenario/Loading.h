// A scenario file read into the lines the interpreter runs, each with the
// line of the author's file it came from. The player and the checker read a
// file the same way through these.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/LineStore.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

// Reads the file (a plain file only) a piece at a time and gives take its
// lines in order, as the working copy holds them: a UTF-8 file converted, a
// plain text broken into display lines, a short list padded. Each line comes
// with the author's line (1-based) it came from; the view lasts for the call.
// The file is never held whole, so a long text costs only what take keeps.
// unconvertible, when given, is told of each character of a UTF-8 file that
// code page 932 cannot write, and the reading goes on (see Utf8.h).
using ScenarioLineSink = std::function<void(std::string_view line, int authorLine)>;
void ReadScenarioLines(const std::string& path, const ScenarioLineSink& take,
                       const UnconvertibleSink& unconvertible = {});

// The lines the interpreter runs, completed as the read lines come: the
// shorthands expanded and, at Finish, the terminator appended. A terminator
// the file never had takes its last line.
class TScenarioBuilder {
public:
    // sizeHint, the file's size in bytes, lets the store take its room at once.
    explicit TScenarioBuilder(size_t sizeHint = 0);
    TScenarioBuilder(const TScenarioBuilder&) = delete;
    TScenarioBuilder& operator=(const TScenarioBuilder&) = delete;
    void Take(std::string_view line, int authorLine);
    void Finish();

    TLineStore Lines;
    std::vector<int> Origins;  // the author's line (1-based) of each line

private:
    TShorthandExpander expand_;
    bool lastIsEnd_ = false;  // the last line taken is exactly ".e"
    int lastOrigin_ = 1;
};

struct ScenarioText {
    std::vector<std::string> Lines;  // code page 932 bytes
    std::vector<int> Origins;        // the author's line (1-based) of each line
};

// The lines of ReadScenarioLines in a list: the lines of the working copy.
ScenarioText ReadScenarioText(const std::string& path);

// Appends the terminator and expands the shorthands; the origins follow.
// A terminator or padding the file never had takes its last line.
void CompleteScenario(ScenarioText& text);

// The author's line for a line index, 0 when the index lies outside.
int AuthorLine(const std::vector<int>& origins, int index);
