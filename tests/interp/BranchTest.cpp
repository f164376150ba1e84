// Choices, answers, jumps and flags as a run meets them.
#include "CommandFixture.h"

namespace {

// The captions every answer gets when the choice's argument is empty, as the first case below
// expects for A, B and C.
const std::string kA = S("Ａ"), kB = S("Ｂ"), kC = S("Ｃ");

// ".?": captions from the argument, labels from the three lines below it.
struct ChoiceCase {
    // The text after ".? " as written into the scenario line.
    std::string argument;
    // The captions expected for answers A, B and C, empty where that answer gets no caption.
    std::string a, b, c;
};
// Prints the argument, so gtest names a failing case by its text instead of its bytes.
std::ostream& operator<<(std::ostream& o, const ChoiceCase& c) { return o << "\"" << c.argument << "\""; }

class ChoiceTest : public CommandPlayTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, CaptionsComeFromTheArgument)
{
    const ChoiceCase& c = GetParam();
    // The three ".." lines name LA, LB and LC, so C's target is a real label in every case here.
    Lines({"T", ".? " + c.argument, ".. LA", ".. LB", ".. LC", "after", ".e"});
    Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().View().Answers[0].Caption, c.a) << c.argument;
    EXPECT_EQ(F().View().Answers[1].Caption, c.b) << c.argument;
    EXPECT_EQ(F().View().Answers[2].Caption, c.c) << c.argument;
    EXPECT_EQ(F().AnswerLabelA, "LA");
    EXPECT_EQ(F().AnswerLabelB, "LB");
    EXPECT_EQ(F().AnswerLabelC, "LC");
    // The choice holds the run: a click can no longer advance until an answer comes.
    EXPECT_FALSE(F().CanAdvance);
    // C is expected visible even when its caption is empty (the "yes,no" case), since the third
    // target line names a label; only "nothing" hides it, as ATwoAnswerChoiceHidesC shows.
    EXPECT_FALSE(!F().View().Answers[2].Visible);
    EXPECT_EQ(F().LineCursor, 5);  // the line after the third target line
}

// Captions split at commas: a fourth is dropped, empty fields stay empty, and an argument without
// a comma gives only A a caption.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ChoiceTest,
    ::testing::Values(ChoiceCase{"", kA, kB, kC}, ChoiceCase{"yes,no", "yes", "no", ""},
                      ChoiceCase{"one,two,three", "one", "two", "three"}, ChoiceCase{"a,b,c,d", "a", "b", "c"},
                      ChoiceCase{"only", "only", "", ""}, ChoiceCase{",x", "", "x", ""}, ChoiceCase{"a,,c", "a", "", "c"},
                      ChoiceCase{S("はい,いいえ"), S("はい"), S("いいえ"), ""},
                      // Bytes past the fiftieth of the argument are not read.
                      ChoiceCase{std::string(50, 'x') + ",y", std::string(50, 'x'), "", ""}));

TEST_F(CommandPlayTest, ATwoAnswerChoiceHidesC)
{
    Lines({"T", ".? yes,no", ".. LA", ".. LB", ".. nothing", ".e"});
    Click();
    // Each visibility is checked in both forms, negated and plain.
    EXPECT_FALSE(!F().View().Answers[0].Visible);
    EXPECT_FALSE(!F().View().Answers[1].Visible);
    EXPECT_TRUE(F().View().Answers[0].Visible);
    EXPECT_TRUE(!F().View().Answers[2].Visible);
    EXPECT_FALSE(F().View().Answers[2].Visible);
    // A click on the picture does not pass the choice.
    Click();
    // The cursor stays on ".e", the line after the three target lines, where the choice left it.
    EXPECT_EQ(F().LineCursor, 5);
    EXPECT_FALSE(F().CanAdvance);
}

TEST_F(CommandPlayTest, AChoiceCutOffByTheEndFailsOnItsOwnLine)
{
    // The choice's three target lines are cut to two by the end of the scenario.
    Lines({"T", "text", ".? yes,no", ".. LA", ".. LB"});
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    // The failure is reported on the ".?" line itself, not on a target line.
    EXPECT_EQ(F().FailedLine, 2);
    EXPECT_EQ(F().LineCursor, 3);  // the next click reads on after it
    // The failed choice does not hold the run as a whole choice does.
    EXPECT_TRUE(F().CanAdvance);
}

// The answer keys: "1"/"a"/"A" answer A, "2"/"b"/"B" answer B, and "3"/"c"/"C"
// answer C even when it is not offered.
const std::vector<std::string> kChoice = {
    "T", ".? yes,no", ".. LA", ".. LB", ".. nothing", "skipped", "below", ".w",
    "**LA", "chose A", ".w", "**LB", "chose B", ".w", ".e"};

