/*
 * Checks the tint masks and the rectangle copy that combines them with pictures. The mask pictures
 * from MakeMaskPicture are the reference: CombineWithMask must match CopyRect with the mask
 * picture pixel for pixel, and ApplyMask, which tints toward the player's fade colour, is read
 * back through TintLevel. CopyRect clips at both pictures, reads any source format as opaque
 * colours, and copies, ANDs or ORs each channel. The blank helpers are tied to the fifth mask,
 * whose blank colour is also what an empty work picture shows.
 */
#include <gtest/gtest.h>

#include "present/Masks.h"
#include "present/PictureHelpers.h"

// Levels 1 to 4 are 640 x 480 pictures tiled with a 2 x 2 block. Level 5 is a 1279 x 959 blank
// picture with one white 2 x 2 spot at columns 1 to 2 and rows 956 to 957. Levels 0 and 6 give a
// null picture.
TEST(PictureMasks, PatternsAsTheTableGivesThem)
{
    const QRgb W = kWhite, K = kBlack;
    // Pixels (10,10) (11,10) (10,11) (11,11), then the bottom-left (0,479).
    struct Case {
        int level;
        std::array<QRgb, 4> block;
        QRgb bottomLeft;
    };
    const Case cases[] = {
        {1, {qRgb(254, 252, 252), qRgb(254, 252, 252), qRgb(254, 252, 252), qRgb(254, 252, 252)}, qRgb(254, 252, 252)},
        {2, {W, W, K, W}, W},
        {3, {W, K, K, W}, W},
        {4, {W, K, K, K}, W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const QImage m = MakeMaskPicture(c.level);
        ASSERT_EQ(m.size(), QSize(640, 480));
        // The block repeats over the whole picture, but for the bottom-left pixel.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // For levels 2 to 4 the tile would put black at (0, 479), which is block entry 2,
                // while the cases want white there; that pixel is checked on its own below.
                if (x == 0 && y == 479) continue;
                // Entry (x % 2) + 2 * (y % 2): (10, 10) takes entry 0, (11, 10) entry 1, (10, 11)
                // entry 2 and (11, 11) entry 3.
                ASSERT_EQ(m.pixel(x, y), c.block[static_cast<size_t>((x % 2) + 2 * (y % 2))]) << x << "," << y;
            }
        EXPECT_EQ(m.pixel(0, 479), c.bottomLeft);
    }
    const QImage m5 = MakeMaskPicture(5);
    ASSERT_EQ(m5.size(), QSize(1279, 959));
    // Every white pixel must lie in the spot, and a count of four means the spot is filled.
    int white = 0;
    for (int y = 0; y < 959; ++y)
        for (int x = 0; x < 1279; ++x) {
            const QRgb c = m5.pixel(x, y);
            if (c == W) {
                ++white;
                EXPECT_TRUE(x >= 1 && x <= 2 && y >= 956 && y <= 957) << x << "," << y;
            } else {
                ASSERT_EQ(c, kBlank) << x << "," << y;
            }
        }
    EXPECT_EQ(white, 4);
    EXPECT_TRUE(MakeMaskPicture(0).isNull());
    EXPECT_TRUE(MakeMaskPicture(6).isNull());
}

TEST(PictureMasks, EachLevelTintsTowardBlackAndWhite)
{
    PictureWindow w;
    // FadeColor black tints a white ground and white tints a black one, the pairings TintLevel
    // reads. The 700 x 500 target has a column 640 and a row 480, so any tint past the 640 x 480
    // area would show.
    for (const bool white : {false, true}) {
        for (int level = 1; level <= 5; ++level) {
            SCOPED_TRACE(testing::Message() << (white ? "white " : "black ") << level);
            w.F().Screen.FadeColor = white ? "white" : "black";
            QImage target = Filled(700, 500, white ? kBlack : kWhite);
            w.F().Screen.ApplyMask(level, target);
            EXPECT_EQ(TintLevel(target, white), level);
            // Only the 640 x 480 area changes.
            EXPECT_EQ(target.pixel(640, 100), white ? kBlack : kWhite);
            EXPECT_EQ(target.pixel(100, 480), white ? kBlack : kWhite);
        }
    }
}

