// A run that can only repeat itself ends with a message; one that would end
// by itself is never cut short.
#include <chrono>

#include "CommandFixture.h"

namespace {

struct LoopCase {
    const char* why;
    std::vector<std::string> lines;
    const char* named;  // the line the message names
};
std::ostream& operator<<(std::ostream& o, const LoopCase& c) { return o << "\"" << c.why << "\""; }

class EndlessLoopTest : public CommandPlayTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(EndlessLoopTest, EndsWithAMessageNamingTheLine)
{
    const LoopCase& c = GetParam();
    Lines(c.lines);
    Click();
    ASSERT_EQ(Messages().size(), 1u) << c.why;
    EXPECT_NE(Messages()[0].find(c.named), std::string::npos) << c.why << ": " << Messages()[0];
    EXPECT_NE(Messages()[0].find("繰り返し"), std::string::npos) << Messages()[0];
    // Caught within a few rounds: each round of the pausing loop sleeps once.
    EXPECT_LT(W.Sleeper.Sleeps.size(), 10u) << c.why;
    // The player goes on: the next click meets the loop again and ends it again.
    Click();
    EXPECT_EQ(Messages().size(), 2u) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EndlessLoopTest,
    ::testing::Values(
        LoopCase{"a label, a line that does nothing and a jump back",
                 {"T", "**L", ".. nothing", ".j L", ".e"}, "3行目「.j L」"},
        LoopCase{"text never fills the page, since the jump clears it",
                 {"T", "**L", "text", ".j L", ".e"}, "3行目「.j L」"},
        LoopCase{"a pause does not wait for the reader", {"T", "**L", ".t 1000", ".. nothing", ".j L", ".e"},
                 "4行目「.j L」"},
        LoopCase{"pictures change but come round again",
                 {"T", "**L", ".b nothing", ".n 3", ".n 4", ".c white", ".c black", ".j L", ".e"}, "7行目「.j L」"},
        LoopCase{"a flag test whose both ways lead back", {"T", "**L", ".! f01", ".. L", ".. L", ".e"}, "2行目「.! f01」"},
        LoopCase{"two labels calling each other",
                 {"T", "**A", "one", ".j B", "x", "**B", "two", ".j A", ".e"}, "7行目「.j A」"},
        LoopCase{"a flag switched on and off again",
                 {"T", "**L", ".! f01", ".. Off", ".. nothing", ".f f01 on", ".j L", "**Off", ".f f01 off", ".j L", ".e"},
                 "「.j L」"},
        LoopCase{"music and sound going round",
                 {"T", ".m a.mid", "**L", ".a ding.wav", ".m a.mid", ".j L", ".e"}, "5行目「.j L」"}));

// A counter of n bits in story flags: the run passes its label 2^n times,
// each time with other flags, then ends on its own.
std::vector<std::string> Counter(int bits)
{
    std::vector<std::string> lines = {"T", "**L", "tick"};
    for (int i = 0; i < bits; ++i) {
        const std::string flag = (i < 10 ? "f0" : "f") + std::to_string(i);
        const std::string carry = "Carry" + std::to_string(i);
        for (const std::string& l : {".! " + flag, ".. " + carry, std::string(".. nothing"), ".f " + flag + " on",
                                     std::string(".j L"), "**" + carry, ".f " + flag + " off"})
            lines.push_back(l);
    }
    for (const char* l : {"done", ".w", ".e"}) lines.push_back(l);
    return lines;
}

TEST_F(CommandPlayTest, ALongRunThatEndsByItselfIsNotCut)
{
    for (int bits : {1, 3, 8}) {
        Lines(Counter(bits));
        Click();
        ASSERT_TRUE(Messages().empty()) << bits << ": " << Messages()[0];
        // The last round carries through every bit, and each carry is a jump
        // to a fresh page.
        EXPECT_EQ(W.Captions()[0], "done") << bits;
        EXPECT_EQ(F().StoryFlags, (std::array<unsigned char, 50>{})) << bits;
    }
}

// A counter over 40 flags never repeats a state in a lifetime; its length
// ends it, with the player going on afterwards.
TEST_F(CommandPlayTest, ARunThatNeverRepeatsEndsAfterTooManyLines)
{
    Lines(Counter(40));
    F().MostLinesPerRun = 100'000;
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("100000行を超えて"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find("行目「"), std::string::npos) << Messages()[0];
    const auto flags = F().StoryFlags;
    Click();  // the next click goes on counting from where the run stopped
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(F().StoryFlags, flags);
}

TEST_F(CommandPlayTest, ARunThatWorksTooLongEndsButItsWaitsDoNotCount)
{
    // The player's clock, kept by the test: every reading of it is a
    // millisecond of work, and every pause moves it on by its length.
    auto now = std::chrono::steady_clock::time_point{};
    Picture("bg.bmp", 640, 480, qRgb(10, 20, 30));
    std::vector<std::string> work = Counter(40);
    work.insert(work.begin() + 2, ".b bg.bmp");  // a composition at every round
    Lines(work);
    F().Screen.Clock = [&now] { return now += std::chrono::milliseconds(1); };
    W.Sleeper.OnSleep = [&now](int ms) { now += std::chrono::milliseconds(ms); };
    F().MostWorkPerRun = 300;
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("秒を超えて処理を続けました"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find("0.30秒"), std::string::npos) << Messages()[0];

    // Three bits of counting with a 60 ms pause per round: 480 ms of
    // waiting, little work, and the run ends by itself.
    std::vector<std::string> waits = Counter(3);
    waits.insert(waits.begin() + 2, ".t 60");
    Lines(waits);
    W.Dialogs.Messages.clear();
    const size_t sleptBefore = W.Sleeper.Sleeps.size();
    Click();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], "done");
    // Eight pauses of 60 ms went by on the player's clock.
    EXPECT_EQ(std::vector<int>(W.Sleeper.Sleeps.begin() + static_cast<long>(sleptBefore), W.Sleeper.Sleeps.end()),
              std::vector<int>(8, 60));

    // The watch goes by the player's clock, not by how fast the lines ran:
    // the same run, when that clock says each step took 100 ms, is ended.
    W.Sleeper.OnSleep = [](int) {};
    F().Screen.Clock = [&now] { return now += std::chrono::milliseconds(100); };
    Lines(waits);
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("秒を超えて処理を続けました"), std::string::npos) << Messages()[0];
}

