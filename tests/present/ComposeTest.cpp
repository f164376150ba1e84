/*
 * Checks how Compose builds the screen from a background, up to four person slots and a framed sub
 * picture. Each test sets picture names and options on w.F().Screen, calls Compose, and compares
 * w.Screen() pixel by pixel with the expected layout. ExpectPlaced models the default level-1 tint
 * as a bitwise AND with kLevel1, so expected pixels are built from the source pictures. Other
 * tests cover fade and shade settings, other file formats, and errors. An error must throw the
 * named exception type with an exact message and leave the earlier screen and BackChanged as they
 * were.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Errors.h"
#include "present/PictureHelpers.h"
#include "widgets/JpegMaker.h"

namespace {

// Tint level 1 toward black, which every composition of the reset player applies.
const QRgb kLevel1 = qRgb(254, 252, 252);

// Every pixel of the screen: the picture where it was placed, the ground
// elsewhere, both tinted with level 1.
void ExpectPlaced(const QImage& screen, const QImage& picture, QPoint at, QRgb around = kBlank)
{
    // Clipping to the 640 x 480 screen lets a picture placed partly off screen, such as one at x =
    // -175, be checked only where it is visible. A null picture gives an empty rectangle, so every
    // pixel must be the ground.
    const QRect placed = QRect(at, picture.size()).intersected(QRect(0, 0, 640, 480));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Screen pixel (x, y) comes from picture pixel (x - at.x, y - at.y): with at = (-175,
            // 190), screen (0, 190) reads picture (175, 0). The AND turns white into (254, 252,
            // 252) and leaves even red values such as 10 or 40 unchanged.
            const QRgb want = (placed.contains(x, y) ? picture.pixel(x - at.x(), y - at.y()) : around) & kLevel1;
            ASSERT_EQ(screen.pixel(x, y), want) << x << "," << y;
        }
}

// A person picture: Coded, with the key colour at its bottom-left corner.
const QRgb kKey = qRgb(255, 0, 255);
// PersonPositions expects this corner pixel to show the ground, since Compose treats the colour at
// the bottom-left corner as transparent.
QImage Person(int w, int h)
{
    QImage img = Coded(w, h);
    img.setPixel(0, h - 1, kKey);
    return img;
}

// Passes only when call throws E with exactly this message. No throw records a failure, and an
// exception of another type is not caught here, so it ends the test.
template <class E>
void ExpectError(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), text);
    }
}

} // namespace

TEST(Compose, EmptyScreenIsUniformlyBlank)
{
    PictureWindow w;
    // Only the part the window shows: no work picture is made for nothing.
    EXPECT_EQ(w.F().Screen.TmpPic.size(), QSize(640, 480));
    // QImage() is null, so ExpectPlaced demands the tinted ground everywhere.
    ExpectPlaced(w.Screen(), QImage(), {0, 0});
    EXPECT_EQ(w.F().Screen.ScreenWidth, 640);
    EXPECT_EQ(w.F().Screen.ScreenHeight, 480);
}

TEST(Compose, BackgroundIsCentredOrCutAtTheTopLeft)
{
    struct Case {
        int w, h;
        QPoint at;
    };
    // Each axis is placed on its own: centred with integer halving when the picture fits, at 0
    // when it is larger. 320 x 240 gives (160, 120); 640 x 479 gives (0, 0), since (480 - 479) / 2
    // is 0; 1 x 1 gives (319, 239); 1400 x 100 gives x 0 and y (480 - 100) / 2 = 190.
    const Case cases[] = {
        {320, 240, {160, 120}}, {1000, 700, {0, 0}}, {640, 479, {0, 0}},
        {639, 480, {0, 0}},     {1, 1, {319, 239}},  {1400, 100, {0, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        PictureWindow w;
        const QImage back = Coded(c.w, c.h);
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", back);
        w.F().Screen.Compose();
        ExpectPlaced(w.Screen(), back, c.at);
    }
}

TEST(Compose, JpegBackgroundGoesThroughThePictureControl)
{
    PictureWindow w;
    // A one-colour 320 x 240 JPEG, which the centring rule puts at (160, 120).
    w.F().Screen.BackPicName = w.WriteFile("back.JPG", MakeJpeg(Filled(320, 240, qRgb(200, 40, 40))));
    w.F().Screen.Compose();
    // The JPEG ends up as an 8-bit indexed picture, so its colour is checked within 8 per channel
    // rather than exactly.
    EXPECT_EQ(w.F().Screen.BackPic.Picture.format(), QImage::Format_Indexed8);
    EXPECT_EQ(w.F().Screen.BackPic.FileName(), w.F().Screen.BackPicName);
    const QRgb inside = w.Screen().pixel(320, 240);
    EXPECT_NEAR(qRed(inside), 200, 8);
    EXPECT_NEAR(qGreen(inside), 40, 8);
    // Column 159 is just left of the picture's first column, 160.
    EXPECT_EQ(w.Screen().pixel(159, 240), kBlank);
}

TEST(Compose, PersonPositions)
{
    struct Case {
        const char* pos;
        int w, h;
        QPoint at;
    };
    // In these cases the centre is (640 - w) / 2, or 0 when the picture is wider than the screen;
    // "r" adds w / 4 and "l" subtracts it. A width of 400 gives 120, then 220 and 20; a width of
    // 700 gives 0 - 175 = -175. Vertically the picture is centred, or placed at 0 when it is
    // taller than 480.
    const Case cases[] = {
        {"r", 400, 300, {220, 90}}, {"l", 400, 300, {20, 90}}, {"c", 400, 300, {120, 90}},
        {"x", 400, 300, {120, 90}},  // any other value is the centre
        {"r", 401, 500, {219, 0}},   // 401 / 4 = 100, (640 - 401) / 2 = 119
        {"l", 700, 100, {-175, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " " << c.w << "x" << c.h);
        PictureWindow w;
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
        // Only slot 2 is filled; the other person slots stay empty.
        w.F().Screen.PersonPicName[2] = WriteBmp(w, "person.bmp", Person(c.w, c.h));
        w.F().Screen.PersonPos[2] = c.pos;
        w.F().Screen.Compose();
        QImage expected = Person(c.w, c.h);
        // The key-coloured corner leaves the background.
        expected.setPixel(0, c.h - 1, kWhite);
        ExpectPlaced(w.Screen(), expected, c.at, kWhite);
    }
}

TEST(Compose, KeyColourAnywhereIsTransparentAndItsNeighboursAreNot)
{
    PictureWindow w;
    QImage person = Filled(100, 100, qRgb(0, 200, 0));
    const QRgb red = qRgb(255, 0, 0);
    // The corner pixel is red here, so red rather than kKey becomes this picture's transparent
    // colour, both at the corner and at (50, 50).
    person.setPixel(0, 99, red);
    person.setPixel(50, 50, red);
    // Each neighbour differs from the key by one in a single channel, so it must be drawn as it
    // is.
    person.setPixel(51, 50, qRgb(254, 0, 0));
    person.setPixel(52, 50, qRgb(255, 1, 0));
    person.setPixel(53, 50, qRgb(255, 0, 1));
    w.F().Screen.FadeColor = "none";  // untinted, so that one step shows
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
    w.F().Screen.PersonPicName[1] = WriteBmp(w, "person.bmp", person);
    w.F().Screen.Compose();
    const QImage s = w.Screen();
    // A 100 x 100 picture centred on the screen: (640 - 100) / 2 and (480 - 100) / 2.
    const int x0 = 270, y0 = 190;
    EXPECT_EQ(s.pixel(x0, y0 + 99), kWhite);
    EXPECT_EQ(s.pixel(x0 + 50, y0 + 50), kWhite);
    EXPECT_EQ(s.pixel(x0 + 51, y0 + 50), qRgb(254, 0, 0));
    EXPECT_EQ(s.pixel(x0 + 52, y0 + 50), qRgb(255, 1, 0));
    EXPECT_EQ(s.pixel(x0 + 53, y0 + 50), qRgb(255, 0, 1));
    EXPECT_EQ(s.pixel(x0 + 49, y0 + 50), qRgb(0, 200, 0));
}

TEST(Compose, LaterSlotsCoverEarlierOnes)
{
    PictureWindow w;
    // The red values are even, so the level-1 AND leaves them unchanged and they can be compared
    // untinted.
    const QRgb colours[5] = {0, qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0)};
    for (int slot = 1; slot <= 4; ++slot) {
        // Slots 1 to 3 are 200 x 200 at (220, 140) and slot 4 is 100 x 100 at (270, 190), all
        // centred. Slot 3 is drawn over slots 1 and 2, and slot 4 over slot 3.
        const int size = slot == 4 ? 100 : 200;
        QImage p = Filled(size, size, colours[slot]);
        p.setPixel(0, size - 1, kKey);
        w.F().Screen.PersonPicName[slot] = WriteBmp(w, "p" + std::to_string(slot) + ".bmp", p);
        w.F().Screen.PersonPos[slot] = "c";
    }
    w.F().Screen.Compose();
    const QImage s = w.Screen();
    EXPECT_EQ(s.pixel(320, 240), colours[4]);
    EXPECT_EQ(s.pixel(269, 240), colours[3]);  // just left of slot 4, inside slot 3
    EXPECT_EQ(s.pixel(220, 140), colours[3]);
    // One pixel left of the 200 x 200 pictures: no slot covers it and no background was set.
    EXPECT_EQ(s.pixel(219, 140), kBlank);
}

TEST(Compose, SubPictureInItsFrameIsNeverTinted)
{
    struct Case {
        const char* colour;
        int level;
        QRgb around;  // the tinted white background
    };
    // The framed sub picture must stay exact in all three cases, while the white ground shows as
    // given by each colour and level.
    const Case cases[] = {
        {"black", 1, qRgb(254, 252, 252)},
        {"black", 5, kBlank},
        {"white", 4, kWhite},
    };
    const QImage sub = Coded(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << " " << c.level);
        PictureWindow w;
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
        w.F().Screen.SubPicName = WriteBmp(w, "sub.bmp", sub);
        w.F().Screen.FadeColor = c.colour;
        w.F().Screen.FadeLevel = c.level;
        w.F().Screen.Compose();
        const QImage s = w.Screen();
        // The sub picture sits at (424, 284), 100 x 100, inside a 2-pixel frame from (422, 282) to
        // (525, 385). Scanned pixels beyond the frame are skipped, since their value depends on
        // the case.
        for (int y = 280; y < 388; ++y)
            for (int x = 420; x < 528; ++x) {
                QRgb want = kBlank;  // the frame
                if (x >= 424 && x < 524 && y >= 284 && y < 384) want = sub.pixel(x - 424, y - 284);
                else if (x < 422 || x >= 526 || y < 282 || y >= 386) continue;  // tinted ground
                ASSERT_EQ(s.pixel(x, y), want) << x << "," << y;
            }
        // Only level 1 has a known ground next to the frame, checked just left of it and just
        // beyond its bottom-right corner.
        if (c.level == 1) {
            EXPECT_EQ(s.pixel(421, 300), c.around);
            EXPECT_EQ(s.pixel(526, 386), c.around);
        }
    }
}

TEST(Compose, SubPictureOtherThan100x100)
{
    struct Case {
        int w, h;
    };
    // A smaller picture leaves the rest of the 100 x 100 box in the frame colour, and a larger one
    // is cut to the box; 1 x 100 shows only column 424.
    for (const Case c : {Case{30, 20}, Case{150, 150}, Case{1, 100}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        PictureWindow w;
        const QImage sub = Coded(c.w, c.h);
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
        w.F().Screen.SubPicName = WriteBmp(w, "sub.bmp", sub);
        w.F().Screen.Compose();
        const QImage s = w.Screen();
        for (int y = 282; y < 386; ++y)
            for (int x = 422; x < 526; ++x) {
                const bool inPicture = x >= 424 && x < 424 + std::min(c.w, 100) && y >= 284 && y < 284 + std::min(c.h, 100);
                ASSERT_EQ(s.pixel(x, y), inPicture ? sub.pixel(x - 424, y - 284) : kBlank) << x << "," << y;
            }
        // Just right of the frame the ground is tinted white, so the frame keeps its place
        // whatever the picture's size.
        EXPECT_EQ(s.pixel(526, 300), qRgb(254, 252, 252));
    }
}

TEST(Compose, WithoutFadeNothingWaitsOrLocks)
{
    PictureWindow w;
    w.F().Screen.TransitionMode = "fade";
    // With BackChanged false the fade transition is not run, so the sleeper records no waits and
    // input and text are left alone.
    w.F().Screen.BackChanged = false;  // a person or level change alone
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
    w.F().Screen.Compose();
    EXPECT_TRUE(w.Sleeper.Sleeps.empty());
    EXPECT_FALSE(w.F().InputLocked);
    EXPECT_FALSE(w.TextHidden());
    EXPECT_EQ(w.Screen().pixel(5, 5), qRgb(254, 252, 252));
}

TEST(Compose, ShadeLevelChangesNothing)
{
    PictureWindow w;
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Coded(640, 480));
    // Two compositions, with shade levels 1 and 5, must give identical screens.
    w.F().ShadeLevel = 1;
    w.F().Screen.Compose();
    const QImage first = w.Screen();
    w.F().ShadeLevel = 5;
    w.F().Screen.Compose();
    EXPECT_EQ(w.Screen(), first);
}

TEST(Compose, OtherPictureFormatsAreDrawnWithoutTransparency)
{
    PictureWindow w;
    QImage png(320, 240, QImage::Format_ARGB32);
    png.fill(qRgba(10, 20, 30, 255));
    // A fully transparent pixel at the PNG's top-left, which lands on screen (160, 120).
    png.setPixel(0, 0, qRgba(0, 0, 0, 0));
    w.F().Screen.BackPicName = w.Folder + "back.PNG";
    png.save(QString::fromStdString(w.F().Screen.BackPicName), "PNG");
    w.F().Screen.Compose();
    // A pixel inside the centred PNG, tinted like any other.
    EXPECT_EQ(w.Screen().pixel(161, 121), qRgb(10, 20, 30) & qRgb(254, 252, 252));
    // The transparent pixel is drawn opaque, so the PNG's alpha has no effect on the screen.
    EXPECT_EQ(qAlpha(w.Screen().pixel(160, 120)), 255);
}

TEST(Compose, PictureErrorsStopTheCompositionAndKeepTheScreen)
{
    struct Case {
        const char* name;
        std::function<void(PictureWindow&)> set;
        std::function<void(PictureWindow&)> expectError;
    };
    const Case cases[] = {
        {"unknown extension",
         [](PictureWindow& w) { w.F().Screen.BackPicName = w.WriteFile("back.XYZ", "data"); },
         [](PictureWindow& w) {
             ExpectError<EInvalidGraphic>([&] { w.F().Screen.Compose(); }, "拡張子 .XYZ の画像形式は処理できません");
         }},
        {"no extension",
         [](PictureWindow& w) { w.F().Screen.PersonPicName[3] = w.WriteFile("person", "data"); },
         [](PictureWindow& w) {
             // A file named without an extension gives an empty extension in the message; this
             // file is placed in person slot 3.
             ExpectError<EInvalidGraphic>([&] { w.F().Screen.Compose(); }, "拡張子 . の画像形式は処理できません");
         }},
        {"missing file",
         [](PictureWindow& w) { w.F().Screen.SubPicName = w.Folder + "gone.bmp"; },
         [](PictureWindow& w) {
             ExpectError<EFOpenError>([&] { w.F().Screen.Compose(); }, "ﾌｧｲﾙ " + w.Folder + "gone.bmp は開けません");
         }},
        {"not a bitmap",
         [](PictureWindow& w) { w.F().Screen.BackPicName = w.WriteFile("back.bmp", "BMxxxxxxxxxxxxxxxxxxx"); },
         [](PictureWindow& w) {
             ExpectError<EInvalidGraphic>([&] { w.F().Screen.Compose(); },
                                          "画像ファイル " + w.F().Screen.BackPicName + " は読めません");
         }},
        {"not a jpeg",
         [](PictureWindow& w) { w.F().Screen.BackPicName = w.WriteFile("back.jpeg", "GIF89a"); },
         [](PictureWindow& w) {
             // The message reports the file's first two bytes in hex.
             ExpectError<EJPEGException>([&] { w.F().Screen.Compose(); },
                                         "画像ファイル " + w.F().Screen.BackPicName +
                                             " は JPEG ファイルではありません (Not a JPEG file: starts with $47 $49)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWindow w;
        // A first successful composition gives the screen that each failing one must leave
        // untouched.
        w.F().Screen.BackPicName = WriteBmp(w, "old.bmp", Filled(640, 480, kWhite));
        w.F().Screen.Compose();
        const QImage before = w.Screen();
        // Set to true so the test can see that a failed Compose does not clear it.
        w.F().Screen.BackChanged = true;
        c.set(w);
        c.expectError(w);
        EXPECT_EQ(w.Screen(), before);
        EXPECT_TRUE(w.F().Screen.BackChanged);
    }
}

// A bitmap header declaring a size of 24-bit pixels, and no pixels.
static std::string BitmapHeader(uint32_t width, uint32_t height)
{
    // Builds 54 bytes: a 14-byte file header that gives 54 as both the file size and the pixel
    // offset, then a 40-byte info header with width, height, one plane, 24 bits and six zero
    // fields. No pixel data follows.
    std::string bmp = "BM";
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(54, 4), put(0, 4), put(54, 4);
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    return bmp;
}

TEST(Compose, HugeBitmapHeaderIsRefusedBeforeReading)
{
    PictureWindow w;
    w.F().Screen.BackPicName = w.WriteFile("huge.bmp", BitmapHeader(10000, 10000));
    // 10000 x 10000 is above the pixel limit the message names, so the file is refused from its
    // header alone.
    ExpectError<EInvalidGraphic>([&] { w.F().Screen.Compose(); },
                                 "画像ファイル " + w.F().Screen.BackPicName +
                                     " は大きすぎて表示できません (10000 x 10000、上限 6710 万画素)");
    // Qt's reader itself turns away headers past 16384 x 16384.
    w.F().Screen.BackPicName = w.WriteFile("huger.bmp", BitmapHeader(60000, 60000));
    // Only the exception type is checked for this size.
    EXPECT_THROW(w.F().Screen.Compose(), EInvalidGraphic);
}

TEST(Compose, EmptyJpegPersonLeavesTheScreenAsTheBackgroundMadeIt)
{
    PictureWindow w;
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Coded(640, 480));
    // An empty file with a JPEG name in person slot 1; Compose raises nothing for it.
    w.F().Screen.PersonPicName[1] = w.WriteFile("empty.jpg", "");
    w.F().Screen.Compose();
    // The person picture is left null, so nothing is drawn over the tinted background.
    EXPECT_TRUE(w.F().Screen.PersonPic.Picture.isNull());
    QImage tinted = Coded(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) tinted.setPixel(x, y, tinted.pixel(x, y) & qRgb(254, 252, 252));
    EXPECT_EQ(w.Screen(), tinted);
}

// A person or the sub picture larger than twice the work picture each way is
// refused from its header, with a message naming the file; no picture is made
// for it. A bitmap whose file ends before the pixels its header claims is
// refused as cut short, whatever its place.
TEST(Compose, PicturesTooLargeForTheirPlaceOrCutShortAreRefusedFromTheHeader)
{
    auto header = [](int w, int h) {
        // A 24-bit bitmap header and its colour-table room, 1,078 bytes, no pixels.
        std::string b(1078, '\0');
        auto put = [&b](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        // The size field matches the 1,078 bytes written, yet the file ends long before the pixels
        // its width and height need.
        put(2, 1078, 4);
        // Pixels would start at 54, right after the headers; the bytes from there to 1,078 are
        // zeros.
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, static_cast<uint32_t>(w), 4);
        put(22, static_cast<uint32_t>(h), 4);
        put(26, 1, 2);
        put(28, 24, 2);
        return b;
    };
    struct Case {
        const char* what;
        std::function<void(PictureWindow&)> place;  // names the picture in its layer
        const char* said;                           // empty: shown
    };
    // The limit is twice 640 x 480 each way: 1280 x 960 is shown, while 1281 wide or 1000 high is
    // refused, for bitmaps and JPEGs alike.
    const Case cases[] = {
        {"a person of 1280 x 960", [](PictureWindow& w) {
             w.F().Screen.PersonPicName[1] = WriteBmp(w, "p.bmp", Person(1280, 960));
         }, ""},
        {"a person one pixel wider", [](PictureWindow& w) {
             w.F().Screen.PersonPicName[1] = WriteBmp(w, "p.bmp", Person(1281, 10));
         }, "は人物や小窓の画像として大きすぎるため表示できません (1281 x 10、上限 1280 x 960)"},
        {"a JPEG person of 8 x 1000", [](PictureWindow& w) {
             w.F().Screen.PersonPicName[1] = w.WriteFile("p.jpg", MakeJpeg(Filled(8, 1000, kWhite)));
         }, "は人物や小窓の画像として大きすぎるため表示できません (8 x 1000、上限 1280 x 960)"},
        {"a sub picture of 2000 x 10", [](PictureWindow& w) {
             w.F().Screen.SubPicName = WriteBmp(w, "p.bmp", Filled(2000, 10, kWhite));
         }, "は人物や小窓の画像として大きすぎるため表示できません (2000 x 10、上限 1280 x 960)"},
        {"a 1,078-byte header of 8192 x 8192 as a person", [&](PictureWindow& w) {
             // As a person the 8192 x 8192 header is refused for its size, so only the start of
             // that message is matched. As the background the same bytes are refused as cut short,
             // and so is a 640 x 480 header whose pixels are missing.
             w.F().Screen.PersonPicName[1] = w.WriteFile("p.bmp", header(8192, 8192));
         }, "は人物や小窓の画像として大きすぎるため表示できません (8192 x 8192"},
        {"a 1,078-byte header of 8192 x 8192 as the background", [&](PictureWindow& w) {
             w.F().Screen.BackPicName = w.WriteFile("p.bmp", header(8192, 8192));
         }, "は途中で切れています"},
        {"a 1,078-byte header of 640 x 480 as the background", [&](PictureWindow& w) {
             w.F().Screen.BackPicName = w.WriteFile("p.bmp", header(640, 480));
         }, "は途中で切れています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureWindow w;
        c.place(w);
        // Each error from Compose is expected to reach w.Dialogs.Messages as a single box rather
        // than escape the test.
        w.F().Guarded([&] { w.F().Screen.Compose(); });
        if (std::string(c.said).empty()) {
            EXPECT_TRUE(w.Dialogs.Messages.empty());
            continue;
        }
        ASSERT_EQ(w.Dialogs.Messages.size(), 1u);
        // Every refusal names the file, which each case writes as p.bmp or p.jpg in the folder.
        EXPECT_NE(w.Dialogs.Messages[0].find("画像ファイル " + w.Folder + "p."), std::string::npos)
            << w.Dialogs.Messages[0];
        EXPECT_NE(w.Dialogs.Messages[0].find(c.said), std::string::npos) << w.Dialogs.Messages[0];
    }
}