TEST(PictureMasks, LevelOneAndFiveOnAColour)
{
    PictureWindow w;
    struct Case {
        const char* colour;
        int level;
        QRgb expected;
    };
    const Case cases[] = {
        {"black", 1, qRgb(100, 148, 200)},  // AND (254, 252, 252)
        {"black", 5, qRgb(0, 4, 0)},        // AND (2, 4, 4)
        {"white", 1, qRgb(103, 151, 207)},  // OR (2, 4, 4)
        {"white", 5, qRgb(255, 255, 255)},  // OR (254, 252, 252)
        {"grey", 3, qRgb(101, 151, 203)},   // no such colour: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.level);
        w.F().Screen.FadeColor = c.colour;
        QImage target = Filled(640, 480, qRgb(101, 151, 203));
        w.F().Screen.ApplyMask(c.level, target);
        EXPECT_EQ(target.pixel(320, 240), c.expected);
    }
}

TEST(PictureMasks, LevelOutsideTheMasksTintsAsTheNearest)
{
    PictureWindow w;
    w.F().Screen.FadeColor = "black";
    // MakeMaskPicture gives no picture for 0 or 6, but ApplyMask treats -7 and 0 as level 1, and 6
    // and 1000 as level 5.
    for (const int level : {-7, 0, 6, 1000}) {
        SCOPED_TRACE(level);
        QImage target = Filled(640, 480, kWhite);
        w.F().Screen.ApplyMask(level, target);
        EXPECT_EQ(TintLevel(target, false), level < 1 ? 1 : 5);
    }
}

