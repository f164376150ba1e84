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
                      LineCase{"a lone dash", {"-"}, -1, false, false, nullptr}));

} // namespace
