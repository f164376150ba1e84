/*
 * Sorts argv before any window exists into answers printed on the terminal, Qt's own options left
 * to Qt, and the player's file, start place and flags. AnswerOnTerminal runs first and decides
 * whether the program stops with a status or goes on. ReadPlayerArguments then reads what the
 * player needs, using OptionValue for both spellings of an option that takes a value. A word
 * starting with a dash that is on none of the lists, and comes before one of the player's first
 * words, is an unknown option.
 */
#include "shell/CommandLine.h"

#include <algorithm>
#include <iterator>

#include "interp/FlagName.h"

#ifndef QORIX_VERSION
// A build that defines no version prints "qorix unknown" for --version.
#define QORIX_VERSION "unknown"
#endif

const char* const kUsage =
    "usage: qorix [FILE | --demo]              play a scenario (.snr) or read a text (.txt)\n"
    "       qorix FILE --at LINE|LABEL [--flag f01=on]...\n"
    "                                         start there, with those flags (F5 reads FILE again)\n"
    "       qorix --headless FILE [INPUT...]  play without a window, print what is shown\n"
    "                                         (exit 1 when an error box was shown)\n"
    "       qorix --check FILE...             report what is wrong in scenarios, by line\n"
    "       qorix --check --format=json FILE...  the same as JSON, each finding with its code\n"
    "       qorix --explore FILE [--format=json] [--bound N]\n"
    "                                         follow every path of answers and flags (exit 1 on\n"
    "                                         an error or a trap, 2 when the bound was reached)\n"
    "       qorix --explore FILE --path-to LINE|LABEL\n"
    "                                         print the inputs that reach it, for --headless\n"
    "       qorix --stats FILE                characters, pages and reading time per ending\n"
    "       qorix --graph FILE                the branch graph in DOT (dot -Tsvg draws it)\n"
    "       qorix --version                   print the version\n"
    "See qorix(1).\n";

namespace {

// The player's and its tools' own first words.
const char* const kOwn[] = {"--demo", "--headless", "--check", "--explore", "--stats", "--graph"};
// The player's options that take a value ("--at LABEL" or "--at=LABEL").
const char* const kOwnWithValue[] = {"at", "flag"};

// Qt's options for every program (QGuiApplication and QApplication), with one
// dash or two; those of the first list take a value.
const char* const kQtWithValue[] = {"platform",         "platformpluginpath", "platformtheme", "plugin",
                                    "qmljsdebugger",    "qwindowgeometry",    "qwindowicon",   "qwindowtitle",
                                    "session",          "style",              "stylesheet",    "display",
                                    "geometry",         "title",              "name",          "visual",
                                    "graphicssystem",   "fn",                 "font",          "bg",
                                    "background",       "fg",                 "foreground",    "btn",
                                    "button",           "im",                 "inputstyle"};
// These are matched against the whole word, so "-reverse=x" is unknown.
const char* const kQtAlone[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "cmap", "ncols"};

// True when WORD equals one of the C strings in [FIRST, LAST), compared exactly and
// case-sensitively.
bool In(const std::string& word, const char* const* first, const char* const* last)
{
    return std::any_of(first, last, [&](const char* w) { return word == w; });
}

} // namespace

// --help, -h or --version answers wherever it stands, unless a first word of the player's or an
// unknown option comes before it: "x.snr --version" prints the version.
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
        // Words without a leading dash, and a lone "-", are files or inputs and pass.
        if (a.size() < 2 || a[0] != '-') continue;
        const std::string word = a.substr(a[1] == '-' ? 2 : 1);
        // The name ends at the first "=": "--at=start" gives the name "at" and the word
        // "at=start".
        const std::string name = word.substr(0, word.find('='));
        // Only two dashes make one of the player's options; "-at" falls through to Qt's lists and,
        // not found there, is unknown.
        if (a[1] == '-' && In(name, std::begin(kOwnWithValue), std::end(kOwnWithValue))) {
            // Two-word form: the value is skipped, so "--at --demo" does not take "--demo" for a
            // first word.
            if (name == word) ++i;
            continue;
        }
        // Either dash count passes, as Qt takes both: "-platform xcb" and "--platform=xcb" alike.
        if (In(name, std::begin(kQtWithValue), std::end(kQtWithValue))) {
            if (name == word) ++i;  // its value follows
            continue;
        }
        if (In(word, std::begin(kQtAlone), std::end(kQtAlone))) continue;
        // The usage follows the error on ERR; status 2 marks a misuse.
        err << "qorix: unknown option " << a << "\n" << kUsage;
        return 2;
    }
    // Nothing asked for an answer: the window or a tool goes on.
    return -1;
}

bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& option, std::string& value)
{
    const std::string& a = args[i];
    if (a == option) {
        if (i + 1 >= args.size()) return false;
        value = args[++i];
        return true;
    }
    // A prefix test, so "--attic" does not match; "--at=" alone gives an empty value.
    if (a.rfind(option + "=", 0) == 0) {
        value = a.substr(option.size() + 1);
        return true;
    }
    return false;
}

// Only the first word that is no option becomes the file; later such words are ignored, not
// rejected.
bool ReadPlayerArguments(const std::vector<std::string>& args, PlayerArguments& out, std::ostream& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--demo") out.Demo = true;
        else if (OptionValue(args, i, "--at", v)) out.At = v;
        else if (OptionValue(args, i, "--flag", v)) {
            // f01=on, g02=off (1 and 0 too)
            const size_t eq = v.find('=');
            // Without "=", substr(0, npos) keeps the whole value as the name and the state is on:
            // "--flag f01" sets f01.
            const std::string name = v.substr(0, eq);
            const std::string state = eq == std::string::npos ? "on" : v.substr(eq + 1);
            const TFlagName flag = ParseFlagName(name);
            // Besides ParseFlagName's check the name must be three characters; the state is taken
            // only in these four exact spellings, so "ON" fails.
            if (!flag.Valid() || name.size() != 3 || (state != "on" && state != "off" && state != "1" && state != "0")) {
                err << "qorix: --flag " << v << ": give a flag as f00 to f49 or g00 to g29, =on or =off\n";
                return false;
            }
            // Flags keep their order; a repeated name is stored again, not merged.
            out.Flags.emplace_back(name, state == "on" || state == "1");
        } else if (a == "--at" || a == "--flag") {
            // Reached only when "--at" or "--flag" is the last word, with no value after it.
            err << "qorix: " << a << " needs a value\n";
            return false;
        } else if (out.File.empty()) out.File = a;
    }
    // --demo counts as a scenario, so "--demo --at x" passes.
    if ((!out.At.empty() || !out.Flags.empty()) && out.File.empty() && !out.Demo) {
        err << "qorix: --at and --flag need a scenario to start\n";
        return false;
    }
    return true;
}
