/*
 * Tests TSprite, which draws one frame of a horizontal strip picture into the QImage named by
 * Destination, leaving out pixels of its colour key while Transparent is set. Each test hands the
 * sprite a picture with SetPicture, sets its count, index, key or centring, points Destination at
 * a picture filled with the ground colour, draws, and then checks what Drawn finds. A frame's
 * width is the strip's width divided by the count, rounded down. The sprite draws from what it
 * took at SetPicture and rebuilt at Refresh, not from the caller's picture as it stands later.
 */
#include <gtest/gtest.h>

#include "widgets/SpriteStrip.h"

namespace {

// Pure red as the key, so that colours one step away in each channel show whether the key must
// match exactly.
const QRgb kKey = qRgb(255, 0, 0);
// No strip pixel has this colour, because Strip's green is always 100 or more, so every changed
// pixel is found.
const QRgb kGround = qRgb(10, 20, 30);

QImage Filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A strip whose pixel colours tell their place.
QImage Strip(int w, int h)
{
    // Red gives the column and green gives 100 plus the row, so a drawn pixel shows where in the
    // strip it came from.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, 100 + y, 7));
    return img;
}

// The left and right columns and top and bottom rows whose pixels differ
// from the ground.
QRect Drawn(const QImage& img)
{
    // A bounding rectangle only: holes inside it go unseen, and it stays empty when nothing was
    // drawn.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kGround) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(Sprite, ConstructionValues)
{
    TSprite s;
    EXPECT_EQ(s.Destination, nullptr);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Index(), 0);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    EXPECT_EQ(s.X, 0);
    EXPECT_EQ(s.Y, 0);
    EXPECT_TRUE(s.Transparent);
    EXPECT_FALSE(s.Centering);
    EXPECT_EQ(s.ColorKey() & 0xFFFFFF, 0u);
    EXPECT_FALSE(s.HasPicture());
}

TEST(Sprite, CountAndIndexStayInRange)
{
    const QImage strip = Strip(100, 10);
    struct Case {
        int count, index, wantCount, wantIndex, wantWidth;
    };
    // A count of zero or less becomes 1. An index is clamped into 0 to count minus 1, so 7 becomes
    // 2. With a count of 3 the width is 100 / 3 = 33.
    const Case cases[] = {
        {0, 0, 1, 0, 100}, {-3, 0, 1, 0, 100}, {3, 7, 3, 2, 33}, {3, -1, 3, 0, 33}, {3, 1, 3, 1, 33}, {100, 99, 100, 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.index);
        TSprite s;
        s.SetPicture(&strip);
        s.SetCount(c.count);
        s.SetIndex(c.index);
        EXPECT_EQ(s.Count(), c.wantCount);
        EXPECT_EQ(s.Index(), c.wantIndex);
        EXPECT_EQ(s.Width(), c.wantWidth);
        EXPECT_EQ(s.Height(), 10);
    }
}

TEST(Sprite, EachFrameDrawsItsColumnsAndTheLastColumnNever)
{
    const QImage strip = Strip(100, 10);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        QImage dest = Filled(200, 20, kGround);
        TSprite s;
        s.SetPicture(&strip);
        s.SetCount(3);
        s.Destination = &dest;
        s.DrawAt(50, 5, index);
        // Three frames of 33 columns cover columns 0 to 98, so the strip's column 99 is never
        // drawn.
        EXPECT_EQ(Drawn(dest), QRect(50, 5, 33, 10));
        EXPECT_EQ(dest.pixel(50, 5), strip.pixel(33 * index, 0));
        // The frame's last pixel, column 33 * index + 32 and row 9, lands at 50 + 32 = 82 and 5 +
        // 9 = 14.
        EXPECT_EQ(dest.pixel(82, 14), strip.pixel(33 * index + 32, 9));
    }
}