struct AnswerCase {
    // The key pressed once the first click has reached the choice.
    char key;
    // The first caption expected after the answer.
    const char* shown;
};
std::ostream& operator<<(std::ostream& o, const AnswerCase& c) { return o << "\"" << c.key << "\""; }

class AnswerTest : public CommandPlayTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, JumpsToTheAnswersLabel)
{
    const AnswerCase& c = GetParam();
    Lines(kChoice);
    Click();
    Key(c.key);
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], c.shown) << c.key;
    // The jump starts a fresh page, so nothing follows the chosen label's one line.
    EXPECT_EQ(W.Captions()[1], "") << c.key;
    EXPECT_TRUE(F().CanAdvance);
    // An answered choice hides its answers.
    EXPECT_TRUE(!F().View().Answers[0].Visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, AnswerTest,
                         ::testing::Values(AnswerCase{'1', "chose A"}, AnswerCase{'a', "chose A"},
                                           AnswerCase{'A', "chose A"}, AnswerCase{'2', "chose B"},
                                           AnswerCase{'b', "chose B"}, AnswerCase{'B', "chose B"},
                                           // No "**nothing": the page turns and reading goes on one
                                           // line below the line after the target lines.
                                           AnswerCase{'3', "below"}, AnswerCase{'c', "below"},
                                           AnswerCase{'C', "below"}));

// The ".t 100" pause is still locking input when the click reaches the choice.
TEST_F(CommandPlayTest, AnAnswerIsDroppedWhileInputIsLocked)
{
    Lines({"T", ".t 100", ".? yes,no", ".. LA", ".. LB", ".. nothing", "**LA", "chose A", ".w", ".e"});
    Click();
    ASSERT_TRUE(F().InputLocked);
    // Answer A is dropped while locked: the cursor stays on the line after the target lines and
    // the choice still holds the run.
    F().Answer(1);
    EXPECT_EQ(F().LineCursor, 6);
    EXPECT_FALSE(F().CanAdvance);
    // A later key press is carried out and jumps to LA.
    Key('1');
    EXPECT_EQ(W.Captions()[0], "chose A");
}

TEST_F(CommandPlayTest, AnAnswerKeyBeforeAnyScenarioIsIgnored)
{
    W.Create();
    // A label to jump to, so a key that was wrongly taken would show as a moved cursor or a
    // message.
    F().AnswerLabelA = "x";
    const int cursor = F().LineCursor;
    for (char key : {'1', '2', '3'}) Key(key);
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().LineCursor, cursor);
    EXPECT_FALSE(F().CanAdvance);
    EXPECT_FALSE(F().View().MaeDocEnabled);
}

TEST_F(CommandPlayTest, AnAnswerKeyAfterAFailedOpenIsIgnored)
{
    // What an open of a missing file leaves behind.
    Lines({"", "", "", ".e"});
    // Empty lines with advancing off stand for the failed open.
    F().CanAdvance = false;
    for (char key : {'1', '2', '3'}) Key(key);
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().LineCursor, 1);
    EXPECT_FALSE(F().CanAdvance);
    // No key turns on the previous-page view either.
    EXPECT_FALSE(F().View().MaeDocEnabled);
}

TEST_F(CommandPlayTest, AnAnswerKeyInTheReReadViewIsCarriedOut)
{
    Lines({"T", "page one", ".w", ".d", ".? yes,no", ".. LA", ".. LB", ".. nothing", "**LA", "chose A", ".w", ".e"});
    Click();
    Click();
    // The re-read view hides the answers, yet the choice stays pending underneath.
    F().ShowPrevPage();
    ASSERT_TRUE(!F().View().Answers[0].Visible);
    Key('1');
    EXPECT_EQ(W.Captions()[0], "chose A");
    // The jump does not leave the re-read view.
    EXPECT_TRUE(F().PrevShown);
    // The next click puts back the page last held instead of going on.
    const int cursor = F().LineCursor;
    Click();
    EXPECT_FALSE(F().PrevShown);
    EXPECT_EQ(W.Captions()[0], "chose A");
    EXPECT_EQ(F().LineCursor, cursor);
}

// ".j": the run goes on after the label, on a fresh page.
struct JumpCase {
    const char* why;
    std::vector<std::string> lines;
    // Clicks played before the captions are read.
    int clicks;
    const char* shown;  // the first caption after the last click
};
std::ostream& operator<<(std::ostream& o, const JumpCase& c) { return o << "\"" << c.why << "\""; }

