#include "shell/CommandLine.h"

#include <algorithm>
#include <iterator>

#ifndef QORIX_VERSION
#define QORIX_VERSION "unknown"
#endif

const char* const kUsage =
    "usage: qorix [FILE | --demo]              play a scenario (.snr) or read a text (.txt)\n"
    "       qorix --headless FILE [INPUT...]  play without a window, print what is shown\n"
    "       qorix --check FILE...             report what is wrong in scenarios, by line\n"
    "       qorix --check --format=json FILE...  the same as JSON, each finding with its code\n"
    "       qorix --explore FILE              follow every path of answers and flags\n"
    "       qorix --version                   print the version\n"
    "See qorix(1).\n";

namespace {

// The player's and its tools' own first words.
const char* const kOwn[] = {"--demo", "--headless", "--check", "--explore"};

// Qt's options for every program (QGuiApplication and QApplication), with one
// dash or two; those of the first list take a value.
const char* const kQtWithValue[] = {"platform",         "platformpluginpath", "platformtheme", "plugin",
                                    "qmljsdebugger",    "qwindowgeometry",    "qwindowicon",   "qwindowtitle",
                                    "session",          "style",              "stylesheet",    "display",
                                    "geometry",         "title",              "name",          "visual",
                                    "graphicssystem",   "fn",                 "font",          "bg",
                                    "background",       "fg",                 "foreground",    "btn",
                                    "button",           "im",                 "inputstyle"};
const char* const kQtAlone[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "cmap", "ncols"};

bool In(const std::string& word, const char* const* first, const char* const* last)
{
    return std::any_of(first, last, [&](const char* w) { return word == w; });
}

} // namespace

int AnswerOnTerminal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--version") {
            out << "qorix " << QORIX_VERSION << "\n";
            return 0;
        }
        // After the player's own first word come files and inputs, whatever
        // they look like ("--headless story.snr -"), and its tools check them.
        if (In(a, std::begin(kOwn), std::end(kOwn))) return -1;
        if (a.size() < 2 || a[0] != '-') continue;
        const std::string word = a.substr(a[1] == '-' ? 2 : 1);
        const std::string name = word.substr(0, word.find('='));
        if (In(name, std::begin(kQtWithValue), std::end(kQtWithValue))) {
            if (name == word) ++i;  // its value follows
            continue;
        }
        if (In(word, std::begin(kQtAlone), std::end(kQtAlone))) continue;
        err << "qorix: unknown option " << a << "\n" << kUsage;
        return 2;
    }
    return -1;
}
