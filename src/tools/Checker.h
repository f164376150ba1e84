// qorix --check: what an author should know before a reader finds it, with
// the line of the author's file.
#pragma once
#include <ostream>
#include <string>
#include <vector>

struct Finding {
    int Line = 0;  // the author's line; 0 for the file as a whole
    bool Error = true;
    std::string Code;  // the kind of finding, stable across versions (kFindingCodes)
    std::string Text;  // UTF-8
};

// Every code a finding can carry, each with what it means, in the order
// the manual lists them. A code once given is never reused for another kind.
struct FindingCode {
    const char* Code;
    const char* Meaning;
};
extern const std::vector<FindingCode> kFindingCodes;

// Reads the scenario as the player opens it and checks it. The text and
// caption width checks need a QGuiApplication and are left out without one.
std::vector<Finding> CheckScenario(const std::string& path);

enum class CheckFormat {
    Text,  // "FILE:LINE: error: text [code]", as compilers write, one a line
    Json,  // one JSON document: {"files": [...], "errors": N, "warnings": N}
};

// Writes the findings of each file; 0 when there is no error, 1 otherwise.
int RunCheck(const std::vector<std::string>& files, std::ostream& out, CheckFormat format = CheckFormat::Text);
