// Switching the resolution, full screen and the standard window, and the
// panel kept in the middle of the client area.
#include <gtest/gtest.h>

#include <QResizeEvent>

#include "shell/ChangeDisplay.h"
#include "shell/ShellTestSupport.h"

namespace {

// Records the Id of each mode handed to TestMode, in call order, then returns the fake's own
// answer, so a case can check which modes ChangeMode tried as well as which it applied.
class CountingModes : public FakeDisplayModes {
public:
    std::vector<long> Tested;
    bool TestMode(const DisplayMode& mode) override
    {
        Tested.push_back(mode.Id);
        return FakeDisplayModes::TestMode(mode);
    }
};

// One row of the ChangeMode table: the modes offered, the ids whose test fails, the size asked
// for, the expected result, and the ids expected in Tested and in Applied.
struct ChangeCase {
    const char* name;
    std::vector<DisplayMode> modes;
    std::vector<long> failing;
    int width, height;
    bool found;
    std::vector<long> tested;
    std::vector<long> applied;
};

TEST(ChangeMode, AppliesTheLastPassingModeOfTheSize)
{
    // Three modes are 800x600 (ids 1, 3 and 5); id 6 is 600x800, so a match must hold on width and
    // height, not on either alone.
    const std::vector<DisplayMode> several = {
        {800, 600, 1}, {640, 480, 2}, {800, 600, 3}, {1024, 768, 4}, {800, 600, 5}, {600, 800, 6}};
    // Every mode of the size is tested before one is applied, and the last that passed wins: with
    // 5 failing, ids 1, 3 and 5 are tested and 3 is applied.
    const std::vector<ChangeCase> cases = {
        {"all pass: the last", several, {}, 800, 600, true, {1, 3, 5}, {5}},
        {"the last fails: the one before", several, {5}, 800, 600, true, {1, 3, 5}, {3}},
        {"a middle one fails", several, {3}, 800, 600, true, {1, 3, 5}, {5}},
        {"all of the size fail", several, {1, 3, 5}, 800, 600, false, {1, 3, 5}, {}},
        {"no mode of the size", several, {}, 1280, 1024, false, {}, {}},
        {"width and height both count", several, {}, 600, 800, true, {6}, {6}},
        {"no modes at all", {}, {}, 640, 480, false, {}, {}},
    };
    // A fresh fake and TChangeDisplay per case keep Tested and Applied empty at the start; Changed
    // must equal the return value.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingModes modes;
        modes.Modes = c.modes;
        modes.Failing = c.failing;
        TChangeDisplay change(modes);
        EXPECT_EQ(change.ChangeMode(c.width, c.height), c.found);
        EXPECT_EQ(modes.Tested, c.tested);
        EXPECT_EQ(modes.Applied, c.applied);
        EXPECT_EQ(change.Changed, c.found);
    }
}

TEST(RestoreMode, ReturnsToTheStartUpSizeOnce)
{
    CountingModes modes;
    // Ids 1 and 4 are both of the start-up size 1024x768; the restore applies 4, the last of them,
    // by the same rule as ChangeMode.
    modes.Modes = {{1024, 768, 1}, {800, 600, 2}, {640, 480, 3}, {1024, 768, 4}};
    TChangeDisplay change(modes);
    EXPECT_EQ(change.OrigWidth, 1024);
    EXPECT_EQ(change.OrigHeight, 768);

    // Before any change RestoreMode returns false and applies nothing.
    EXPECT_FALSE(change.RestoreMode()) << "nothing was changed";
    EXPECT_TRUE(modes.Applied.empty());

    ASSERT_TRUE(change.ChangeMode(800, 600));
    ASSERT_TRUE(change.ChangeMode(640, 480));
    EXPECT_EQ(change.OrigWidth, 1024) << "the start-up size is kept";
    EXPECT_TRUE(change.RestoreMode());
    // Both changes applied (2, then 3), then the restore applied 4, while OrigWidth still held the
    // size seen at construction.
    EXPECT_EQ(modes.Applied, (std::vector<long>{2, 3, 4}));
    EXPECT_FALSE(change.Changed);
    // The successful restore cleared Changed, so a second call returns false and applies nothing
    // more.
    EXPECT_FALSE(change.RestoreMode()) << "a second restore does nothing";
    EXPECT_EQ(modes.Applied.size(), 3u);
}

