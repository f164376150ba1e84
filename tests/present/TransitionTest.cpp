/*
 * Runs fades and pans with a sleeper hook that, at every wait, samples the tint level of Gamen and
 * BufPic, the Coded coordinate at the screen's corner, the input lock and whether text is hidden.
 * A fade tints Gamen one level per 220 ms wait up to 5, then brings the new picture in down to the
 * fade level. A pan moves its window 5 pixels per 100 ms wait toward the picture's start. Both end
 * with a 500 ms wait, and each test checks the recorded waits, the samples and the state left
 * afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "present/PictureHelpers.h"

namespace {

// The level 1 mask colour; a pan's final picture is the picture ANDed with it.
const QRgb kLevel1 = qRgb(254, 252, 252);

// What the reader could see at one wait.
struct Wait {
    int ms;
    int screenLevel;  // TintLevel of Gamen
    int bufLevel;     // TintLevel of BufPic
    int offset;       // CodedAt of Gamen's top-left pixel
    bool locked;
    bool textHidden;
};

std::vector<int> Repeat(int value, int times) { return std::vector<int>(static_cast<size_t>(times), value); }
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Transition, FadeStepsTheirLevelsWaitsAndLocks)
{
    struct Case {
        const char* colour;
        int fadeLevel;
        std::vector<int> screen;  // Gamen's level at each wait
        std::vector<int> buf;     // BufPic's level at each fade-in wait and the last
        int finalLevel;
    };
    // Fade levels outside 1 to 5 act as the nearest level, 9 as 5 and 0 as 1, with the same waits
    // as those levels.
    const Case cases[] = {
        {"black", 3, {0, 1, 2, 3, 4, 5, 5, 4, 3}, {5, 4, 3, 3}, 3},
        {"black", 1, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 1}, 1},
        {"white", 1, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 1}, 1},
        {"white", 5, {0, 1, 2, 3, 4, 5, 5}, {5, 5}, 5},
        {"black", 9, {0, 1, 2, 3, 4, 5, 5}, {5, 5}, 5},   // a hand-edited level: the nearest mask
        {"black", 0, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.fadeLevel);
        const bool white = std::string(c.colour) == "white";
        const QRgb ground = white ? kBlack : kWhite;
        PictureWindow w;
        w.F().Screen.Gamen = Filled(1279, 959, ground);  // the old screen
        // The new background leaves 40 blank rows at the top.
        w.F().Screen.BackPicName = WriteBmp(w, "new.bmp", Filled(640, 400, ground));
        w.F().Screen.FadeColor = c.colour;
        w.F().Screen.FadeLevel = c.fadeLevel;
        w.F().Screen.TransitionMode = "fade";
        w.F().Screen.BackChanged = true;
        std::vector<Wait> waits;
        w.Sleeper.OnSleep = [&](int ms) {
            waits.push_back({ms, TintLevel(w.F().Screen.Gamen, white), TintLevel(w.F().Screen.BufPic, white), 0,
                             w.F().InputLocked, w.TextHidden()});
        };
        w.F().Screen.Compose();

        // For level 3, buf holds 4 samples, so 3 fade-in waits follow the 5 of the fade out: 8
        // waits of 220 ms and then the 500 ms one, 9 samples in all.
        const int fadeIn = static_cast<int>(c.buf.size()) - 1;
        EXPECT_EQ(w.Sleeper.Sleeps, Join(Repeat(220, 5 + fadeIn), {500}));
        std::vector<int> screen, buf;
        for (size_t i = 0; i < waits.size(); ++i) {
            screen.push_back(waits[i].screenLevel);
            if (i >= 5) buf.push_back(waits[i].bufLevel);
            EXPECT_TRUE(waits[i].locked) << i;
            EXPECT_TRUE(waits[i].textHidden) << i;
        }
        EXPECT_EQ(screen, c.screen);
        EXPECT_EQ(buf, c.buf);
        EXPECT_EQ(TintLevel(w.Screen(), white), c.finalLevel);
        EXPECT_EQ(w.F().Screen.TmpPic, w.F().Screen.BufPic);
        // The new picture is on screen: its blank top rows.
        if (!white && c.finalLevel < 5) {
            EXPECT_EQ(w.Screen().pixel(100, 10), kBlank);
        }
        EXPECT_FALSE(w.TextHidden());
        EXPECT_FALSE(w.F().Screen.BackChanged);
    }
}

TEST(Transition, OnlyTheFirstCompositionAfterABackgroundChangeFades)
{
    PictureWindow w;
    w.F().Screen.TransitionMode = "fade";
    w.F().Screen.BackChanged = true;
    // This composition clears BackChanged, as the fade test checks, so the second composition
    // finds no background change.
    w.F().Screen.Compose();
    EXPECT_EQ(w.Sleeper.Sleeps.size(), 11u);
    w.Sleeper.Sleeps.clear();
    w.F().Screen.Compose();
    EXPECT_TRUE(w.Sleeper.Sleeps.empty());
}

TEST(Transition, PanStepsTheirOffsetsWaitsAndLocks)
{
    struct Case {
        const char* name;
        bool vertical;
        int w, h;
        int steps, first, last;  // offsets of the first and last pan step
    };
    // The first offset is how far the picture reaches past the window: 480 for both the 960- and
    // 2000-high pictures, and 360 for 1000 wide. Each step comes 5 nearer, so 480 gives 96 steps
    // from 480 to 5. A travel under 5, such as 2 or 1, takes one step at that offset. No travel
    // takes no step, and a picture shorter than the window along the pan takes one step at 1.
    const Case cases[] = {
        {"640x960", true, 640, 960, 96, 480, 5},
        {"640x2000", true, 640, 2000, 96, 480, 5},
        {"640x700", true, 640, 700, 44, 220, 5},
        {"640x482", true, 640, 482, 1, 2, 2},
        {"640x480", true, 640, 480, 0, 0, 0},
        {"640x300", true, 640, 300, 1, 1, 1},
        {"1000x480", false, 1000, 480, 72, 360, 5},
        {"1280x480", false, 1280, 480, 128, 640, 5},
        {"600x480", false, 600, 480, 1, 1, 1},
        {"641x300", false, 641, 300, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWindow w;
        // Vertical pictures are coded by row, so the sampled pixel gives the row offset;
        // horizontal pictures give the column.
        const QImage back = Coded(c.w, c.h, c.vertical);
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", back);
        std::vector<Wait> waits;
        w.Sleeper.OnSleep = [&](int ms) {
            waits.push_back({ms, 0, 0, CodedAt(w.F().Screen.Gamen.pixel(0, c.vertical ? 0 : 90)), w.F().InputLocked,
                             w.TextHidden()});
        };
        if (c.vertical) w.F().Screen.PanVertical();
        else w.F().Screen.PanHorizontal();

        EXPECT_EQ(w.Sleeper.Sleeps, Join(Repeat(100, c.steps), {500}));
        ASSERT_EQ(waits.size(), static_cast<size_t>(c.steps) + 1);
        for (int i = 0; i < c.steps; ++i) {
            // A 300-high picture starts at row 90 when it pans sideways.
            EXPECT_EQ(waits[static_cast<size_t>(i)].offset, c.first - 5 * i) << i;
            EXPECT_TRUE(waits[static_cast<size_t>(i)].locked) << i;
            EXPECT_TRUE(waits[static_cast<size_t>(i)].textHidden) << i;
        }
        if (c.steps > 0) {
            EXPECT_EQ(waits[static_cast<size_t>(c.steps) - 1].offset, c.last);
        }
        // Input stays locked after a pan that took steps and is never locked by a pan that took
        // none.
        EXPECT_EQ(w.F().InputLocked, c.steps > 0);
        // The final picture is the picture's start, tinted with level 1.
        const QPoint at = c.vertical ? QPoint(0, 0) : QPoint(0, c.h < 480 ? (480 - c.h) / 2 : 0);
        EXPECT_EQ(w.Screen().pixel(at), back.pixel(0, 0) & kLevel1);
        EXPECT_EQ(w.F().Screen.Gamen, w.F().Screen.RollPic);
        EXPECT_FALSE(w.TextHidden());
        EXPECT_FALSE(w.F().Screen.BackChanged);
    }
}

TEST(Transition, PanOverNothingTravels479)
{
    PictureWindow w;
    w.F().Screen.BackPicName = "nothing";
    // A name with no file behind it is panned over a travel of 479, which gives (479 - 4) / 5 + 1
    // = 96 steps.
    w.F().Screen.PanVertical();
    EXPECT_EQ(w.Sleeper.Sleeps, Join(Repeat(100, 96), {500}));  // 479, 474, ..., 4
}

// The first window of a picture 1280 wide or 960 high reaches one column or
// row past the work picture; there the screen shows the blank colour.
TEST(Transition, WindowPastTheWorkPictureShowsBlank)
{
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        PictureWindow w;
        const QImage back = Filled(vertical ? 640 : 1280, vertical ? 960 : 480, kWhite);
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", back);
        QImage first;
        // Only the first wait's window is kept. For a 960-high picture it starts at row 480 and
        // covers rows 480 to 959, while the 1279 x 959 work picture ends at row 958. A 1280-wide
        // picture likewise reaches column 1279.
        w.Sleeper.OnSleep = [&](int) {
            if (first.isNull()) first = w.F().Screen.Gamen.copy(0, 0, 640, 480);
        };
        if (vertical) w.F().Screen.PanVertical();
        else w.F().Screen.PanHorizontal();
        for (int i = 0; i < 480; ++i) {
            const QPoint last = vertical ? QPoint(i, 479) : QPoint(639, i);
            const QPoint before = vertical ? QPoint(i, 478) : QPoint(638, i);
            if (i < 640) {
                ASSERT_EQ(first.pixel(last), kBlank) << i;
            }
            ASSERT_EQ(first.pixel(before), kWhite) << i;
        }
    }
}

TEST(Transition, PanWithFadeRunsUntintedAndSnapsToTheLevel)
{
    PictureWindow w;
    w.F().Screen.Gamen = Filled(1279, 959, kWhite);
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 960, kWhite));
    w.F().Screen.SubPicName = WriteBmp(w, "sub.bmp", Filled(100, 100, qRgb(0, 0, 200)));
    w.F().Screen.TransitionMode = "fade";
    w.F().Screen.BackChanged = true;
    w.F().Screen.FadeLevel = 4;
    std::vector<int> screen, buf;
    std::vector<QRgb> subArea;
    w.Sleeper.OnSleep = [&](int) {
        screen.push_back(TintLevel(w.F().Screen.Gamen, false));
        buf.push_back(TintLevel(w.F().Screen.BufPic, false));
        subArea.push_back(w.F().Screen.Gamen.pixel(430, 290));
    };
    w.F().Screen.PanVertical();
    // Ten fade steps of 220 ms come before the pan's 96 steps, and Gamen stays untinted through
    // the whole pan and its closing wait.
    EXPECT_EQ(w.Sleeper.Sleeps, Join(Join(Repeat(220, 10), Repeat(100, 96)), {500}));
    EXPECT_EQ(screen, Join(Join({0, 1, 2, 3, 4, 5, 5, 4, 3, 2}, Repeat(0, 96)), {0}));
    // BufPic fades in all the way to level 1 even though the fade level is 4; the screen takes
    // level 4 only once the pan is over.
    EXPECT_EQ(std::vector<int>(buf.begin() + 5, buf.begin() + 10), (std::vector<int>{5, 4, 3, 2, 1}));
    // The sub picture comes only with the final picture.
    for (size_t i = 10; i < subArea.size(); ++i) EXPECT_EQ(subArea[i], kWhite) << i;
    EXPECT_EQ(TintLevel(w.Screen(), false), 4);
    EXPECT_EQ(w.Screen().pixel(430, 290), qRgb(0, 0, 200));
    // (423, 283) lies in the blank frame drawn around the sub picture.
    EXPECT_EQ(w.Screen().pixel(423, 283), kBlank);
}

TEST(Transition, PanWithoutTravelOrFadeLocksNothing)
{
    PictureWindow w;
    w.F().Screen.TransitionMode = "fade";
    w.F().Screen.BackChanged = false;
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
    // BackChanged is false, so there is no fade, and a 640 x 480 picture has no travel; only the
    // closing 500 ms wait remains.
    w.F().Screen.PanVertical();
    EXPECT_EQ(w.Sleeper.Sleeps, std::vector<int>{500});
    EXPECT_FALSE(w.F().InputLocked);
}
