// qorix --check: what an author should know before a reader finds it, with
// the line of the author's file.
#pragma once
#include <ostream>
#include <string>
#include <vector>

struct Finding {
    int Line = 0;  // the author's line; 0 for the file as a whole
    bool Error = true;
    std::string Text;  // UTF-8
};

// Reads the scenario as the player opens it and checks it. The text width
// check needs a QGuiApplication and is left out without one.
std::vector<Finding> CheckScenario(const std::string& path);

// Writes "FILE:LINE: error: text" (or warning) for each finding of each file;
// 0 when there is no error, 1 otherwise.
int RunCheck(const std::vector<std::string>& files, std::ostream& out);
