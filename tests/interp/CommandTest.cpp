// The command table: heads, pauses, waits, the end, music and sound.
#include "CommandFixture.h"

namespace {

// Each case is one line placed before a text line.
class HeadTest : public CommandPlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HeadTest, AHeadThatNamesNoCommandDoesNothing)
{
    Lines({"T", GetParam(), "text", ".w", ".e"});
    Click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(W.Captions()[0], "text") << GetParam();
    EXPECT_EQ(F().TextLineIndex, 1) << GetParam();
    EXPECT_EQ(F().LineCursor, 4) << GetParam();
}

// Includes heads with no letter, an uppercase letter, a blank after the dot and two non-ASCII
// bytes.
INSTANTIATE_TEST_SUITE_P(Heads, HeadTest,
                         ::testing::Values("...", ".. nothing", ".", ".z foo", ".B bg.bmp", ".E", ".W", ". w",
                                           ". ?", ".\x82\x60"));

// ".t": lock, repaint, pause through the sleep service, repaint.
struct PauseCase {
    // The text after ".t ", taken as is.
    const char* argument;
    // Milliseconds the sleep service is expected to receive once.
    int sleep;
};
std::ostream& operator<<(std::ostream& o, const PauseCase& c) { return o << "\"" << c.argument << "\""; }

class PauseTest : public CommandPlayTest, public ::testing::WithParamInterface<PauseCase> {};

// The pause locks input, so a click before the input timer ticks does nothing; only a click after
// UnlockInput reads on.
TEST_P(PauseTest, PausesAndDropsClicksUntilTheTimerTicks)
{
    const PauseCase& c = GetParam();
    Lines({"T", std::string(".t ") + c.argument, "one", ".w", "two", ".w", ".e"});
    Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    // Exactly one sleep, with the value after limiting.
    EXPECT_EQ(W.Sleeper.Sleeps, std::vector<int>{c.sleep}) << c.argument;
    EXPECT_TRUE(F().InputLocked);
    EXPECT_EQ(W.Captions()[0], "one");
    // ClickNow skips UnlockInput, so the lock from the pause is still set.
    ClickNow();  // before the tick: dropped
    EXPECT_EQ(W.Captions()[1], "");
    Click();
    EXPECT_EQ(W.Captions()[1], "two");
}

// Values below 0 give 0 and values above 60000 give 60000; "$10" is read as 16, and "$FFFFFFFF"
// gives 0, as the negatives do.
INSTANTIATE_TEST_SUITE_P(Pauses, PauseTest,
                         ::testing::Values(PauseCase{"2000", 2000}, PauseCase{"0", 0}, PauseCase{" 15", 15},
                                           PauseCase{"$10", 16}, PauseCase{"-5", 0}, PauseCase{"-1", 0},
                                           PauseCase{"-2147483648", 0}, PauseCase{"$FFFFFFFF", 0},
                                           PauseCase{"60000", 60000}, PauseCase{"60001", 60000},
                                           PauseCase{"2147483647", 60000}));

// A text that is no integer fails the line; what came before it stays done,
// and the line is tried again on the next click.
struct BadNumberCase {
    const char* line;
    // Quoted bytes, trailing blank included, such as "1 " from "f1 on", where only two bytes after
    // the letter are read.
    const char* text;  // as the message quotes it
};
std::ostream& operator<<(std::ostream& o, const BadNumberCase& c) { return o << "\"" << c.line << "\""; }

class BadNumberTest : public CommandPlayTest, public ::testing::WithParamInterface<BadNumberCase> {};