class JumpTest : public CommandPlayTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, GoesOnAfterTheLabel)
{
    const JumpCase& c = GetParam();
    Lines(c.lines);
    for (int i = 0; i < c.clicks; ++i) Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], c.shown) << c.why;
    // An empty second caption shows the jump started a fresh page.
    EXPECT_EQ(W.Captions()[1], "") << c.why;
}

// Label search as these cases need it: a label below the jump wins over one above, one above is
// used only when none is below, the label on the line just before the jump is passed over, and an
// unknown label turns the page and reads on.
INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    ::testing::Values(
        JumpCase{"forward", {"T", "one", ".j L", "skipped", "**L", "two", ".w", ".e"}, 1, "two"},
        JumpCase{"a label below wins over one above",
                 {"T", "**L", "above", ".w", ".j L", "x", "**L", "below", ".w", ".e"}, 2, "below"},
        JumpCase{"back up when none is below", {"T", "**L", "top", ".w", ".j L", ".e"}, 2, "top"},
        JumpCase{"a label just before the jump is not seen",
                 {"T", "one", ".w", "**M", ".j M", "after", ".w", ".e"}, 2, "after"},
        JumpCase{"but a second one with its name is",
                 {"T", "one", ".w", "**M", ".j M", "after", ".w", "**M", "far", ".w", ".e"}, 2, "far"},
        JumpCase{"no such label: the page turns and reading goes on",
                 {"T", "one", ".j Nowhere", "two", ".w", ".e"}, 1, "two"}));

TEST_F(CommandPlayTest, AJumpTurnsThePage)
{
    Lines({"T", "one", ".w", "two", ".j L", "**L", "three", ".w", ".e"});
    Click();
    Click();
    // The kept page is the one the reader waited on: "two" joined it after the wait and the jump
    // turned the page before any wait, so it is left out.
    EXPECT_EQ(F().PrevPageText[0], "one");
    EXPECT_EQ(F().PrevPageText[1], "");  // never waited on
    // The turned page makes the previous-page view available.
    EXPECT_TRUE(F().View().MaeDocEnabled);
}

// ".f": letter at byte 1, number at bytes 2 and 3, byte 4 unread, word from byte 5.
struct FlagCase {
    const char* argument;
    char set;  // 'f' story, 'g' global, 0 when nothing changes
    int number;
    int value;
};
std::ostream& operator<<(std::ostream& o, const FlagCase& c) { return o << "\"" << c.argument << "\""; }

class SetFlagTest : public CommandPlayTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SetFlagTest, SetsOnlyTheFlagItNames)
{
    const FlagCase& c = GetParam();
    Lines({"T", std::string(".f ") + c.argument, ".w", ".e"});
    // Flags to switch off: story 02 and global 04.
    F().StoryFlags[2] = 1;
    F().GlobalFlags[4] = 1;
    // The expected arrays copy the flags as set and change only the named one, so a write to any
    // other flag shows as a mismatch.
    auto story = F().StoryFlags;
    auto global = F().GlobalFlags;
    if (c.set == 'f') story[static_cast<size_t>(c.number)] = static_cast<unsigned char>(c.value);
    if (c.set == 'g') global[static_cast<size_t>(c.number)] = static_cast<unsigned char>(c.value);
    Click();
    ASSERT_TRUE(Messages().empty()) << c.argument << ": " << Messages()[0];
    EXPECT_EQ(F().StoryFlags, story) << c.argument;
    EXPECT_EQ(F().GlobalFlags, global) << c.argument;
    // The run stops at the ".w" after the flag line, with the cursor past it.
    EXPECT_EQ(F().LineCursor, 3);
}

