/*
 * Drives a test player through scenario lines, one Advance per reader's click, and checks the
 * captions, the line cursor, the page position and which view controls are on. Numbered, Concat
 * and Page build the expected captions, and Page pads a short page out to the ten lines the view
 * holds. Each scenario starts with a title line that never appears in the captions, so the cursor
 * counts it as index 0. The tests also cover the silver reread of the previous page, reading past
 * the end raising EListError, a page position out of range, and answers dropped while input is
 * locked.
 */
#include <gtest/gtest.h>


#include "base/Errors.h"
#include "common/Doubles.h"

namespace {

// Inclusive at both ends: Numbered("L", 1, 3) gives L1, L2, L3, and from greater than to gives an
// empty list.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Pads or cuts to exactly ten entries; Page({"a"}) is "a" followed by nine empty strings, the same
// as a view with one line written.
std::vector<std::string> Page(std::initializer_list<std::string> first)
{
    std::vector<std::string> v(first);
    v.resize(10);
    return v;
}

} // namespace

TEST(RunLoop, TextFillsPagesAndAFullPageWaits)
{
    TestPlayer t;
    t.UseLines(Concat({{"title"}, Numbered("L", 1, 11), {".w", ".e"}}));
    auto& f = *t.Player;
    f.Advance();
    EXPECT_EQ(t.Captions(), Numbered("L", 1, 10));
    // Indices: "title" 0, L1 to L10 are 1 to 10, so 11 is L11, which goes to the next page.
    EXPECT_EQ(f.LineCursor, 11);  // the line after the tenth, still to come
    EXPECT_EQ(f.TextLineIndex, 10);
    EXPECT_FALSE(f.View().MaeDocEnabled);

    f.Advance();  // turns the page, shows L11, waits at ".w"
    EXPECT_EQ(t.Captions(), Page({"L11"}));
    // L11 is 11 and ".w" is 12, so the cursor stops just past the wait.
    EXPECT_EQ(f.LineCursor, 13);
    EXPECT_TRUE(f.View().MaeDocEnabled);
    // Only the first ten entries are compared, so the test does not depend on PrevPageText's full
    // size.
    EXPECT_EQ(std::vector<std::string>(f.PrevPageText.begin(), f.PrevPageText.begin() + 10), Numbered("L", 1, 10));
}

TEST(RunLoop, StopRulesAroundAFullPage)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<int> cursorAfterEachClick;
    } cases[] = {
        // The ".w" after the tenth line makes the only wait.
        {"ten then .w", Concat({{"t"}, Numbered("L", 1, 10), {".w", "x", ".w"}}), {12, 14}},
        // The page is full, then ".w" waits again on the same page.
        {"ten then blank then .w", Concat({{"t"}, Numbered("L", 1, 10), {"", ".w", ".w"}}), {11, 13}},
        // A label and an unknown command take no line of the page.
        {"label and unknown", Concat({{"t", "**here", "..."}, Numbered("L", 1, 10), {"x", ".w"}}), {13, 15}},
    };
    for (const auto& c : cases) {
        TestPlayer t;
        t.UseLines(c.lines);
        std::vector<int> got;
        // One Advance per expected cursor, so the list's length sets the number of clicks.
        for (size_t i = 0; i < c.cursorAfterEachClick.size(); ++i) {
            t.Player->Advance();
            got.push_back(t.Player->LineCursor);
        }
        EXPECT_EQ(got, c.cursorAfterEachClick) << c.name;
    }
}

TEST(RunLoop, EmptyLineTakesALineAndWaitKeepsThePage)
{
    TestPlayer t;
    // The empty line at index 2 fills a row of its own, so "b" lands on the third row.
    t.UseLines({"t", "a", "", "b", ".w", "c", ".w"});
    t.Player->Advance();
    EXPECT_EQ(t.Captions(), Page({"a", "", "b"}));
    t.Player->Advance();
    EXPECT_EQ(t.Captions(), Page({"a", "", "b", "c"}));
}

