// A scenario file read into the lines the interpreter runs, each with the
// line of the author's file it came from. The player and the checker read a
// file the same way through these.
#pragma once
#include <string>
#include <vector>

struct ScenarioText {
    std::vector<std::string> Lines;  // code page 932 bytes
    std::vector<int> Origins;        // the author's line (1-based) of each line
};

// Reads the file (a plain file only), converts a UTF-8 one, breaks a plain
// text into display lines and pads a short list: the lines of the working copy.
ScenarioText ReadScenarioText(const std::string& path);

// Appends the terminator and expands the shorthands; the origins follow.
// A terminator or padding the file never had takes its last line.
void CompleteScenario(ScenarioText& text);

// The author's line for a line index, 0 when the index lies outside.
int AuthorLine(const std::vector<int>& origins, int index);