// Traced by the byte layout: in "f01xon" byte 4 is the unread "x" and the word "on" starts at byte
// 5; in "f01on" byte 5 is "n", so nothing is set; "f01 on " reads the word "on " and matches
// neither word; "f02 offx" stops at "off". Story numbers run from 0 to 49, global ones from 0 to
// 29.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SetFlagTest,
    ::testing::Values(FlagCase{"f01 on", 'f', 1, 1}, FlagCase{"f02 off", 'f', 2, 0}, FlagCase{"f01 on ", 0, 0, 0},
                      FlagCase{"f01 onx", 0, 0, 0}, FlagCase{"f01 ON", 0, 0, 0}, FlagCase{"f01 o", 0, 0, 0},
                      FlagCase{"f01 ", 0, 0, 0}, FlagCase{"f01", 0, 0, 0},
                      // The word is at most three bytes.
                      FlagCase{"f02 offx", 'f', 2, 0}, FlagCase{"f01on", 0, 0, 0}, FlagCase{"f01xon", 'f', 1, 1},
                      FlagCase{"f49 on", 'f', 49, 1}, FlagCase{"f 1 on", 'f', 1, 1}, FlagCase{"f$1 on", 'f', 1, 1},
                      FlagCase{"g03 on", 'g', 3, 1}, FlagCase{"g04 off", 'g', 4, 0}, FlagCase{"g29 on", 'g', 29, 1},
                      // Numbers outside the flags, and letters that name no set, change nothing.
                      FlagCase{"f50 on", 0, 0, 0}, FlagCase{"f99 on", 0, 0, 0}, FlagCase{"f-1 on", 0, 0, 0},
                      FlagCase{"g30 on", 0, 0, 0}, FlagCase{"g49 on", 0, 0, 0}, FlagCase{"g-1 on", 0, 0, 0},
                      FlagCase{"F01 on", 0, 0, 0}, FlagCase{"x01 on", 0, 0, 0}));

// ".!": the first target line for a flag that is on, the second for one that is off.
struct TestFlagCase {
    const char* why;
    const char* test;
    bool on;
    const char* first;
    const char* second;
    const char* shown;
};
std::ostream& operator<<(std::ostream& o, const TestFlagCase& c) { return o << "\"" << c.why << "\""; }

class TestFlagTest : public CommandPlayTest, public ::testing::WithParamInterface<TestFlagCase> {};

TEST_P(TestFlagTest, JumpsByTheFlag)
{
    const TestFlagCase& c = GetParam();
    // Only two target lines: with "nothing" or a missing label reading goes on at "below", right
    // after them, where a choice's unoffered C skips a line.
    Lines({"T", std::string(".! ") + c.test, std::string(".. ") + c.first, std::string(".. ") + c.second, "below", ".w",
           "**L1", "at L1", ".w", "**L2", "at L2", ".w", ".e"});
    // Story 01 and global 29 take the case's state together, so the f01 and g29 cases read the
    // same value.
    F().StoryFlags[1] = c.on;
    F().GlobalFlags[29] = c.on;
    Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], c.shown) << c.why;
    EXPECT_EQ(W.Captions()[1], "") << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TestFlagTest,
    ::testing::Values(TestFlagCase{"on takes the first", "f01", true, "L1", "L2", "at L1"},
                      TestFlagCase{"off takes the second", "f01", false, "L1", "L2", "at L2"},
                      TestFlagCase{"a global flag", "g29", true, "L1", "L2", "at L1"},
                      TestFlagCase{"on without a jump", "f01", true, "nothing", "L2", "below"},
                      TestFlagCase{"off without a jump", "f01", false, "L1", "nothing", "below"},
                      TestFlagCase{"a label that is missing", "f01", true, "L9", "L2", "below"},
                      TestFlagCase{"the rest of the argument is not read", "f01 on", true, "L1", "L2", "at L1"},
                      TestFlagCase{"a lone digit that ends the line is a number", "f1", true, "L1", "L2", "at L1"},
                      TestFlagCase{"a letter that names no set", "x01", true, "L1", "L2", "below"},
                      TestFlagCase{"a number outside the flags", "f50", true, "L1", "L2", "below"},
                      TestFlagCase{"a negative number", "g-1", true, "L1", "L2", "below"}));

TEST_F(CommandPlayTest, StoryFlagsLastOneReadingAndGlobalFlagsTheScenario)
{
    // The second reading skips the flag lines through the global flag.
    Lines({"T", ".! g03", ".. Again", ".. nothing", ".f f01 on", ".f g03 on", "**Again", ".! f01", ".. nothing",
           ".. Off", "story on", ".w", ".e", "**Off", "story off", ".w", ".e"});
    F().ScenarioPath = W.Folder + "s.snr";
    F().SaveFile.Lines = TStringList({"0", "sav_1", "sav_2", "sav_3"});
    // First reading: g03 is off, so both flag lines run, f01 is on and "story on" shows.
    Click();
    EXPECT_EQ(W.Captions()[0], "story on");
    Click();  // ".e"
    // Ending the scenario clears story flag f01 but keeps global g03.
    EXPECT_EQ(F().StoryFlags[1], 0);
    EXPECT_EQ(F().GlobalFlags[3], 1);
    // Second reading: g03 is on, so the test jumps to Again past both flag lines, f01 stays off
    // and the run takes Off.
    Click();
    EXPECT_EQ(W.Captions()[0], "story off");
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

} // namespace