TEST(RunLoop, RereadShowsThePreviousPageInSilverUntilTheNextClick)
{
    TestPlayer t;
    t.UseLines(Concat({{"t"}, Numbered("A", 1, 10), Numbered("B", 1, 3), {".w", "C1", ".w"}}));
    auto& f = *t.Player;
    f.BookmarksOn = true;
    f.Advance();
    f.Advance();  // page B
    ASSERT_EQ(t.Captions(), Page({"B1", "B2", "B3"}));
    ASSERT_TRUE(f.View().MaeDocEnabled);

    f.ShowPrevPage();
    EXPECT_EQ(t.Captions(), Numbered("A", 1, 10));
    // Every row, blank ones included, must be silver (192, 192, 192) while the previous page is
    // shown.
    for (const auto& l : f.View().Lines) EXPECT_EQ(QColor::fromRgb(l.Color), QColor(192, 192, 192));
    EXPECT_TRUE(f.PrevShown);
    EXPECT_FALSE(f.View().MaeDocEnabled);
    EXPECT_FALSE(f.View().SaveEnabled);
    EXPECT_FALSE(f.View().LoadEnabled);

    // Kept so the check below can show that the next click only restores the page and reads no
    // line.
    const int cursor = f.LineCursor;
    f.Advance();  // restores, does not advance
    EXPECT_EQ(t.Captions(), Page({"B1", "B2", "B3"}));
    for (const auto& l : f.View().Lines) EXPECT_EQ(QColor::fromRgb(l.Color), QColor(Qt::white));
    EXPECT_EQ(f.LineCursor, cursor);
    EXPECT_FALSE(f.PrevShown);
    EXPECT_TRUE(f.View().MaeDocEnabled);
    EXPECT_TRUE(f.View().SaveEnabled);

    f.Advance();
    EXPECT_EQ(t.Captions(), Page({"B1", "B2", "B3", "C1"}));
}

TEST(RunLoop, PreviousPageIsThePageLastSeenAtAWait)
{
    // Lines added after the last wait and turned away without a wait of their
    // own never reach the previous page.
    TestPlayer t;
    // A1 waits alone; B2 to B10 fill rows two to ten, and the page is full, so it waits; C1 to C10
    // then fill a fresh page.
    t.UseLines(Concat({{"t", "A1", ".w"}, Numbered("B", 2, 10), Numbered("C", 1, 10), {".w"}}));
    auto& f = *t.Player;
    f.Advance();  // waits showing A1
    f.Advance();  // A1,B2..B10 full -> waits
    f.Advance();  // C page
    f.ShowPrevPage();
    EXPECT_EQ(t.Captions(), Concat({{"A1"}, Numbered("B", 2, 10)}));
}

TEST(RunLoop, ReadingPastTheEndRaisesTheListErrorAndKeepsTheState)
{
    TestPlayer t;
    t.UseLines({"t", "a", "b"});
    auto& f = *t.Player;
    // Only three lines and no ".w" or ".e", so reading goes past index 2 and throws once "a" and
    // "b" are shown.
    EXPECT_THROW(f.Advance(), EListError);
    EXPECT_EQ(t.Captions(), Page({"a", "b"}));
    // The cursor is left at 3, the line count, not moved further by the failed read.
    EXPECT_EQ(f.LineCursor, 3);

    // Through the error display: a message, and the program goes on.
    f.Guarded([&] { f.Advance(); });
    ASSERT_EQ(t.Dialogs.Messages.size(), 1u);
    EXPECT_NE(t.Dialogs.Messages[0].find("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています"), std::string::npos);
}

TEST(RunLoop, AnOutOfRangePagePositionTurnsThePageInsteadOfWritingOutside)
{
    // 10 is one past the last row of a page, and -3 is below the first; each must start a fresh
    // page that shows "x" on its first row.
    for (int bad : {10, 11, 1000, -3}) {
        TestPlayer t;
        t.UseLines({"t", "x", ".w"});
        t.Player->TextLineIndex = bad;
        t.Player->Advance();
        EXPECT_EQ(t.Captions(), Page({"x"})) << bad;
    }
}

TEST(InputGate, AnswersAreDroppedWhileLocked)
{
    TestPlayer t;
    // The label "**x" at index 1 is followed by "a", so choosing answer A, which is bound to "x",
    // shows "a".
    t.UseLines({"t", "**x", "a", ".w"});
    auto& f = *t.Player;
    f.AnswerLabelA = "x";
    f.ShowAnswers();
    f.LockInput();
    // While locked, both the answer call and the key press are dropped, so the answers stay
    // visible and no click is pending.
    f.Answer(1);
    f.PressKey('1');
    EXPECT_FALSE(f.CanAdvance);
    EXPECT_TRUE(f.View().Answers[0].Visible);
    f.UnlockInput();
    f.PressKey('1');
    EXPECT_TRUE(f.CanAdvance);
    EXPECT_EQ(t.Captions(), Page({"a"}));
}
