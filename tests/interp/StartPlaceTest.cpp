// Play from here: the story started at a label or a line with flags set
// (--at, --flag), and the scenario read again with the place kept (F5).
#include <gtest/gtest.h>

#include "common/Doubles.h"
#include "player/Player.h"

namespace {

// A test after ".. nothing" is taken at once; one without it waits and turns
// the page first (a wait put in), which a start there has no page for.
const char* const kStory =
    "Start\nfirst text\n.w\n**scene2\n.. nothing\n.! f01\n.. yes\n.. nothing\nflag off\n.w\n.e\n**yes\nflag on\n.w\n.e\n"
    "**direct\n.! f01\n.. yes\n.. nothing\ndirect off\n.w\n.e\n";

struct Opened {
    TestPlayer T;
    std::string Path;
    explicit Opened(const std::string& text)
    {
        T.Create();
        Path = T.WriteFile("s.snr", text);
        T.Player->ScenarioPath = Path;
    }
    void Open(std::optional<TPlayer::TStartPlace> place = std::nullopt)
    {
        T.Player->StartPlace = std::move(place);
        T.Player->Guarded([this] { T.Player->OpenScenario(); });
    }
    std::string First() const { return T.Player->View().Lines[0].Caption; }
};

TPlayer::TStartPlace At(const std::string& at, std::vector<std::pair<std::string, bool>> flags = {})
{
    TPlayer::TStartPlace p;
    p.At = at;
    p.Flags = std::move(flags);
    return p;
}

TEST(StartAt, BeginsAtALabelOrALineWithTheFlagsGiven)
{
    struct Case {
        const char* what;
        std::optional<TPlayer::TStartPlace> place;
        const char* first;  // the first line of the page
        int errors;         // boxes that report a failure
    } cases[] = {
        {"the first line", std::nullopt, "first text", 0},
        {"a label, its flag on", At("scene2", {{"f01", true}}), "flag on", 0},
        {"a label written with its stars", At("**scene2"), "flag off", 0},
        {"an author's line", At("9"), "flag off", 0},
        {"a line after the test, the flag on all the same", At("13", {{"f01", true}}), "flag on", 0},
        {"a label before a test that waits", At("direct", {{"f01", true}}), "flag on", 0},
        {"the same, the flag off", At("direct"), "direct off", 0},
        {"a place the story does not have", At("nowhere"), "first text", 1},
        {"a line past the end", At("999"), "first text", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(kStory);
        o.Open(c.place);
        EXPECT_EQ(o.First(), c.first);
        EXPECT_EQ(o.T.Player->ErrorsShown, c.errors);
        // Once used, the start is gone: the next open starts at the top.
        o.Open();
        EXPECT_EQ(o.First(), "first text");
    }
}

// The author edits the page on screen and lines above it, then presses F5:
// the page shows again from its first line, as edited, with the flags kept.
TEST(Reload, ShowsThePageOnScreenAgainAsEditedWithTheFlagsKept)
{
    Opened o("Reload\nintro\n.w\n.d\n.f f02 on\n**scene\nold one\n.w\nold two\n.w\n.. nothing\n.! f02\n.. on\n.. nothing\noff\n"
             ".w\n.e\n**on\nflag kept\n.w\n.e\n");
    o.Open();
    TPlayer& p = *o.T.Player;
    p.UnlockInput();
    p.Advance();
    p.UnlockInput();
    p.Advance();
    ASSERT_EQ(o.First(), "old one");
    ASSERT_EQ(p.View().Lines[1].Caption, "old two");
    // Lines added above the label and the page's first line changed.
    WriteTestFile(o.Path, "Reload\nintro\nmore intro\n.w\n.w\n.d\n.f f02 on\n**scene\nnew one\n.w\nold two\n.w\n"
                          ".. nothing\n.! f02\n.. on\n.. nothing\noff\n.w\n.e\n**on\nflag kept\n.w\n.e\n");
    p.ReloadScenario();
    EXPECT_EQ(o.First(), "new one");
    EXPECT_EQ(p.View().Lines[1].Caption, "");  // the page stops at its first wait again
    EXPECT_EQ(p.ErrorsShown, 0);
    for (int i = 0; i < 2; ++i) {
        p.UnlockInput();
        p.Advance();
    }
    // The jump to the label turns the page.
    EXPECT_EQ(o.First(), "flag kept");
    // A page that begins with a paragraph (a wait is put in before it) is
    // shown again from the paragraph, not from its wait.
    WriteTestFile(o.Path, "Para\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n\x81\x75quoted\x81\x76\n.w\n.e\n");
    p.ReloadScenario();
    p.UnlockInput();
    p.Advance();
    ASSERT_EQ(o.First(), "\x81\x75quoted\x81\x76");
    p.ReloadScenario();
    EXPECT_EQ(o.First(), "\x81\x75quoted\x81\x76");
    // A file that lost the place starts again from its top.
    WriteTestFile(o.Path, "Short\nonly\n.w\n.e\n");
    p.ReloadScenario();
    EXPECT_EQ(o.First(), "only");
}

} // namespace
