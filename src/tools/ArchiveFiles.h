// The files a tool is given, with archives opened: an archive stands for the
// scenarios inside it, unpacked into the user's cache as the window does,
// and a name through an archive ("story.lzh/main.snr") for that scenario.
#pragma once
#include <string>
#include <vector>

struct TToolFile {
    std::string Shown;  // as the reports name it: the argument, or the archive and the member
    std::string Path;   // the file to read; empty when Error says why there is none
    std::string Error;
};

// Every scenario of an archive when every is true, else the most likely one.
std::vector<TToolFile> ToolFiles(const std::string& argument, bool every);