// A run that pauses between its rounds never works long, and its state never
// repeats; counted with its pauses on the player's clock it still ends, and
// the message names the line it stopped at.
TEST_F(CommandPlayTest, ARunThatNeverStopsForTheReaderEndsAfterTenMinutesWithItsPauses)
{
    std::vector<std::string> rounds = Counter(12);
    rounds.insert(rounds.begin() + 2, ".t 1000");  // 4,096 rounds of a second each
    Lines(rounds);
    auto now = std::chrono::steady_clock::time_point{};
    F().Screen.Clock = [&now] { return now; };
    W.Sleeper.OnSleep = [&now](int ms) { now += std::chrono::milliseconds(ms); };
    const auto before = now;
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("待ち時間を含めて10分を超えて進みました"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find("行目「"), std::string::npos) << Messages()[0];
    const auto took = now - before;
    EXPECT_GE(took, std::chrono::minutes(10));
    EXPECT_LT(took, std::chrono::minutes(11)) << "ended soon after the bound";

    // The same rounds, fewer of them: the run ends by itself.
    rounds = Counter(8);
    rounds.insert(rounds.begin() + 2, ".t 1000");  // 256 seconds
    Lines(rounds);
    W.Dialogs.Messages.clear();
    Click();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], "done");
}

// Pauses in a row, each at its longest (a minute), past the bound: the run
// ends at the line after the pause that crossed it.
TEST_F(CommandPlayTest, PausesPastTheBoundEndTheRunAfterThem)
{
    std::vector<std::string> lines{"T", "before"};
    for (int i = 0; i < 11; ++i) lines.push_back(".t 60000");
    for (const char* l : {"after", ".w"}) lines.push_back(l);
    Lines(lines);
    auto now = std::chrono::steady_clock::time_point{};
    F().Screen.Clock = [&now] { return now; };
    W.Sleeper.OnSleep = [&now](int ms) { now += std::chrono::milliseconds(ms); };
    Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("13行目「after」"), std::string::npos) << Messages()[0];
}

TEST_F(CommandPlayTest, AStraightRunOfManyLinesIsNotCut)
{
    std::vector<std::string> lines = {"T"};
    for (int i = 0; i < 20000; ++i) lines.push_back(i % 2 ? ".. nothing" : ".c black");
    for (const char* l : {"done", ".w", ".e"}) lines.push_back(l);
    Lines(lines);
    Click();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], "done");
}

TEST_F(CommandPlayTest, ALoopThatWaitsForTheReaderIsNotCut)
{
    Lines({"T", "**L", "text", ".w", ".t 10", ".j L", ".e"});
    for (int i = 0; i < 20; ++i) Click();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(W.Captions()[0], "text");
    EXPECT_EQ(F().LineCursor, 4);
}

TEST_F(CommandPlayTest, ALoopThroughAChoiceIsNotCut)
{
    Lines({"T", "**L", "again?", ".? again,stop", ".. L", ".. Out", ".. nothing", "**Out", "bye", ".w", ".e"});
    Click();
    for (int i = 0; i < 20; ++i) Key('1');
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    Key('2');
    EXPECT_EQ(W.Captions()[0], "bye");
}

} // namespace
