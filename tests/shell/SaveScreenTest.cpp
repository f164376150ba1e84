// Going back and the save screen in the window: the mark of the stop in the
// history and its click, and the save screen drawn over the stage (never into
// the screen picture) at 1:1 and scaled, saving and loading with the mouse
// and the keys, and the notice that may replace the boxes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>

#include "shell/SaveScreen.h"
#include "shell/ShellTestSupport.h"
#include "shell/StageView.h"

namespace {

const char* const kStory =
    "T\r\nfirst page\r\n.r\r\nsecond page\r\n.w\r\n.? Yes,No\r\n.. yes\r\n.. no\r\n.. nothing\r\n"
    "**yes\r\n.d\r\nyes page\r\n.r\r\n.e\r\n**no\r\n.d\r\nno page\r\n.r\r\n.e\r\n";

void Key(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// A left click at a point of the 640 x 480 stage on the save screen, which
// covers the stage however large it is drawn.
void ClickOnStage(TSaveScreen* s, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF p(at.x() * s->width() / 640.0, at.y() * s->height() / 480.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, s->mapToGlobal(p), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, s->mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &press);
    QCoreApplication::sendEvent(s, &release);
}

} // namespace

TEST(GoingBackWindow, TheStopsMarkStandsAfterItsLineAndAClickOnItReadsOn)
{
    TestWindow w;
    const std::string path = w.WriteFile("s.snr", kStory);
    TMainForm& f = w.Create(path);
    f.show();
    f.MbtnClick();  // "second page"
    f.MbtnClick();  // the choice
    f.AbtnClick();  // Yes: "yes page"
    ASSERT_EQ(f.ShadowLabels[0]->Caption(), "yes page");
    EXPECT_FALSE(f.ReadOnItem->isEnabled());
    EXPECT_TRUE(f.HistoryStopMark->isHidden());
    Key(&f, Qt::Key_PageUp);
    ASSERT_TRUE(f.Player.HistoryOpen());
    EXPECT_TRUE(f.ReadOnItem->isEnabled());
    ASSERT_FALSE(f.HistoryStopMark->isHidden());
    // After "second page", the page's first line, and over the click surface.
    EXPECT_EQ(f.HistoryStopMark->y(), f.ShadowLabels[0]->y() + 2);
    EXPECT_GT(f.HistoryStopMark->x(), f.ShadowLabels[0]->x());
    EXPECT_EQ(f.MainPanel->childAt(f.HistoryStopMark->geometry().center()), f.HistoryStopMark);
    PostClick(f.HistoryStopMark);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.Player.HistoryOpen());
    EXPECT_TRUE(f.HistoryStopMark->isHidden());
    EXPECT_TRUE(f.Abtn->isVisible());  // the choice, to be answered anew
    f.BbtnClick();
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "no page");
}

TEST(SaveScreenWindow, SavesAndLoadsOverTheStageNeverIntoThePicture)
{
    TestWindow w;
    w.StateFolder = w.Folder + "state/";
    const std::string path = w.WriteFile("s.snr", kStory);
    TMainForm& f = w.Create(path);
    f.show();
    const std::string firstPage = f.ShadowLabels[0]->Caption();
    const QImage picture = f.Player.Screen.Gamen;

    struct Case {
        const char* name;
        QSize window;
    };
    for (const Case& c : {Case{"1:1", QSize(640, 480)}, Case{"scaled", QSize(1280, 720)}}) {
        SCOPED_TRACE(c.name);
        f.resize(c.window);
        QCoreApplication::processEvents();
        f.SaveScreenItem->trigger();
        ASSERT_TRUE(f.SaveScreen->isVisible());
        EXPECT_EQ(f.SaveScreen->Mode(), TSaveScreen::TMode::Save);
        EXPECT_EQ(f.SaveScreen->geometry(), f.StageArea());
        EXPECT_EQ(f.SaveScreen->width() * 3, f.SaveScreen->height() * 4);
        // Keys are the screen's own: F5 and Tab change nothing of the story.
        Key(f.SaveScreen, Qt::Key_Tab);
        EXPECT_EQ(f.SaveScreen->Mode(), TSaveScreen::TMode::Load);
        Key(f.SaveScreen, Qt::Key_Tab);
        EXPECT_FALSE(f.Player.Skipping());
        Key(f.SaveScreen, Qt::Key_Escape);
        EXPECT_FALSE(f.SaveScreen->isVisible());
    }
    f.resize(640, 480);
    QCoreApplication::processEvents();

    // Slot 1 by the mouse, slot 2 by the arrows and Enter.
    f.SaveScreenItem->trigger();
    w.Dialogs.Messages.clear();
    ClickOnStage(f.SaveScreen, TSaveScreen::TileRect(4).center());
    EXPECT_EQ(w.Dialogs.Messages, std::vector<std::string>{"スロット1に保存しました。"});
    Key(f.SaveScreen, Qt::Key_Right);
    EXPECT_EQ(f.SaveScreen->Selected(), 5);
    Key(f.SaveScreen, Qt::Key_Return);
    const std::vector<TPlayer::TSaveTile> tiles = f.Player.SaveTiles();
    EXPECT_TRUE(tiles[4].Used);
    EXPECT_TRUE(tiles[5].Used);
    EXPECT_TRUE(f.SaveScreen->isVisible());  // saving leaves the screen open
    // The screen is the window's: the picture the stage shows is as it was.
    EXPECT_EQ(f.Gamen->Picture, picture);
    EXPECT_EQ(f.Player.Screen.Gamen, picture);
    // A right click closes it.
    ClickOnStage(f.SaveScreen, QPointF(320, 470), Qt::RightButton);
    EXPECT_FALSE(f.SaveScreen->isVisible());

    f.MbtnClick();
    ASSERT_NE(f.ShadowLabels[0]->Caption(), firstPage);
    // Loading closes the screen on the place loaded, told by a notice.
    f.Player.Reading.NoticeInsteadOfBox = true;
    f.LoadScreenItem->trigger();
    ASSERT_TRUE(f.SaveScreen->isVisible());
    w.Dialogs.Messages.clear();
    ClickOnStage(f.SaveScreen, TSaveScreen::TileRect(4).center());
    EXPECT_FALSE(f.SaveScreen->isVisible());
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), firstPage);
    EXPECT_TRUE(w.Dialogs.Messages.empty());
    EXPECT_TRUE(f.NoticeLabel->isVisible());
    EXPECT_EQ(f.NoticeLabel->Caption(), S("スロット1の場所に戻りました。"));
    // Delete, asked and answered yes, empties the slot.
    f.LoadScreenItem->trigger();
    f.SaveScreen->Select(5);
    w.Dialogs.YesNoAnswers = {true};
    Key(f.SaveScreen, Qt::Key_Delete);
    EXPECT_FALSE(f.Player.SaveTiles()[5].Used);
    EXPECT_TRUE(f.SaveScreen->isVisible());  // Delete is no 終了 here
    // The quick save's keys.
    Key(f.SaveScreen, Qt::Key_Escape);
    f.QuickSaveItem->trigger();
    EXPECT_TRUE(f.Player.SaveTiles()[3].Used);
}