TEST(Sprite, KeyColourIsLeftOutWhereverItIsAndNeighboursAreDrawn)
{
    QImage pic = Filled(7, 3, qRgb(0, 200, 0));
    pic.setPixel(0, 2, kKey);                  // the corner
    pic.setPixel(3, 1, kKey);                  // the middle
    pic.setPixel(1, 1, qRgb(254, 0, 0));       // one step away in red
    pic.setPixel(2, 1, qRgb(255, 1, 0));       // in green
    pic.setPixel(4, 1, qRgb(255, 0, 1));       // in blue
    QImage dest = Filled(10, 10, kGround);
    TSprite s;
    s.SetColorKey(kKey);
    s.SetPicture(&pic);
    s.Destination = &dest;
    s.DrawAt(1, 1, 0);
    // Drawn at (1, 1), the picture's (0, 2) lands at (1, 3) and its (3, 1) at (4, 2).
    EXPECT_EQ(dest.pixel(1, 3), kGround);
    EXPECT_EQ(dest.pixel(4, 2), kGround);
    EXPECT_EQ(dest.pixel(2, 2), qRgb(254, 0, 0));
    EXPECT_EQ(dest.pixel(3, 2), qRgb(255, 1, 0));
    EXPECT_EQ(dest.pixel(5, 2), qRgb(255, 0, 1));
    EXPECT_EQ(dest.pixel(1, 1), qRgb(0, 200, 0));
    // The masks as they are built.
    EXPECT_EQ(s.Mask().pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(s.Mask().pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(s.CutOut().pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(s.CutOut().pixel(1, 1), qRgb(254, 0, 0));
}

TEST(Sprite, OpaqueSpriteDrawsTheKeyColour)
{
    QImage pic = Filled(4, 4, kKey);
    QImage dest = Filled(10, 10, kGround);
    TSprite s;
    s.SetColorKey(kKey);
    s.SetPicture(&pic);
    // With Transparent off, the key colour is drawn like any other.
    s.Transparent = false;
    s.Destination = &dest;
    s.Draw();
    EXPECT_EQ(dest.pixel(0, 0), kKey);
    EXPECT_EQ(dest.pixel(3, 3), kKey);
    EXPECT_EQ(dest.pixel(4, 4), kGround);
}

TEST(Sprite, CentringPlacesTheFrameCentreAtXY)
{
    const QImage pic = Filled(41, 21, qRgb(1, 1, 1));
    QImage dest = Filled(200, 200, kGround);
    TSprite s;
    s.SetPicture(&pic);
    s.Centering = true;
    s.Destination = &dest;
    s.DrawAt(100, 100, 0);
    // 41 by 21 centred at 100: left 100 - 20 = 80, top 100 - 10 = 90, right 80 + 40 = 120, bottom
    // 90 + 20 = 110.
    EXPECT_EQ(Drawn(dest), QRect(QPoint(80, 90), QPoint(120, 110)));
}

TEST(Sprite, FrameIsCutAtTheDestinationEdges)
{
    const QImage strip = Strip(30, 20);
    struct Case {
        int x, y;
        QRect drawn;
    };
    // At (-10, -5) the 30 by 20 frame keeps 20 by 15 columns and rows. At (35, 45) it keeps 5 by
    // 5. Wholly outside, nothing is drawn.
    const Case cases[] = {
        {-10, -5, QRect(0, 0, 20, 15)},
        {35, 45, QRect(35, 45, 5, 5)},
        {-40, 0, QRect()},
        {40, 50, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        QImage dest = Filled(40, 50, kGround);
        TSprite s;
        s.SetPicture(&strip);
        s.Destination = &dest;
        s.DrawAt(c.x, c.y, 0);
        EXPECT_EQ(Drawn(dest), c.drawn);
        if (!c.drawn.isEmpty()) {
            EXPECT_EQ(dest.pixel(c.drawn.topLeft()), strip.pixel(c.drawn.x() - c.x, c.drawn.y() - c.y));
        }
    }
}

TEST(Sprite, ChangingTheKeyChangesWhatIsLeftOut)
{
    QImage pic = Filled(2, 1, kKey);
    pic.setPixel(1, 0, qRgb(0, 0, 255));
    TSprite s;
    s.SetColorKey(kKey);
    s.SetPicture(&pic);
    // Setting a new key after the picture is set rebuilds what is left out: now blue is dropped
    // and red is drawn.
    s.SetColorKey(qRgb(0, 0, 255));
    QImage dest = Filled(2, 1, kGround);
    s.Destination = &dest;
    s.Draw();
    EXPECT_EQ(dest.pixel(0, 0), kKey);
    EXPECT_EQ(dest.pixel(1, 0), kGround);
}

TEST(Sprite, WithoutPictureNothingIsDrawn)
{
    const QImage strip = Strip(40, 10);
    TSprite s;
    s.SetPicture(&strip);
    s.SetPicture(nullptr);
    EXPECT_FALSE(s.HasPicture());
    EXPECT_EQ(s.Width(), 40);  // keeps its last frame size
    s.SetCount(4);
    s.SetColorKey(kKey);
    s.Refresh();
    // Still 40 after SetCount(4): with no picture, the frame size is not worked out again.
    EXPECT_EQ(s.Width(), 40);
    EXPECT_EQ(s.ColorKey(), kKey);
    QImage dest = Filled(50, 50, kGround);
    s.Destination = &dest;
    s.Draw();
    EXPECT_EQ(Drawn(dest), QRect());
}

TEST(Sprite, IndexLeftBeyondASmallerCountDrawsNothing)
{
    const QImage strip = Strip(90, 10);
    TSprite s;
    s.SetPicture(&strip);
    s.SetCount(3);
    s.SetIndex(2);
    // Lowering the count leaves the index at 2, and frame 2 of 45 columns starts at column 90,
    // past the strip's end.
    s.SetCount(2);
    EXPECT_EQ(s.Index(), 2);
    QImage dest = Filled(100, 20, kGround);
    s.Destination = &dest;
    s.Draw();
    EXPECT_EQ(Drawn(dest), QRect());
}

TEST(Sprite, DrawsOnAPictureOfAnotherFormat)
{
    QImage dest(8, 8, QImage::Format_RGB888);
    dest.fill(kGround);
    const QImage pic = Filled(2, 2, qRgb(9, 9, 9));
    TSprite s;
    s.SetPicture(&pic);
    s.Destination = &dest;
    s.DrawAt(3, 3, 0);
    EXPECT_EQ(dest.pixel(3, 3), qRgb(9, 9, 9));
    EXPECT_EQ(dest.pixel(5, 5), kGround);
}

TEST(Sprite, RefreshRebuildsFromThePictureHeld)
{
    QImage pic = Filled(4, 1, qRgb(5, 5, 5));
    pic.setPixel(0, 0, kKey);
    TSprite s;
    // The default key is black, and the picture has no black pixel.
    s.SetPicture(&pic);  // key black: nothing transparent
    pic.fill(kKey);      // the caller's picture is not the sprite's
    s.SetColorKey(kKey);
    s.Refresh();
    QImage dest = Filled(4, 1, kGround);
    s.Destination = &dest;
    s.Draw();
    EXPECT_EQ(dest.pixel(0, 0), kGround);
    EXPECT_EQ(dest.pixel(1, 0), qRgb(5, 5, 5));
}
