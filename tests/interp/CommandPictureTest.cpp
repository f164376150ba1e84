// The picture commands: names, levels, person slots and when a composition runs.
#include <algorithm>
#include <array>

#include "CommandFixture.h"

namespace {

// Where the first composition of a run happens shows in where a missing
// picture makes it fail: the error leaves the cursor on the composing line.
struct BatchCase {
    // Each case is listed and its failures are labelled by this sentence alone, through the
    // operator<< below, rather than by its vector of lines.
    const char* why;
    std::vector<std::string> lines;
    // Index into lines with the title at 0; in the first case 4 is the ".n 3" line, so the whole
    // batch composes there and not at ".b".
    int composingLine;
    const char* missing;  // the file the failing composition names
};
std::ostream& operator<<(std::ostream& o, const BatchCase& c) { return o << "\"" << c.why << "\""; }

// Parameterised over BatchCase, so each batch shape runs in its own fresh fixture.
class BatchTest : public CommandPlayTest, public ::testing::WithParamInterface<BatchCase> {};

// Each case names a file that does not exist, so exactly one composition fails, and the line it
// fails on is where that composition ran.
TEST_P(BatchTest, ComposesAtTheLastLineOfABatch)
{
    const BatchCase& c = GetParam();
    // Only these two files exist, so a message can only come from a "gone" name.
    Picture("bg.bmp", 640, 480, qRgb(200, 40, 40));
    Picture("sub.bmp", 100, 100, qRgb(40, 40, 200));
    Lines(c.lines);
    Click();
    ASSERT_EQ(Messages().size(), 1u) << c.why;
    // The message must name the file of the failing composition: in the ".b gone.bmp", ".b
    // gone2.bmp" case that is gone2.bmp, so the later background replaced the earlier one.
    EXPECT_NE(Messages()[0].find(c.missing), std::string::npos) << c.why << ": " << Messages()[0];
    // In the first case the cursor is then expected at 5, one after the ".n 3" line; in the last
    // case min(1 + 1, 2 - 1) keeps it at 1, since no line follows.
    EXPECT_EQ(F().FailedLine, c.composingLine) << c.why;
    // The next click reads on after it (a last line has no line after it).
    EXPECT_EQ(F().LineCursor, std::min(c.composingLine + 1, static_cast<int>(c.lines.size()) - 1)) << c.why;
}

// In ".nx3" only the dot and "n" pick the command, so it still ends the batch with a level and the
// failure lands on it, at index 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, BatchTest,
    ::testing::Values(
        BatchCase{"background, two persons and a level compose once, at the level",
                  {"T", ".b gone.bmp", ".p 1c", ".p 2l", ".n 3", "text", ".e"}, 4, "gone.bmp"},
        BatchCase{"a sub picture ends the batch: the background composes by itself",
                  {"T", ".b gone.bmp", ".s sub.bmp", ".e"}, 1, "gone.bmp"},
        BatchCase{"the sub picture composes again at once",
                  {"T", ".b bg.bmp", ".s gone.bmp", ".e"}, 2, "gone.bmp"},
        BatchCase{"a colour ends the batch without composing",
                  {"T", ".b gone.bmp", ".k 2", ".c white", ".e"}, 2, "gone.bmp"},
        BatchCase{"a mode ends the batch", {"T", ".b gone.bmp", ".x fade", ".e"}, 1, "gone.bmp"},
        BatchCase{"a later background takes over the batch",
                  {"T", ".b gone.bmp", ".b gone2.bmp", ".e"}, 2, "gone2.bmp"},
        BatchCase{"a level before a background waits for it",
                  {"T", ".n 2", ".b gone.bmp", ".t 0", ".e"}, 2, "gone.bmp"},
        BatchCase{"a person composes before a text line", {"T", ".p 1c gone.bmp", "text", ".e"}, 1, "gone.bmp"},
        BatchCase{"a label ends the batch", {"T", ".b gone.bmp", "**L", ".e"}, 1, "gone.bmp"},
        BatchCase{"the head decides, whatever its third byte",
                  {"T", ".b gone.bmp", ".nx3", ".e"}, 2, "gone.bmp"},
        BatchCase{"a last line has no next line to wait for", {"T", ".b gone.bmp"}, 1, "gone.bmp"}));

// Every test here has a 640 by 480 background and a 100 by 200 person picture in the folder before
// its lines play.
class ComposeTest : public CommandPlayTest {
protected:
    void SetUp() override
    {
        Picture("bg.bmp", 640, 480, qRgb(200, 40, 40));
        // A person is drawn without the colour of its lower left pixel.
        QImage person(100, 200, QImage::Format_RGB32);
        person.fill(qRgb(40, 200, 40));
        // (0, 199) is the lower left corner of a 100 by 200 picture; white there differs from the
        // green fill, so the two colours are told apart.
        person.setPixel(0, 199, qRgb(255, 255, 255));
        ASSERT_TRUE(person.save(QString::fromStdString(W.Folder + "p.bmp"), "BMP"));
    }
};