TEST(PictureRaster, CopyCutsAtBothPicturesAndKeepsTheRest)
{
    const QImage source = Coded(10, 10);
    struct Case {
        QPoint dest;
        QRect src;
        QRect changed;  // in the target
    };
    // With dest (2, 3), the 10 x 10 source fills 10 columns and 5 rows of the 12 x 8 target. Src
    // (-3, -2) keeps only its 2 x 3 part inside the source, which lands at (3, 2). Dest -4 drops
    // the first 4 source columns. Src (8, 8) has only 2 x 2 inside the source. Dest x 20 lies past
    // the target.
    const Case cases[] = {
        {{2, 3}, QRect(0, 0, 10, 10), QRect(2, 3, 10, 5)},   // cut at the target
        {{0, 0}, QRect(-3, -2, 5, 5), QRect(3, 2, 2, 3)},    // before the source
        {{-4, 0}, QRect(0, 0, 6, 2), QRect(0, 0, 2, 2)},     // before the target
        {{0, 0}, QRect(8, 8, 6, 6), QRect(0, 0, 2, 2)},      // past the source
        {{20, 0}, QRect(0, 0, 6, 6), QRect()},               // outside the target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dest.x() << "," << c.dest.y());
        QImage target = Filled(12, 8, kBlank);
        CopyRect(target, c.dest, source, c.src, RasterOp::Copy);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                // A changed pixel reads the source at the same offset from the source corner as
                // from the destination: for dest (2, 3), target (5, 4) reads source (3, 1).
                const QRgb want = c.changed.contains(x, y) ? source.pixel(x - c.dest.x() + c.src.x(), y - c.dest.y() + c.src.y())
                                                           : kBlank;
                ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(PictureRaster, SourcesOfOtherFormatsGiveTheirColours)
{
    const QImage coded = Coded(6, 4);
    QImage indexed(6, 4, QImage::Format_Indexed8);
    indexed.setColorCount(3);
    indexed.setColor(0, qRgb(1, 2, 3));
    indexed.setColor(1, qRgb(200, 100, 50));
    indexed.setColor(2, qRgb(9, 9, 9));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
    const QImage sources[] = {
        coded.convertToFormat(QImage::Format_RGB888),
        coded.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        coded.convertToFormat(QImage::Format_RGB16),
        indexed,
    };
    for (const QImage& source : sources) {
        SCOPED_TRACE(source.format());
        QImage target = Filled(6, 4, kBlank);
        // Dest (1, 1) with source corner (2, 1) moves each pixel one column left and keeps its
        // row, hence source (x + 1, y) below; target pixels are expected opaque.
        CopyRect(target, {1, 1}, source, QRect(2, 1, 4, 3), RasterOp::Copy);
        EXPECT_EQ(target.format(), QImage::Format_RGB32);
        EXPECT_EQ(target.pixel(0, 0), kBlank);
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 5; ++x) EXPECT_EQ(target.pixel(x, y), source.pixel(x + 1, y) | 0xFF000000u);
    }
}

TEST(PictureRaster, AndAndOrCombineEachChannel)
{
    QImage target = Filled(2, 1, qRgb(0xF0, 0x0F, 0x55));
    const QImage source = Filled(2, 1, qRgb(0x3C, 0x3C, 0xFF));
    CopyRect(target, {0, 0}, source, QRect(0, 0, 1, 1), RasterOp::And);
    CopyRect(target, {1, 0}, source, QRect(0, 0, 1, 1), RasterOp::Or);
    // 0xF0 & 0x3C = 0x30, 0x0F & 0x3C = 0x0C and 0x55 & 0xFF = 0x55; with OR the results are 0xFC,
    // 0x3F and 0xFF.
    EXPECT_EQ(target.pixel(0, 0), qRgb(0x30, 0x0C, 0x55));
    EXPECT_EQ(target.pixel(1, 0), qRgb(0xFC, 0x3F, 0xFF));
}

TEST(PictureRaster, CopyOntoItselfReadsTheOriginal)
{
    QImage img = Coded(10, 1);
    const QImage before = img.copy();
    // Source and destination overlap, shifted one column right. A copy that read as it wrote from
    // the left would smear pixel 0 along the row, so each pixel must hold its original left
    // neighbour.
    CopyRect(img, {1, 0}, img, QRect(0, 0, 9, 1), RasterOp::Copy);
    for (int x = 1; x < 10; ++x) EXPECT_EQ(img.pixel(x, 0), before.pixel(x - 1, 0));
}

// A tint works the masks' pixels out instead of reading the mask pictures:
// every pixel must come out as combining with the picture would, on a
// target larger and smaller than 640 x 480 and on one of another format.
TEST(PictureMasks, WorkedOutMaskCombinesAsThePicture)
{
    const QImage targets[] = {
        Coded(700, 500),
        Coded(300, 200),
        Coded(640, 480).convertToFormat(QImage::Format_RGB888),
    };
    for (const QImage& start : targets)
        for (const RasterOp op : {RasterOp::And, RasterOp::Or, RasterOp::Copy})
            for (int level = 1; level <= 5; ++level) {
                SCOPED_TRACE(testing::Message() << start.width() << "x" << start.height() << " op "
                                                << static_cast<int>(op) << " level " << level);
                QImage want = start, got = start;
                CopyRect(want, {0, 0}, MakeMaskPicture(level), QRect(0, 0, 640, 480), op);
                CombineWithMask(got, level, op);
                ASSERT_EQ(got, want);
            }
    QImage untouched = Coded(20, 20);
    for (const int level : {0, 6}) {
        CombineWithMask(untouched, level, RasterOp::Copy);
        EXPECT_EQ(untouched, Coded(20, 20)) << level;
    }
}

TEST(PictureMasks, BlankAndFilledRectangleAsTheFifthMask)
{
    QImage blank(1279, 959, QImage::Format_RGB32);
    blank.fill(kWhite);
    FillBlank(blank);
    EXPECT_EQ(blank, MakeMaskPicture(5));
    // The blank screen is the part of it the window shows.
    EXPECT_EQ(MakeBlankScreen(), MakeMaskPicture(5).copy(0, 0, 640, 480));
    // The lightest tint leaves it as it is, towards black and towards white:
    // a composition of nothing at that level shows the blank screen itself.
    for (RasterOp op : {RasterOp::And, RasterOp::Or}) {
        QImage tinted = MakeBlankScreen();
        // Blank is (2, 4, 4). AND with level 1's (254, 252, 252) keeps it, since 2 & 254 = 2 and 4
        // & 252 = 4. The fifth mask's top-left 640 x 480 is all blank, so OR with it keeps the
        // blank too.
        CombineWithMask(tinted, op == RasterOp::And ? 1 : 5, op);
        EXPECT_EQ(tinted, MakeBlankScreen());
    }
    EXPECT_EQ(NewWorkPicture().size(), QSize(1279, 959));
    // The sub picture's frame, cut at the target as CopyRect cuts it.
    for (const QRect& r : {QRect(422, 282, 104, 104), QRect(-5, 470, 30, 30)}) {
        SCOPED_TRACE(testing::Message() << r.x() << "," << r.y());
        QImage want = Coded(640, 480), got = want;
        CopyRect(want, r.topLeft(), MakeMaskPicture(5), r, RasterOp::Copy);
        FillRect(got, r, kBlankColor);
        EXPECT_EQ(got, want);
    }
}