TEST(RestoreMode, WithoutAModeOfTheStartUpSizeStaysAndForgets)
{
    CountingModes modes;
    modes.Modes = {{800, 600, 2}};
    TChangeDisplay change(modes);
    ASSERT_TRUE(change.ChangeMode(800, 600));
    // With no mode of 1024x768 the restore fails, yet still clears Changed, so later restores also
    // do nothing and the display stays at 800.
    EXPECT_FALSE(change.RestoreMode());
    EXPECT_FALSE(change.Changed);
    EXPECT_EQ(modes.Width, 800) << "the display stays in the full-screen mode";
    EXPECT_FALSE(change.RestoreMode());
    EXPECT_EQ(modes.Applied, (std::vector<long>{2}));
}

bool Borderless(const TMainForm& f)
{
    // The full-screen modes set this flag; the standard window clears it.
    return f.windowFlags() & Qt::FramelessWindowHint;
}

TEST(FullScreen, EightHundredThenSixFortyThenStandard)
{
    TestWindow w;
    // Id 4 fails its test, so 800x600 goes to id 3; the panel then sits at ((800-640)/2,
    // (600-480)/2) = (80, 60).
    w.Display.Modes = {{1024, 768, 1}, {640, 480, 2}, {800, 600, 3}, {800, 600, 4}};
    w.Display.Failing = {4};
    TMainForm& f = w.Create();

    f.Kaizoudo800Click();
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{3}));
    EXPECT_EQ(w.Display.Width, 800);
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(Borderless(f));
    EXPECT_EQ(f.MainPanel->pos(), QPoint(80, 60));

    // At 640x480 the panel fills the display, offset (0, 0).
    f.Kaizoudo640Click();
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{3, 2}));
    EXPECT_EQ(f.MainPanel->pos(), QPoint(0, 0));

    // The standard window puts back id 1, the start-up mode, and the 640x480 client.
    f.KaizoudoHyoujunClick();
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{3, 2, 1}));
    EXPECT_EQ(w.Display.Width, 1024);
    EXPECT_EQ(w.Display.Height, 768);
    EXPECT_FALSE(f.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(Borderless(f));
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_EQ(f.MainPanel->pos(), QPoint(0, 0));
    EXPECT_FALSE(f.ChangeDisplay->Changed);
}

TEST(FullScreen, WithoutTheModeFillsTheScreenByScaling)
{
    // No mode of the size, or none that passes its test: the display stays
    // as it is and the scaled stage fills the screen instead.
    for (auto [width, height] : {std::pair{800, 600}, std::pair{640, 480}}) {
        SCOPED_TRACE(width);
        TestWindow w;
        w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
        w.Display.Failing = {2};
        TMainForm& f = w.Create();
        f.show();
        // 800x600's only mode (id 2) fails and 640x480 has none, so nothing is applied; the window
        // goes full screen with the scaled stage and shows no message.
        f.FullScreen(width, height);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.Display.Applied.empty());
        EXPECT_EQ(w.Display.Width, 1024);
        EXPECT_FALSE(f.ChangeDisplay->Changed);
        EXPECT_TRUE(f.windowState() & Qt::WindowFullScreen);
        EXPECT_EQ(f.size(), f.screen()->geometry().size());
        EXPECT_TRUE(f.Scaled());
        EXPECT_TRUE(w.Dialogs.Messages.empty());
    }
}

TEST(FullScreen, PanelStaysWhereTheCommandPutItWhenTheWindowSystemResizesLater)
{
    // The window manager answers a maximize with a resize of its own, after
    // the command: on a larger display the panel keeps the requested offsets.
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = w.Create();
    // After the command a 1024x768 resize arrives; recentring would give (192, 144), but the panel
    // keeps (80, 60).
    f.FullScreen(800, 600);
    f.resize(1024, 768);
    QResizeEvent e(QSize(1024, 768), QSize(800, 600));
    QCoreApplication::sendEvent(&f, &e);
    EXPECT_EQ(f.MainPanel->pos(), QPoint(80, 60));

    // In the standard window a resize centres the panel again.
    f.StandardScreen();
    f.resize(700, 500);
    QResizeEvent back(QSize(700, 500), QSize(640, 480));
    QCoreApplication::sendEvent(&f, &back);
    // Back in the standard window a resize recentres: ((700-640)/2, (500-480)/2) = (30, 10).
    EXPECT_EQ(f.MainPanel->pos(), QPoint(30, 10));
}

TEST(StandardScreen, WithoutFullScreenLeavesTheDisplayAlone)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}};
    TMainForm& f = w.Create();
    f.resize(900, 700);
    // No mode was changed, so the client returns to 640x480 with no mode applied.
    f.KaizoudoHyoujunClick();
    EXPECT_TRUE(w.Display.Applied.empty());
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_FALSE(Borderless(f));
    EXPECT_EQ(f.MainPanel->pos(), QPoint(0, 0));
}