// One batch sets the background, persons in slots 1 and 2, and level 3; ".w" stops the run, so one
// click plays the whole batch.
TEST_F(ComposeTest, ABatchShowsTheWholeScene)
{
    Lines({"T", ".b bg.bmp", ".p 1c p.bmp", ".p 2l p.bmp", ".n 3", ".w", ".e"});
    // A copy taken before the click, to show that the click changed the screen.
    const QImage before = F().Screen.Gamen;
    Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().Screen.BackPicName, W.Folder + "bg.bmp");
    EXPECT_EQ(F().Screen.PersonPicName[1], W.Folder + "p.bmp");
    EXPECT_EQ(F().Screen.PersonPicName[2], W.Folder + "p.bmp");
    EXPECT_EQ(F().Screen.PersonPos[1], "c");
    EXPECT_EQ(F().Screen.PersonPos[2], "l");
    EXPECT_EQ(F().Screen.FadeLevel, 3);
    // After the composition the background is no longer marked as changed.
    EXPECT_FALSE(F().Screen.BackChanged);
    // The screen is the composition of all of that.
    const QImage shown = F().Screen.Gamen;
    EXPECT_NE(shown, before);
    // Composing again from the stored names, places and level must give the same pixels, so the
    // shown screen is the full composition of that state.
    F().Screen.Compose();
    EXPECT_EQ(shown, F().Screen.Gamen);
}

TEST_F(ComposeTest, ABackgroundTakesThePersonsAwayAndKeepsTheirPlaces)
{
    // ".b", ".u" and ".l" are each expected to act as a background command in this test.
    for (const char* head : {".b", ".u", ".l"}) {
        Lines({"T", ".p 3r p.bmp", std::string(head) + " bg.bmp", ".w", ".p 3r p.bmp", std::string(head) + " nothing",
               ".w", ".e"});
        Click();
        EXPECT_EQ(F().Screen.BackPicName, W.Folder + "bg.bmp") << head;
        // The background line empties the person's name to "nothing" but leaves the slot's place
        // "r".
        EXPECT_EQ(F().Screen.PersonPicName[3], "nothing") << head;
        EXPECT_EQ(F().Screen.PersonPos[3], "r") << head;
        Click();
        // "nothing" is stored as written, without the folder that real names get.
        EXPECT_EQ(F().Screen.BackPicName, "nothing") << head;
        EXPECT_EQ(F().Screen.PersonPicName[3], "nothing") << head;
        EXPECT_FALSE(F().Screen.BackChanged) << head;
        EXPECT_TRUE(Messages().empty()) << head;
    }
}

TEST_F(ComposeTest, AnEmptyNameIsTheFolderItselfAndFailsToLoad)
{
    Lines({"T", ".b", ".e"});
    Click();
    EXPECT_EQ(F().Screen.BackPicName, W.Folder);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(F().FailedLine, 1);
}

// A sub picture name gets the folder in front, except "nothing".
TEST_F(ComposeTest, SubPictureNames)
{
    Lines({"T", ".s bg.bmp", ".w", ".s nothing", ".w", ".e"});
    Click();
    EXPECT_EQ(F().Screen.SubPicName, W.Folder + "bg.bmp");
    Click();
    EXPECT_EQ(F().Screen.SubPicName, "nothing");
    EXPECT_TRUE(Messages().empty());
}

// ".p": slot at byte 1, position at byte 2, byte 3 unread, file name from byte 4.
struct PersonCase {
    const char* argument;
    // Indexed by slot, 1 to 4.
    std::array<std::string, 5> names;  // slot 0 unused; "F:" stands for the folder
    std::array<std::string, 5> positions;
};
std::ostream& operator<<(std::ostream& o, const PersonCase& c) { return o << "\"" << c.argument << "\""; }

class PersonTest : public ComposeTest, public ::testing::WithParamInterface<PersonCase> {};

// Slot 2 starts as p.bmp on the left; each argument then changes some slots or none, and slots
// never set keep "nothing" at place "c".
TEST_P(PersonTest, ReadsByBytePosition)
{
    const PersonCase& c = GetParam();
    Picture("a.bmp", 50, 50, qRgb(1, 2, 3));
    Picture("b.bmp", 50, 50, qRgb(1, 2, 3));
    // Slot 2 holds a person on the left before the line under test.
    Lines({"T", ".p 2l p.bmp", std::string(".p ") + c.argument, ".w", ".e"});
    Click();
    ASSERT_TRUE(Messages().empty()) << c.argument << ": " << Messages()[0];
    for (int s = 1; s <= 4; ++s) {
        std::string name = c.names[s];
        // Expands "F:" into the folder of this run, so the table can name files without knowing
        // it.
        if (name.rfind("F:", 0) == 0) name = W.Folder + name.substr(2);
        EXPECT_EQ(F().Screen.PersonPicName[s], name) << "\"" << c.argument << "\" slot " << s;
        EXPECT_EQ(F().Screen.PersonPos[s], c.positions[s]) << "\"" << c.argument << "\" slot " << s;
    }
}

