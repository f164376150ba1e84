// Start-up, the command-line argument, the close question and the close.
#include <gtest/gtest.h>

#include <QCloseEvent>

#include "present/Masks.h"
#include "shell/ChangeDisplay.h"
#include "shell/ShellTestSupport.h"

namespace {

// Bounding box of matching pixels, built by widening it one pixel at a time; right stays -1 until
// a first pixel is found, which is what Empty tests.
struct Box {
    // Left and top start at 1 << 30, larger than any picture coordinate, so std::min takes the
    // first found pixel's x and y.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// The box around the pixels of this colour that were drawn over base.
Box BoxOf(const QImage& image, QRgb colour, const QImage& base)
{
    Box b;
    // Both images are converted to RGB32 so that pixel() values from the picture and the base
    // compare in one format.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QImage under = base.convertToFormat(QImage::Format_RGB32);
    // A pixel counts only if its colour matches, ignoring alpha, and it differs from the base at
    // the same spot; so a pixel of that colour already in the base is not taken as drawn.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) && img.pixel(x, y) != under.pixel(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Start with no argument: the fixed player settings, a 640x480 window filled by its three panels,
// and the welcome text.
TEST(StartUp, StateAfterStartWithoutArgument)
{
    TestWindow w;
    TMainForm& f = w.Create();
    EXPECT_EQ(f.Player.ProductName, "Qorix");
    EXPECT_EQ(f.Player.BaseName, "mepla");
    EXPECT_EQ(f.Player.SaveExt, ".ssv");
    EXPECT_EQ(f.Player.TextLineCount, 10);
    EXPECT_EQ(f.Player.Screen.CenterDivisor, 2);
    EXPECT_EQ(f.Player.ProgramFolder, w.Folder);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Qorix"));
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_EQ(f.MainPanel->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(f.Gamen->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(f.Mbtn->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(f.Mbtn->Caption(), "");
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::black));
    // The ten labels show the player's ten lines, top to bottom.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f.ShadowLabels[i]->Caption(), f.Player.View().Lines[i].Caption);
        // The labels stand 35 pixels apart from 50: label 0 at top 50, label 9 at 50 + 35 * 9 =
        // 365.
        EXPECT_EQ(f.ShadowLabels[i]->geometry().top(), 50 + 35 * i);
    }
    // Mask levels 1 to 5 each have a picture; level 5 is the one the title screen is drawn on.
    for (int level = 1; level <= 5; ++level) EXPECT_FALSE(f.Player.Screen.MaskPics[level].isNull()) << level;
    EXPECT_FALSE(f.Player.CanAdvance);
    // Before any scenario is read, the script holds three empty lines, not none.
    EXPECT_EQ(f.Player.Script->Lines.Lines(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(f.Player.SaveFile.Lines.Count(), 0);
    for (unsigned char g : f.Player.GlobalFlags) EXPECT_EQ(g, 0);
    EXPECT_TRUE(f.acceptDrops());
    ASSERT_NE(f.ChangeDisplay, nullptr);
    EXPECT_EQ(f.ChangeDisplay->OrigWidth, 1024);
    EXPECT_EQ(f.ChangeDisplay->OrigHeight, 768);
    EXPECT_FALSE(f.ChangeDisplay->Changed);
    EXPECT_TRUE(w.Dialogs.Messages.empty()) << "no argument, no message";

    // Of the ten captions, the first six are empty and the last four hold the welcome text.
    const std::vector<std::string> captions = {
        "", "", "", "", "", "",
        S("　　サウンドノベルシナリオプレーヤーです。"),
        S("　　右クリックでポップアップメニューが開きます。"),
        S("　　まず、シナリオファイルを読み込んでください。"),
        S("　　テキストリーダーとしても使えます。"),
    };
    EXPECT_EQ(w.Captions(), captions);
}

TEST(StartUp, TitleScreenIsTheNameThreeTimesOnTheBlackPicture)
{
    TestWindow w;
    TMainForm& f = w.Create();
    const QImage& pic = f.Gamen->Picture;
    ASSERT_FALSE(pic.isNull());
    const QImage& black = f.Player.Screen.MaskPics[5];
    // Drawn on the part of the fifth mask that the window shows, and only that.
    ASSERT_EQ(pic.size(), QSize(640, 480));
    EXPECT_EQ(pic.pixel(0, 0), black.pixel(0, 0));
    EXPECT_EQ(pic.pixel(639, 479), black.pixel(639, 479));
    // One box for each copy of the name, found against the black picture so that the picture's own
    // pixels are not counted.
    const Box grey = BoxOf(pic, 0x808080, black), silver = BoxOf(pic, 0xC0C0C0, black),
              white = BoxOf(pic, 0xFFFFFF, black);
    ASSERT_FALSE(grey.Empty());
    ASSERT_FALSE(silver.Empty());
    ASSERT_FALSE(white.Empty());
    // Each copy starts 5 pixels right of and below the one under it (a pixel
    // of edge smoothing either way), the first at 50, 80 plus the glyphs' margins.
    EXPECT_NEAR(silver.left - grey.left, 5, 1);
    EXPECT_NEAR(silver.top - grey.top, 5, 1);
    EXPECT_NEAR(white.left - silver.left, 5, 1);
    EXPECT_NEAR(white.top - silver.top, 5, 1);
    // The grey copy, the one under the other two, must start within 15 pixels right of 50 and 40
    // pixels below 80.
    EXPECT_GE(grey.left, 50);
    EXPECT_LT(grey.left, 50 + 15);
    EXPECT_GE(grey.top, 80);
    EXPECT_LT(grey.top, 80 + 40);
    // Size 50: the capital Q is about 50 pixels high.
    EXPECT_GT(white.bottom - white.top, 40);
    EXPECT_LT(white.bottom - white.top, 80);
    EXPECT_LT(white.right, 640) << "the name fits the picture";
    // Drawn on a copy: the mask picture itself stays as it was.
    EXPECT_EQ(f.Player.Screen.MaskPics[5], MakeMaskPicture(5));
}

TEST(StartUp, ArgumentExtensionMustBeOneOfTheFourForms)
{
    struct Case {
        const char* argument;
        bool accepted;
    };
    // Only an ending of ".txt", ".TXT", ".snr" or ".SNR" passes: mixed case, a longer ending, a
    // further extension, a trailing space or an extension on a folder fail, and ".snr" with no
    // name before it passes.
    const Case cases[] = {
        {"story.txt", true},       {"story.TXT", true},       {"story.snr", true},    {"story.SNR", true},
        {"story.Txt", false},      {"story.sNr", false},      {"story.text", false},  {"story", false},
        {"story.txt.bak", false},  {"dir.txt/story", false},  {"story.txt ", false},  {".snr", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(IsScenarioFileName(c.argument), c.accepted);
        TestWindow w;
        // A fresh window for each case, started with the name under the test's folder; a refused
        // name gives exactly one message and opens nothing.
        w.Create(w.Folder + c.argument);
        EXPECT_EQ(CountOf(w.Dialogs.Messages, kWrongExtension), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(w.Dialogs.Messages.size(), 1u);
            EXPECT_EQ(w.Form->Player.ScenarioPath, "") << "nothing is opened";
            EXPECT_FALSE(w.Form->Player.CanAdvance);
            EXPECT_FALSE(w.Form->Save->isEnabled());
        }
    }
}

TEST(StartUp, ScenarioArgumentIsOpenBeforeTheWindowIsShown)
{
    TestWindow w;
    // Lines end in CR LF; the first caption shown is the file's second line.
    const std::string path = w.WriteFile("story.txt", "Story\r\nThe first line.\r\n");
    TMainForm& f = w.Create(path);
    ASSERT_GT(f.Player.Script->Lines.Count(), 3) << "the scenario was loaded";
    // Create does not show the window, so the scenario must already be loaded while it is still
    // hidden.
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Player.ScenarioPath, path);
    EXPECT_EQ(w.Captions()[0], "The first line.");
    EXPECT_TRUE(f.Save->isEnabled());
    EXPECT_TRUE(w.Dialogs.Messages.empty());
}

TEST(StartUp, AFailingStepIsReportedAndTheRestStillRuns)
{
    // The program folder is beneath a plain file: the recent-file list can
    // be neither read nor created there, whoever runs the test.
    TestWindow w;
    // A plain file named "plain" makes every path beneath "plain/" unusable, whatever the
    // permissions of the user running the test.
    w.WriteFile("plain", "x");
    Services s;
    s.Dialogs = &w.Dialogs;
    s.Sleeper = &w.Sleeper;
    s.DisplayModes = &w.Display;
    s.Music = &w.Music;
    s.Sound = &w.Sound;
    s.ProgramFolder = w.Folder + "plain/";
    // Mixed case, so the argument is refused and gives the last message.
    s.Argument = "story.Txt";
    w.Form = std::make_unique<TMainForm>(s);
    TMainForm& f = *w.Form;

    // The steps after the recent list: the title screen and the argument.
    EXPECT_FALSE(BoxOf(f.Gamen->Picture, 0xFFFFFF, f.Player.Screen.MaskPics[5]).Empty());
    ASSERT_FALSE(w.Dialogs.Messages.empty());
    EXPECT_EQ(w.Dialogs.Messages.back(), kWrongExtension);
    EXPECT_FALSE(f.Player.CanAdvance);
    // Two messages in order: first the failed recent list, naming its path, then the refused
    // argument.
    ASSERT_EQ(w.Dialogs.Messages.size(), 2u);
    EXPECT_NE(w.Dialogs.Messages.front().find("plain"), std::string::npos)
        << "the file message names the file: " << w.Dialogs.Messages.front();
}

// ---- Closing ----------------------------------------------------------------

// A window in the middle of a reading, in 800x600 full screen.
void Busy(TestWindow& w)
{
    // Mode 1 is 1024x768 and mode 2 is 800x600; the close tests check which of these is applied.
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    w.UseLines({"T", "first", ".w", "second", ".w"});
    w.Form->Player.BookmarksOn = true;
    w.Form->MbtnClick();
    // In 800x600 the 640x480 panel is centred: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60, the
    // position checked after a No.
    w.Form->FullScreen(800, 600);
}

TEST(Close, EveryWayAsksAndNoLeavesEverything)
{
    // Five ways to close: the command, its action with the shortcut, keys d and D, and the
    // window's own close.
    const std::vector<std::pair<const char*, std::function<void(TMainForm&)>>> ways = {
        {"Exit command", [](TMainForm& f) { f.ExitClick(); }},
        {"Exit shortcut", [](TMainForm& f) { f.Exit->trigger(); }},
        {"key d", [](TMainForm& f) { Type(f, 'd'); }},
        {"key D", [](TMainForm& f) { Type(f, 'D'); }},
        {"close box", [](TMainForm& f) { f.close(); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        TestWindow w;
        w.Create();
        Busy(w);
        TMainForm& f = *w.Form;
        const auto captions = w.Captions();
        const auto lines = f.Player.Script->Lines.Lines();
        const int cursor = f.Player.LineCursor;
        // A single No answer; after it the reading, the panel position and the 800x600 display
        // must all be unchanged.
        w.Dialogs.YesNoAnswers = {false};
        way(f);
        EXPECT_EQ(w.Dialogs.Messages, (std::vector<std::string>{kCloseQuestion}));
        EXPECT_EQ(w.Captions(), captions);
        EXPECT_EQ(f.Player.Script->Lines.Lines(), lines);
        EXPECT_EQ(f.Player.LineCursor, cursor);
        EXPECT_TRUE(f.Player.CanAdvance);
        EXPECT_TRUE(f.Save->isEnabled());
        EXPECT_EQ(w.Display.Width, 800) << "the display stays";
        EXPECT_TRUE(f.ChangeDisplay->Changed);
        EXPECT_EQ(f.MainPanel->pos(), QPoint(80, 60));
        // Asked again, the question comes again.
        w.Dialogs.YesNoAnswers = {false};
        way(f);
        EXPECT_EQ(CountOf(w.Dialogs.Messages, kCloseQuestion), 2);
    }
}

TEST(Close, YesReleasesTheListsAndRestoresTheDisplay)
{
    TestWindow w;
    w.Create();
    Busy(w);
    TMainForm& f = *w.Form;
    w.Dialogs.YesNoAnswers = {true};
    // Shown first so that a closing Yes can be seen to hide the window.
    f.show();
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Player.Script->Lines.Count(), 0);
    EXPECT_EQ(f.Player.SaveFile.Lines.Count(), 0);
    EXPECT_EQ(f.Player.Recent.Lines.Count(), 0);
    // Mode 2 was applied by Busy's full screen, and mode 1 restores 1024x768 on close.
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{2, 1}));
    EXPECT_EQ(w.Display.Width, 1024);
    EXPECT_FALSE(f.ChangeDisplay->Changed);
    EXPECT_EQ(w.Dialogs.Messages, (std::vector<std::string>{kCloseQuestion}));
}

TEST(Close, AnErrorWritingTheRecentListStillRestoresTheDisplay)
{
    TestWindow w;
    w.WriteFile("plain", "x");
    w.Create();
    Busy(w);
    TMainForm& f = *w.Form;
    // The folder is changed only after creation, so start-up succeeds and only the write of the
    // recent list on close fails.
    f.Player.ProgramFolder = w.Folder + "plain/";  // the recent-file list cannot be written there
    w.Dialogs.YesNoAnswers = {true};
    EXPECT_TRUE(f.close());
    EXPECT_EQ(w.Display.Width, 1024);
    EXPECT_FALSE(f.ChangeDisplay->Changed);
    ASSERT_GE(w.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(w.Dialogs.Messages.front(), kCloseQuestion);
    // The question, then one error naming the path under "plain"; the display is restored although
    // the write failed.
    ASSERT_EQ(w.Dialogs.Messages.size(), 2u);
    EXPECT_NE(w.Dialogs.Messages[1].find("plain"), std::string::npos) << w.Dialogs.Messages[1];
}

} // namespace
