// The label search: nearest at or after the cursor, then from the top.
#include <gtest/gtest.h>

#include "scenario/LabelSearch.h"
#include "scenario/Script.h"

namespace {

struct SearchCase {
    const char* why;
    std::vector<std::string> lines;
    const char* name;
    int cursor;
    int found;
};

class LabelSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LabelSearchTest, FindsTheNearestFollowingLabel)
{
    const SearchCase& c = GetParam();
    const TLineStore lines(c.lines);
    EXPECT_EQ(FindLabel(lines, c.name, c.cursor), c.found) << c.why;
    EXPECT_EQ(TScript::FromLines(c.lines)->FindLabel(c.name, c.cursor), c.found) << c.why << " (script's index)";
}

const std::vector<std::string> kLines = {"**A", "**B", "x", "**B", "**C", "**D"};

INSTANTIATE_TEST_SUITE_P(
    Order, LabelSearchTest,
    ::testing::Values(
        SearchCase{"a duplicate below wins over one above", kLines, "B", 2, 3},
        SearchCase{"the cursor's own line is examined", kLines, "B", 3, 3},
        SearchCase{"with none below, the search starts again from the top", kLines, "B", 4, 1},
        SearchCase{"from line 0 every line but the last", kLines, "B", 0, 1},
        SearchCase{"the last line is never examined", kLines, "D", 0, -1},
        SearchCase{"nor the line just before the cursor", kLines, "C", 5, -1},
        SearchCase{"the line before the cursor is found through a duplicate", {"T", "**C", "x", "**C", ".j C", ".e"}, "C",
                   4, 1},
        SearchCase{"from line 1 the title line is the line before the cursor", kLines, "A", 1, -1},
        SearchCase{"the title line is reached from further down", kLines, "A", 2, 0},
        SearchCase{"a trailing blank makes a different name", kLines, "B ", 0, -1},
        SearchCase{"letter case makes a different name", kLines, "b", 0, -1},
        SearchCase{"an empty name matches a bare **", {"T", "x", "**", ".e"}, "", 1, 2},
        SearchCase{"a cursor past the end searches from the top", kLines, "B", 100, 1},
        SearchCase{"a negative cursor searches from the top", kLines, "B", -3, 1},
        SearchCase{"an empty list has no label", {}, "B", 0, -1},
        SearchCase{"a list of one line has none to examine", {"**B"}, "B", 0, -1},
        SearchCase{"a label needs the whole line", {"T", "**Bx", "x**B", ".e"}, "B", 0, -1}));

// The script's index answers as the plain search does for every name and
// cursor, and a script of changed lines answers for the change.
TEST(LabelIndex, AgreesWithThePlainSearchEverywhere)
{
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 1000; };
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> v;
        const int n = 1 + static_cast<int>(next() % 30);
        for (int i = 0; i < n; ++i) {
            const unsigned r = next() % 4;
            v.push_back(r == 0 ? "text" : "**" + std::string(1, static_cast<char>('A' + r)));
        }
        const TScriptRef script = TScript::FromLines(v);
        for (const char* name : {"A", "B", "C", "D", "nothing"})
            for (int cursor : {-5, -1, 0, 1, 2, n / 2, n - 2, n - 1, n, n + 3, 2147483647})
                ASSERT_EQ(script->FindLabel(name, cursor), FindLabel(script->Lines, name, cursor))
                    << "round " << round << " name " << name << " cursor " << cursor;
        // The index is the changed lines', not one left from before.
        v[0] = "**D";
        ASSERT_EQ(TScript::FromLines(v)->FindLabel("D", 0), n >= 2 ? 0 : -1);
    }
}

// A hundred thousand jumps, each to the label just above its own: every
// search wraps round to the top, where the plain search passes the whole list.
TEST(LabelIndex, AChainOfJumpsUpwardsFindsEachTarget)
{
    const int jumps = 100000;
    std::vector<std::string> v = {"T", "**L0", "end", ".w"};
    for (int i = 1; i <= jumps; ++i) {
        v.push_back("**L" + std::to_string(i));      // line 2i + 2
        v.push_back(".j L" + std::to_string(i - 1));  // line 2i + 3
    }
    v.push_back(".e");
    const TScriptRef script = TScript::FromLines(v);
    for (int i = jumps; i >= 1; --i)
        ASSERT_EQ(script->FindLabel("L" + std::to_string(i - 1), 2 * i + 3), i == 1 ? 1 : 2 * i) << i;
}

} // namespace
