// The line breaker and its width table.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/Doubles.h"
#include "scenario/LineBreak.h"

namespace {

std::string Rep(const std::string& unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

const std::string A = S("あ");  // an ordinary full-width character, width 100

struct MeasureCase {
    std::string unit;
    int width;
    bool noStart;
};

void PrintTo(const MeasureCase& c, std::ostream* os)
{
    *os << "unit";
    for (unsigned char b : c.unit) *os << ' ' << std::hex << static_cast<int>(b);
}

class MeasureUnitTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureUnitTest, WidthAndNoStart)
{
    const MeasureCase& c = GetParam();
    UnitWidth w = MeasureUnit(c.unit);
    EXPECT_EQ(w.Width, c.width);
    EXPECT_EQ(w.NoStart, c.noStart);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeasureUnitTest,
    ::testing::Values(MeasureCase{S("。"), 70, true}, MeasureCase{S("　"), 70, true},
                      MeasureCase{S("」"), 55, true}, MeasureCase{S("゛"), 55, true},
                      MeasureCase{S("ッ"), 78, true}, MeasureCase{S("〃"), 78, true},
                      MeasureCase{S("！"), 105, true}, MeasureCase{S("～"), 105, true},
                      MeasureCase{S("「"), 55, false}, MeasureCase{S("（"), 55, false},
                      MeasureCase{S("ト"), 70, false}, MeasureCase{S("り"), 70, false},
                      MeasureCase{"\t", 400, false},
                      // a TAB paired with a neighbour, lookalike codes, the empty unit
                      MeasureCase{"a\t", 100, false}, MeasureCase{"\t\t", 100, false},
                      MeasureCase{A, 100, false}, MeasureCase{"\x81\x43", 100, false},
                      MeasureCase{"\x42\x81", 100, false}, MeasureCase{"ab", 100, false},
                      MeasureCase{"a", 100, false}, MeasureCase{"", 100, false}));

struct BreakCase {
    const char* name;
    std::string line;
    std::vector<std::string> expected;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BreakLineTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakLineTest, DisplayLines)
{
    std::vector<std::string> lines{GetParam().line};
    BreakTextLines(lines);
    EXPECT_EQ(lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BreakLineTest,
    ::testing::Values(
        BreakCase{"Empty", "", {""}},
        BreakCase{"Twenty", Rep(A, 20), {Rep(A, 20)}},
        BreakCase{"TwentyOne", Rep(A, 21), {Rep(A, 20), A}},
        BreakCase{"Hundred", Rep(A, 100), {Rep(A, 20), Rep(A, 20), Rep(A, 20), Rep(A, 20), Rep(A, 20)}},
        BreakCase{"TwoMarksHang", Rep(A, 20) + S("。」"), {Rep(A, 20) + S("。」")}},
        BreakCase{"ThirdMarkBegins", Rep(A, 20) + S("。。。"), {Rep(A, 20) + S("。。"), S("。")}},
        BreakCase{"WideFirstNarrowSecond", Rep(A, 20) + S("！」"), {Rep(A, 20) + S("！」")}},
        BreakCase{"WideSecondBegins", Rep(A, 20) + S("」！"), {Rep(A, 20) + S("」"), S("！")}},
        BreakCase{"SmallKanaSecondBegins", Rep(A, 20) + S("。ッ"), {Rep(A, 20) + S("。"), S("ッ")}},
        BreakCase{"SmallKanaHangsFirst", Rep(A, 20) + S("ッ"), {Rep(A, 20) + S("ッ")}},
        BreakCase{"OpeningBracketBegins", Rep(A, 20) + S("「"), {Rep(A, 20), S("「")}},
        BreakCase{"OpeningBracketEnds", Rep(A, 19) + S("「") + A, {Rep(A, 19) + S("「"), A}},
        BreakCase{"MarkPastLimit", Rep(A, 19) + S("。") + A, {Rep(A, 19) + S("。"), A}},
        BreakCase{"ClosingMarksOnly", Rep(S("」"), 40), {Rep(S("」"), 38), Rep(S("」"), 2)}},
        BreakCase{"NarrowLettersFitMore", Rep(S("リ"), 29), {Rep(S("リ"), 28), S("リ")}},
        BreakCase{"TabAtOddEnd", Rep(A, 19) + "\t", {Rep(A, 19) + "\t"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Half-width characters next to full-width ones: a one-byte character that
// would pair with a lead byte is a unit of its own, so no character is cut.
INSTANTIATE_TEST_SUITE_P(
    MixedWidths, BreakLineTest,
    ::testing::Values(
        BreakCase{"AsciiPairs", Rep("x", 41), {Rep("x", 40), "x"}},
        BreakCase{"OneLetterBeforeFullWidth", "a" + Rep(A, 20), {"a" + Rep(A, 19), A}},
        // 0xA1-0xDF are characters, not lead bytes: the first two pair, the third stands alone.
        BreakCase{"HalfWidthKatakanaBeforeFullWidth", "\xB1\xB2\xB3" + Rep(A, 20),
                  {"\xB1\xB2\xB3" + Rep(A, 18), Rep(A, 2)}},
        // メ is 83 81: its trail byte has a lead byte's value.
        BreakCase{"TrailByteLooksLikeLead", "a" + Rep(S("メ"), 20), {"a" + Rep(S("メ"), 19), S("メ")}},
        // A lone TAB keeps its own width in the middle of a line.
        BreakCase{"TabBeforeFullWidth", "\t" + Rep(A, 20), {"\t" + Rep(A, 16), Rep(A, 4)}},
        BreakCase{"LeadByteAtEnd", Rep(A, 19) + "a\x82", {Rep(A, 19) + "a", "\x82"}},
        // After the hanging marks the next line goes on at a character again.
        BreakCase{"MarksHangAfterOneByteUnit", Rep(A, 19) + "a" + S("。」") + "b" + Rep(A, 20),
                  {Rep(A, 19) + "a" + S("。」"), "b" + Rep(A, 19), A}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakLine, LeadByteRangesAtTheirBounds)
{
    for (int b : {0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF}) {
        const std::string one(1, static_cast<char>(b));
        std::vector<std::string> lines{one + Rep(A, 20)};
        BreakTextLines(lines);
        EXPECT_EQ(lines, (std::vector<std::string>{one + Rep(A, 19), A})) << "one-byte " << std::hex << b;
    }
    for (int b : {0x81, 0x9F, 0xE0, 0xFC}) {
        // a, the character, c: three units. Were the lead byte taken for a
        // character, a would pair with it and its trail byte with c.
        const std::string mixed = "a" + std::string(1, static_cast<char>(b)) + "\x40" + "c";
        std::vector<std::string> lines{mixed + Rep(A, 19)};
        BreakTextLines(lines);
        EXPECT_EQ(lines, (std::vector<std::string>{mixed + Rep(A, 17), Rep(A, 2)})) << "lead " << std::hex << b;
    }
}

TEST(BreakLine, NeverReadsPastTheEndOfTheLine)
{
    // The line ends in a lead byte; the byte after it in memory would make a
    // hanging 。 if it were read.
    const std::string buffer = Rep(A, 19) + "a" + S("。");
    const std::string_view line(buffer.data(), buffer.size() - 1);
    std::vector<std::string> out;
    BreakLine(line, out);
    EXPECT_EQ(out, (std::vector<std::string>{Rep(A, 19) + "a", "\x81"}));
}

TEST(BreakLine, MixedTextIsCutOnlyBetweenCharacters)
{
    // Runs of whole characters: one-byte ones (ASCII, TAB, half-width katakana)
    // and two-byte ones whose trail byte looks like a lead byte, ASCII or a
    // backslash, marks that hang.
    using Chars = std::vector<std::string>;
    const std::vector<Chars> pieces{{"a"},    {"b", "c"}, {"d", "e", "f"}, {"\t"},      {"\xB1"},  {"\xB1", "\xDF"},
                                    {A},      {S("メ")},  {S("ソ")},       {S("表")},   {S("。")}, {S("」")},
                                    {S("！")}, {S("「")},  {S("ッ")},       {S("リ")},   {"\x80"},  {S("。"), S("」")}};
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    size_t cuts = 0;
    for (int round = 0; round < 300; ++round) {
        std::string line;
        std::vector<size_t> starts;  // where each character begins
        for (unsigned k = next() % 120; k > 0; --k) {
            for (const std::string& c : pieces[next() % pieces.size()]) {
                starts.push_back(line.size());
                line += c;
            }
        }
        starts.push_back(line.size());
        std::vector<std::string> out;
        BreakLine(line, out);
        ASSERT_FALSE(out.empty());
        std::string joined;
        for (const std::string& d : out) {
            EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), joined.size()))
                << "a display line begins inside a character at byte " << joined.size() << " of round " << round;
            joined += d;
        }
        EXPECT_EQ(joined, line);
        cuts += out.size() - 1;
    }
    EXPECT_GT(cuts, 100u);  // the lines were long enough to be cut many times
}

TEST(BreakTextLines, KeepsOrderAndPutsContinuationsAfterTheirLine)
{
    std::vector<std::string> lines{"title", Rep(A, 41), "", ".w"};
    BreakTextLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"title", Rep(A, 20), Rep(A, 20), A, "", ".w"}));
}

TEST(BreakTextLines, WorksOnALineList)
{
    TStringList list({Rep(A, 21)});
    BreakTextLines(list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{Rep(A, 20), A}));
}

TEST(BreakText, SameAsSplittingThenBreaking)
{
    const std::string longLine = Rep(A, 45) + S("。」") + "abc";
    for (const std::string& bytes :
         {std::string(), std::string("a"), std::string("\n"), std::string("\r\n"), std::string("a\r\nb"),
          std::string("a\rb\nc\r\n"), std::string("a\n\n"), std::string("a\r\r\nb"), std::string("x\0y\nz", 5),
          std::string("\0a", 2), longLine + "\r\n" + longLine + "\r" + longLine, "t\n\n" + longLine + "\n"}) {
        TStringList split;
        split.SetText(bytes);
        BreakTextLines(split);
        EXPECT_EQ(BreakText(bytes), split.Lines()) << bytes;
    }
}

} // namespace
