// What the program answers on the terminal before it needs a display: the
// usage, the version, and the usage with status 2 for a word it does not know.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/CommandLine.h"

namespace {

struct LineCase {
    const char* what;
    std::vector<std::string> args;
    int status;       // -1: left to the player and its tools
    bool usageOut;    // the usage on standard output
    bool usageErr;    // the usage on standard error, after the word named
    const char* out;  // a line standard output holds, or null
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, AnswersOnTheTerminalOrLeavesItToThePlayer)
{
    const LineCase& c = GetParam();
    std::ostringstream out, err;
    EXPECT_EQ(AnswerOnTerminal(c.args, out, err), c.status) << c.what;
    EXPECT_EQ(out.str().find(kUsage) != std::string::npos, c.usageOut) << out.str();
    EXPECT_EQ(err.str().find(kUsage) != std::string::npos, c.usageErr) << err.str();
    if (c.usageErr) {
        EXPECT_EQ(err.str().rfind("qorix: unknown option " + c.args.back() + "\n", 0), 0u) << err.str();
    } else {
        EXPECT_EQ(err.str(), "");
    }
    if (c.out) {
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    }
    if (c.status < 0) {
        EXPECT_EQ(out.str(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    ::testing::Values(LineCase{"nothing", {}, -1, false, false, nullptr},
                      LineCase{"a scenario", {"story.snr"}, -1, false, false, nullptr},
                      LineCase{"the demo", {"--demo"}, -1, false, false, nullptr},
                      LineCase{"help", {"--help"}, 0, true, false, "--version"},
                      LineCase{"short help", {"-h"}, 0, true, false, nullptr},
                      LineCase{"version", {"--version"}, 0, false, false, "qorix " QORIX_VERSION "\n"},
                      LineCase{"unknown long option", {"--bogus"}, 2, false, true, nullptr},
                      LineCase{"unknown short option", {"-x"}, 2, false, true, nullptr},
                      LineCase{"unknown option after a file", {"story.snr", "--fast"}, 2, false, true, nullptr},
                      // Qt's own options are Qt's, with their values.
                      LineCase{"Qt's platform", {"-platform", "offscreen", "story.snr"}, -1, false, false, nullptr},
                      LineCase{"Qt's style with =", {"--style=fusion"}, -1, false, false, nullptr},
                      LineCase{"Qt's reverse", {"-reverse", "story.snr"}, -1, false, false, nullptr},
                      // The tools read their own arguments, dashes and all.
                      LineCase{"headless inputs", {"--headless", "story.snr", "-"}, -1, false, false, nullptr},
                      LineCase{"check", {"--check", "a.snr", "--b.snr"}, -1, false, false, nullptr},
                      LineCase{"a lone dash", {"-"}, -1, false, false, nullptr},
                      // Where the window starts, and the reports.
                      LineCase{"start at a label", {"story.snr", "--at", "scene2", "--flag", "f01=on"}, -1, false, false, nullptr},
                      LineCase{"start at a line with =", {"story.snr", "--at=120", "--flag=g02=off"}, -1, false, false, nullptr},
                      LineCase{"stats", {"--stats", "story.snr"}, -1, false, false, nullptr},
                      LineCase{"graph", {"--graph", "story.snr"}, -1, false, false, nullptr}));

// What the window is asked to open and where it starts.
TEST(PlayerArgumentsTest, ReadsTheScenarioTheStartAndTheFlags)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool ok;
        const char* file;
        const char* at;
        size_t flags;
        const char* error;  // what standard error holds when not ok
    } cases[] = {
        {"a scenario alone", {"story.snr"}, true, "story.snr", "", 0, ""},
        {"at a label with flags", {"story.snr", "--at", "scene2", "--flag", "f01=on", "--flag", "g29=off"}, true, "story.snr", "scene2", 2, ""},
        {"at a line, written with =", {"--at=120", "story.snr"}, true, "story.snr", "120", 0, ""},
        {"a flag on by default", {"story.snr", "--flag", "f49"}, true, "story.snr", "", 1, ""},
        {"a flag outside its set", {"story.snr", "--flag", "f50=on"}, false, "", "", 0, "--flag f50=on"},
        {"a flag of no set", {"story.snr", "--flag", "x01=on"}, false, "", "", 0, "--flag x01=on"},
        {"a state that is neither", {"story.snr", "--flag", "f01=maybe"}, false, "", "", 0, "--flag f01=maybe"},
        {"--at without its value", {"story.snr", "--at"}, false, "", "", 0, "--at needs a value"},
        {"--at without a scenario", {"--at", "x"}, false, "", "", 0, "need a scenario"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerArguments a;
        std::ostringstream err;
        EXPECT_EQ(ReadPlayerArguments(c.args, a, err), c.ok);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        if (!c.ok) continue;
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(a.File, c.file);
        EXPECT_EQ(a.At, c.at);
        EXPECT_EQ(a.Flags.size(), c.flags);
    }
    PlayerArguments a;
    std::ostringstream err;
    ASSERT_TRUE(ReadPlayerArguments({"s.snr", "--flag", "f01=on", "--flag", "g02=0"}, a, err));
    EXPECT_EQ(a.Flags, (std::vector<std::pair<std::string, bool>>{{"f01", true}, {"g02", false}}));
}

} // namespace