// Blank and unknown-head lines sit between the bad line and "after", so the second click must pass
// over them.
TEST_P(BadNumberTest, IsReportedAndTheNextClickReadsOnAfterIt)
{
    const BadNumberCase& c = GetParam();
    Lines({"T", "before", c.line, ".. nothing", ".. nothing", "after", ".w", ".e"});
    Click();
    ASSERT_EQ(Messages().size(), 1u) << c.line;
    // The message quotes the text between single quotes, followed by a fixed Japanese phrase.
    EXPECT_EQ(Messages()[0], std::string("'") + c.text + "' は整数ではありません");
    EXPECT_EQ(F().FailedLine, 2) << c.line;
    EXPECT_EQ(W.Captions()[0], "before");
    // Fade 1, shade 3, all story flags at zero and no sleep show the bad line set nothing before
    // failing.
    EXPECT_EQ(F().Screen.FadeLevel, 1);
    EXPECT_EQ(F().ShadeLevel, 3);
    EXPECT_EQ(F().StoryFlags, (std::array<unsigned char, 50>{}));
    EXPECT_TRUE(W.Sleeper.Sleeps.empty());
    // No second message, and "after" shows: the run went on past the failed line.
    Click();
    EXPECT_EQ(Messages().size(), 1u) << c.line;
    EXPECT_EQ(W.Captions()[1], "after") << c.line;
}

// "9999999999" does not fit an int, and ".k" or ".t" without an argument quotes an empty text.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BadNumberTest,
    ::testing::Values(BadNumberCase{".t 1 ", "1 "}, BadNumberCase{".t", ""}, BadNumberCase{".t 1.5", "1.5"},
                      BadNumberCase{".n x", "x"}, BadNumberCase{".n 3 ", "3 "}, BadNumberCase{".k", ""},
                      BadNumberCase{".k 9999999999", "9999999999"}, BadNumberCase{".f f1 on", "1 "},
                      BadNumberCase{".f f", ""}, BadNumberCase{".f gxx on", "xx"}, BadNumberCase{".! f1 x", "1 "},
                      BadNumberCase{".! x1 ", "1 "}));

TEST_F(CommandPlayTest, APauseLocksBeforeItFails)
{
    // "soon" is no integer, but the input lock is already set when reading it fails.
    Lines({"T", ".t soon", ".e"});
    Click();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(F().InputLocked);
}