// The submenu's item of the mode in force is checked, and only it.
std::vector<bool> Marked(const TMainForm& f)
{
    // Order of the items: standard, 800, 640, fit.
    return {f.KaizoudoHyoujun->isChecked(), f.Kaizoudo800->isChecked(), f.Kaizoudo640->isChecked(),
            f.KaizoudoFit->isChecked()};
}

TEST(FullScreen, F11LeavesItAgainWhereAndAsLargeAsTheWindowWas)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = w.Create();
    f.show();
    f.setGeometry(120, 90, 700, 500);
    QCoreApplication::processEvents();
    // Read after the events are processed, so the position is the one the window system gave.
    const QPoint at = f.geometry().topLeft();
    for (QAction* a : {f.KaizoudoHyoujun, f.Kaizoudo800, f.Kaizoudo640, f.KaizoudoFit}) EXPECT_TRUE(a->isCheckable());
    EXPECT_EQ(Marked(f), (std::vector<bool>{true, false, false, false}));

    f.KaizoudoFitClick();  // F11, Alt+Enter
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(Marked(f), (std::vector<bool>{false, false, false, true}));

    // A second click on fit toggles back to the window, at the size and place it had before.
    f.KaizoudoFitClick();  // again: back to the window
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(Borderless(f));
    EXPECT_EQ(f.size(), QSize(700, 500));
    EXPECT_EQ(f.geometry().topLeft(), at);
    EXPECT_EQ(Marked(f), (std::vector<bool>{true, false, false, false}));

    // From a switched mode, which F2 marks, F11 goes to the scaled full
    // screen, and F11 again back to the window.
    f.Kaizoudo800Click();
    EXPECT_EQ(Marked(f), (std::vector<bool>{false, true, false, false}));
    // From the 800 mode, fit first puts the start-up mode back, so Changed is false afterwards.
    f.KaizoudoFitClick();
    EXPECT_EQ(Marked(f), (std::vector<bool>{false, false, false, true}));
    f.KaizoudoFitClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.ChangeDisplay->Changed);
    // The size remembered is that of the window before the switch to 800, not the 800x600 full
    // screen.
    EXPECT_EQ(f.size(), QSize(700, 500));
    EXPECT_EQ(f.geometry().topLeft(), at);
    EXPECT_EQ(Marked(f), (std::vector<bool>{true, false, false, false}));
}

TEST(StandardScreen, FromFullScreenPutsTheWindowBackWhereItWas)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = w.Create();
    f.show();
    f.move(150, 110);
    QCoreApplication::processEvents();
    const QPoint at = f.geometry().topLeft();
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type in the initializer list.
    for (auto enter : {+[](TMainForm& m) { m.KaizoudoFitClick(); }, +[](TMainForm& m) { m.Kaizoudo800Click(); }}) {
        enter(f);
        QCoreApplication::processEvents();
        f.KaizoudoHyoujunClick();  // F1
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), QSize(640, 480));
        EXPECT_EQ(f.geometry().topLeft(), at);
        EXPECT_FALSE(Borderless(f));
        EXPECT_EQ(Marked(f), (std::vector<bool>{true, false, false, false}));
    }
}

// Each axis gets (client - 640) / 2 or (client - 480) / 2, rounded down and never below 0: 643
// gives 1, 641 gives 0, 600 gives 0, and 1000x300 gives (180, 0).
TEST(FormResize, CentresThePanelRoundingDown)
{
    struct Case {
        QSize client;
        QPoint panel;
    };
    const Case cases[] = {
        {{640, 480}, {0, 0}},  {{600, 400}, {0, 0}},    {{641, 481}, {0, 0}}, {{643, 483}, {1, 1}},
        {{700, 500}, {30, 10}}, {{1000, 300}, {180, 0}}, {{500, 900}, {0, 210}},
    };
    TestWindow w;
    TMainForm& f = w.Create();
    for (const Case& c : cases) {
        // Moving the panel off first shows that FormResize set each position and did not keep the
        // previous case's.
        f.MainPanel->move(7, 7);
        f.resize(c.client);
        f.FormResize();
        EXPECT_EQ(f.MainPanel->pos(), c.panel) << c.client.width() << "x" << c.client.height();
        // Only the position changes; the panel keeps its 640x480 size at every client size.
        EXPECT_EQ(f.MainPanel->size(), QSize(640, 480));
    }
}

} // namespace