// "2r" moves slot 2 and keeps its picture; "1x" and "1R" fall back to "c"; "3lXb.bmp" skips the X;
// slots 5 and 0 and an empty argument change nothing; "2l nothing" empties slot 2.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PersonTest,
    ::testing::Values(
        PersonCase{"2r", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "r", "c", "c"}},
        PersonCase{"2r ", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "r", "c", "c"}},
        PersonCase{"2", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "c", "c", "c"}},
        PersonCase{"1c a.bmp", {"", "F:a.bmp", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"1x a.bmp", {"", "F:a.bmp", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"1R a.bmp", {"", "F:a.bmp", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"3lXb.bmp", {"", "nothing", "F:p.bmp", "F:b.bmp", "nothing"}, {"", "c", "l", "l", "c"}},
        PersonCase{"4r a.bmp", {"", "nothing", "F:p.bmp", "nothing", "F:a.bmp"}, {"", "c", "l", "c", "r"}},
        PersonCase{"2l nothing", {"", "nothing", "nothing", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"5r a.bmp", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"0r a.bmp", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}},
        PersonCase{"", {"", "nothing", "F:p.bmp", "nothing", "nothing"}, {"", "c", "l", "c", "c"}}));

// ".n" and ".k" replace a level outside 1 to 5 by their own default.
struct LevelCase {
    const char* line;
    // The expected screen fade level after the line.
    int fadeLevel;
    // The expected shade level after the line.
    int shadeLevel;
};
std::ostream& operator<<(std::ostream& o, const LevelCase& c) { return o << "\"" << c.line << "\""; }

class LevelTest : public CommandPlayTest, public ::testing::WithParamInterface<LevelCase> {};

// ".n 4" and ".k 2" come first, so a case that leaves a level alone shows 4 or 2, and a replaced
// one shows the default.
TEST_P(LevelTest, ReplacesOutOfRangeLevels)
{
    const LevelCase& c = GetParam();
    Lines({"T", ".n 4", ".k 2", c.line, ".w", ".e"});
    Click();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(F().Screen.FadeLevel, c.fadeLevel) << c.line;
    EXPECT_EQ(F().ShadeLevel, c.shadeLevel) << c.line;
}

// ".n" falls back to 1 and ".k" to 3; ".n $3" reads "$3" as 3, and ".k  5" takes the extra blank
// and reads 5.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         ::testing::Values(LevelCase{".n 7", 1, 2}, LevelCase{".n 0", 1, 2}, LevelCase{".n -3", 1, 2},
                                           LevelCase{".n 5", 5, 2}, LevelCase{".n $3", 3, 2}, LevelCase{".k 0", 4, 3},
                                           LevelCase{".k 6", 4, 3}, LevelCase{".k 1", 4, 1}, LevelCase{".k  5", 4, 5}));

// ".c" and ".x" take only their own two words, byte for byte.
struct WordCase {
    const char* line;
    // Expected colour, "black" when the line leaves it unset.
    const char* fadeColor;
    // Expected mode, "normal" when the line leaves it unset.
    const char* transitionMode;
};
std::ostream& operator<<(std::ostream& o, const WordCase& c) { return o << "\"" << c.line << "\""; }

class WordTest : public CommandPlayTest, public ::testing::WithParamInterface<WordCase> {};

// Each case plays one line and stops at ".w", so the screen holds only what that line set.
TEST_P(WordTest, TakesOnlyItsOwnWords)
{
    const WordCase& c = GetParam();
    Lines({"T", c.line, ".w", ".e"});
    Click();
    EXPECT_EQ(F().Screen.FadeColor, c.fadeColor) << c.line;
    EXPECT_EQ(F().Screen.TransitionMode, c.transitionMode) << c.line;
    EXPECT_TRUE(Messages().empty());
}

// Only exact lowercase words with nothing after them count: "White", "white " with a blank, "red",
// an empty argument, "fade!" and each command's word given to the other leave the defaults.
INSTANTIATE_TEST_SUITE_P(Words, WordTest,
                         ::testing::Values(WordCase{".c white", "white", "normal"}, WordCase{".c black", "black", "normal"},
                                           WordCase{".c White", "black", "normal"}, WordCase{".c white ", "black", "normal"},
                                           WordCase{".c red", "black", "normal"}, WordCase{".c", "black", "normal"},
                                           WordCase{".x fade", "black", "fade"}, WordCase{".x normal", "black", "normal"},
                                           WordCase{".x Fade", "black", "normal"}, WordCase{".x fade!", "black", "normal"},
                                           WordCase{".x black", "black", "normal"}, WordCase{".c fade", "black", "normal"}));

// Colour and mode are set, and no picture is loaded for them.
TEST_F(CommandPlayTest, ColourAndModeComposeNothing)
{
    Lines({"T", ".c white", ".x fade", ".w", ".e"});
    // Any composition would fail on this background.
    F().Screen.BackPicName = W.Folder + "gone.bmp";
    Click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(F().Screen.FadeColor, "white");
    EXPECT_EQ(F().Screen.TransitionMode, "fade");
}

} // namespace