TEST_F(CommandPlayTest, WaitKeepsThePageAndClearStartsAFreshOne)
{
    Lines({"T", "one", "two", ".w", "three", ".d", "four", ".w", ".e"});
    Click();
    // The run stopped at ".w", index 3, so the cursor waits on "three".
    EXPECT_EQ(F().LineCursor, 4);
    EXPECT_EQ(F().PageText[1], "two");
    Click();
    // "three" was never waited on, so it is not part of the page kept for re-reading.
    EXPECT_EQ(F().PrevPageText[0], "one");
    EXPECT_EQ(F().PrevPageText[1], "two");
    EXPECT_EQ(F().PrevPageText[2], "");
    // After ".d" only "four" shows, and every other one of the ten caption rows is empty.
    EXPECT_EQ(W.Captions(), (std::vector<std::string>{"four", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(F().TextLineIndex, 1);
    // Once a page has been kept, re-reading it is enabled.
    EXPECT_TRUE(F().View().MaeDocEnabled);
}

TEST_F(CommandPlayTest, TheEndKeepsGlobalFlagsAndClearsTheRest)
{
    Lines({"T", ".f f01 on", ".f g05 on", ".m song.mid", ".b nothing", "text", ".w", ".e", "never"});
    // A save file to write the global flags into.
    F().ScenarioPath = W.Folder + "s.snr";
    // The first line has thirty digits, one for each global flag g00 to g29.
    F().SaveFile.Lines = TStringList({"000000000000000000000000000000", "sav_1", "x", "sav_2", "sav_3"});
    Click();
    // The first click stops at ".w" with the story flag set.
    ASSERT_EQ(F().StoryFlags[1], 1);
    Click();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().GlobalFlags[5], 1);
    EXPECT_EQ(F().StoryFlags[1], 0);
    EXPECT_EQ(F().LineCursor, 1);
    EXPECT_TRUE(F().CanAdvance);
    EXPECT_EQ(W.Music.FileName(), "nothing");
    EXPECT_EQ(W.Music.Calls.back(), "stop");
    EXPECT_EQ(W.Captions(), std::vector<std::string>(10, ""));
    // The next click plays the story again from its first line.
    Click();
    EXPECT_EQ(W.Captions()[0], "text");
    EXPECT_EQ(F().StoryFlags[1], 1);
}

TEST_F(CommandPlayTest, MusicChangesOnlyForAnotherTrack)
{
    Lines({"T", ".m a.mid", ".w", ".m a.mid", ".w", ".m b.mid", ".w", ".m nothing", ".w", ".m nothing", ".w", ".e"});
    // Drops the calls made before the first click, so only those from these lines are compared.
    W.Music.Calls.clear();
    const std::string a = W.Folder + "a.mid", b = W.Folder + "b.mid";
    Click();
    EXPECT_EQ(W.Music.Calls, (std::vector<std::string>{"open " + a, "play"}));
    Click();  // the same track goes on without a restart
    EXPECT_EQ(W.Music.Calls, (std::vector<std::string>{"open " + a, "play"}));
    Click();
    // Another track stops the first before it opens and plays.
    EXPECT_EQ(W.Music.Calls, (std::vector<std::string>{"open " + a, "play", "stop", "open " + b, "play"}));
    EXPECT_EQ(W.Music.FileName(), b);
    Click();
    EXPECT_EQ(W.Music.Calls.back(), "stop");
    EXPECT_EQ(W.Music.FileName(), "nothing");
    const size_t calls = W.Music.Calls.size();
    // A second "nothing" while silent makes no further call.
    Click();  // silence again is harmless
    EXPECT_EQ(W.Music.Calls.size(), calls);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandPlayTest, AMusicFileThatCannotOpenIsPassedOverNextTime)
{
    const std::string gone = W.Folder + "gone.mid";
    // Opening this file fails in the double.
    W.Music.Missing = {gone};
    Lines({"T", ".m gone.mid", "text", ".w", ".e"});
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(F().FailedLine, 1);
    // The failing name is still stored as the current track.
    EXPECT_EQ(W.Music.FileName(), gone);
    // The same name is now already current, so the line passes without a second message and "text"
    // shows.
    Click();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(W.Captions()[0], "text");
}

TEST_F(CommandPlayTest, SoundsPlayOnceFromTheScenarioFolder)
{
    Lines({"T", ".a ding.wav", ".a nothing", ".w", ".e"});
    Click();
    // Unlike pictures and music, "nothing" reaches the sound service with the folder in front.
    EXPECT_EQ(W.Sound.Played, (std::vector<std::string>{W.Folder + "ding.wav", W.Folder + "nothing"}));
}

// A sound that cannot be played is reported in the error box, once per file
// while the script lasts, and the run goes on past it; "nothing" cuts off
// the last sound without a word.
TEST_F(CommandPlayTest, ASoundThatCannotBePlayedIsReportedOnceAndTheStoryGoesOn)
{
    const std::string gone = W.Folder + "gone.wav";
    // "nothing" fails to play as well, and that one is never reported.
    W.Sound.Missing = {gone, W.Folder + "nothing"};
    Lines({"T", ".a gone.wav", "one", ".a gone.wav", ".a nothing", "two", ".w", ".e"});
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "効果音ファイル " + gone + " が見つかりません");
    // -1: the failure marks no line, and the run continues to "two" in the same click.
    EXPECT_EQ(F().FailedLine, -1);
    EXPECT_EQ(W.Captions()[0], "one");
    EXPECT_EQ(W.Captions()[1], "two");
    // gone.wav is tried both times but reported only once.
    EXPECT_EQ(W.Sound.Played, (std::vector<std::string>{gone, gone, W.Folder + "nothing"}));
    EXPECT_EQ(F().ErrorsShown, 1);
    // The same script read again: told again.
    Lines({"T", ".a gone.wav", "three", ".w", ".e"});
    Click();
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(CommandPlayTest, TheArgumentIsAtMostFiftyBytes)
{
    const std::string name(60, 'x');
    Lines({"T", ".a " + name, ".w", ".e"});
    Click();
    // The 60-byte name is cut to its first 50 bytes before the folder is added.
    EXPECT_EQ(W.Sound.Played, (std::vector<std::string>{W.Folder + name.substr(0, 50)}));
}

} // namespace
