// The reading comforts in the window: the keys and the pointer that reach
// them, the hidden text, the click-wait mark and the bookmark notes in the
// menus.
#include <gtest/gtest.h>

#include <QMenu>
#include <QWheelEvent>
#include <filesystem>

#include "shell/ShellTestSupport.h"

namespace {

void SendKey(TMainForm& f, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &press);
}

void Wheel(TMainForm& f, int dy)
{
    const QPointF at(320, 240);
    QWheelEvent e(at, f.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(&f, &e);
}

void MiddleClick(TMainForm& f)
{
    const QPointF at(320, 240);
    QMouseEvent press(QEvent::MouseButtonPress, at, f.mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, f.mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &press);
    QCoreApplication::sendEvent(&f, &release);
}

const std::vector<std::string> kStory = {"T", "first page", ".w", ".d", "second page", ".w", ".d", "third", "and more", ".w",
                                         ".? Yes,No", ".. a", ".. a", ".. nothing", "**a", "end", ".w", ".e"};

bool AnyTextShown(const TMainForm& f)
{
    for (TShadowLabel* l : f.ShadowLabels)
        if (l->isVisible()) return true;
    return false;
}

} // namespace

TEST(ReadingWindow, HAndTheMiddleButtonHideTheTextAndTheAnswersUntilTheNextInput)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    for (int i = 0; i < 4; ++i) f.MbtnClick();
    ASSERT_TRUE(f.Abtn->isVisible());
    const int cursor = f.Player.LineCursor;
    Type(f, 'h');
    EXPECT_FALSE(AnyTextShown(f));
    EXPECT_FALSE(f.Abtn->isVisible());
    MiddleClick(f);  // the middle button brings it back
    EXPECT_TRUE(AnyTextShown(f));
    EXPECT_TRUE(f.Abtn->isVisible());
    MiddleClick(f);
    EXPECT_FALSE(AnyTextShown(f));
    SendKey(f, Qt::Key_PageUp);  // any key brings it back, and does nothing more
    EXPECT_TRUE(AnyTextShown(f));
    EXPECT_FALSE(f.Player.HistoryOpen());
    EXPECT_EQ(f.Player.LineCursor, cursor);
}

TEST(ReadingWindow, TheWheelAndPageKeysWalkTheHistoryAndEscapeClosesIt)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    f.MbtnClick();
    f.MbtnClick();
    f.MbtnClick();
    ASSERT_EQ(f.ShadowLabels[0]->Caption(), "third");
    Wheel(f, 120);
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "second page");
    EXPECT_FALSE(f.Save->isEnabled());
    SendKey(f, Qt::Key_PageUp);
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "first page");
    Wheel(f, -120);
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "second page");
    SendKey(f, Qt::Key_Escape);
    EXPECT_FALSE(f.Player.HistoryOpen());
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "third");
    EXPECT_TRUE(f.Save->isEnabled() == f.Player.View().SaveEnabled);
    EXPECT_FALSE(f.PopupMenu->isVisible());
    // With nothing to close, Escape opens the pop-up menu.
    SendKey(f, Qt::Key_Escape);
    EXPECT_TRUE(f.PopupMenu->isVisible());
    f.PopupMenu->hide();
}

TEST(ReadingWindow, TabTogglesSkippingAndTheMenuShowsIt)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.MbtnClick();
    SendKey(f, Qt::Key_Tab);
    EXPECT_TRUE(f.Player.Reading.SkipOn);
    EXPECT_TRUE(f.SkipItem->isChecked());
    SendKey(f, Qt::Key_Tab);
    EXPECT_FALSE(f.Player.Reading.SkipOn);
    EXPECT_FALSE(f.SkipItem->isChecked());
    Type(f, 'o');
    EXPECT_TRUE(f.Player.Reading.AutoOn);
    EXPECT_TRUE(f.AutoItem->isChecked());
    f.MbtnClick();  // a click turns auto mode off and does not advance
    EXPECT_FALSE(f.Player.Reading.AutoOn);
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "first page");
}

TEST(ReadingWindow, TheMarkBlinksAfterTheLastLineOnlyWhileTheStoryWaitsForAClick)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    f.MarkDelayMs = 0;
    f.MbtnClick();
    f.MbtnClick();
    f.MbtnClick();  // "third" and "and more" wait at ".w"
    f.MarkTick();
    ASSERT_TRUE(f.WaitMark->isVisible());
    const QRect at = f.WaitMark->geometry();
    EXPECT_EQ(at.top(), 50 + 35 * 1 + 4);  // on the second line, the last one shown
    EXPECT_GT(at.left(), 60 + 40);          // after its text
    EXPECT_LT(at.left(), 60 + 200);
    f.MarkTick();  // it blinks
    EXPECT_FALSE(f.WaitMark->isVisible());
    f.MarkTick();
    EXPECT_TRUE(f.WaitMark->isVisible());
    // Not while the text is hidden, the history open or an answer awaited.
    Type(f, 'h');
    f.MarkTick();
    EXPECT_FALSE(f.WaitMark->isVisible());
    Type(f, 'h');
    f.MbtnClick();  // the choice
    f.MarkTick();
    EXPECT_FALSE(f.WaitMark->isVisible());
    // An empty page after the end: at the lower right.
    Type(f, '1');
    f.MbtnClick();
    ASSERT_EQ(f.ShadowLabels[0]->Caption(), "");
    f.MarkTick();
    EXPECT_TRUE(f.WaitMark->isVisible());
    EXPECT_EQ(f.WaitMark->geometry().topLeft(), QPoint(600, 440));
    // The mark is no part of the screen picture.
    EXPECT_EQ(f.Gamen->Picture, f.Player.Screen.Gamen);
}

TEST(ReadingWindow, TheBookmarkMenusShowWhenAndWhat)
{
    TestWindow w;
    w.StateFolder = w.Folder + "state/";
    const std::string path = w.WriteFile("s.snr", "T\r\n名前のない猫が鳴いた\r\n.w\r\n.e\r\n");
    TMainForm& f = w.Create(path);
    EXPECT_EQ(f.Load1->text().toStdString(), "しおり　「い」");
    w.Dialogs.YesNoAnswers = {};
    f.Save1Click();
    const std::string caption = f.Load1->text().toStdString();
    EXPECT_EQ(caption.rfind("しおり　「い」　", 0), 0u) << caption;
    EXPECT_NE(caption.find("名前のない猫が鳴いた"), std::string::npos) << caption;
    EXPECT_EQ(f.Save1->text(), f.Load1->text());
    EXPECT_EQ(f.Load2->text().toStdString(), "しおり　「ろ」");
    EXPECT_FALSE(f.Continue->isEnabled());
    // The close keeps the place; the next window offers to continue there.
    f.FormClose();
    w.Form.reset();
    TMainForm& again = w.Create(path);
    EXPECT_TRUE(again.Continue->isEnabled());
    EXPECT_NE(again.Load1->text().toStdString().find("名前のない猫"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(w.StateFolder));
}

TEST(ReadingWindow, TheSettingsSetTheVolumesAndTheAutoDelay)
{
    TestWindow w;
    TMainForm& f = w.Create();
    f.MusicVolumeItems[2]->trigger();
    f.SoundVolumeItems[0]->trigger();  // mute
    EXPECT_EQ(w.Music.Volume, 2);
    EXPECT_EQ(w.Sound.Volume, 0);
    EXPECT_TRUE(f.MusicVolumeItems[2]->isChecked());
    EXPECT_FALSE(f.MusicVolumeItems[5]->isChecked());
    f.AutoSpeedItems[2]->trigger();
    EXPECT_EQ(f.Player.Reading.AutoDelay, TMainForm::kAutoDelays[2]);
    // A longer page stays longer in auto mode.
    w.UseLines({"T", "short", ".w", "a much longer line of text than the first one", ".w", ".e"});
    f.MbtnClick();
    const int shortPage = f.Player.AutoDelayForPage();
    f.MbtnClick();
    EXPECT_GT(f.Player.AutoDelayForPage(), shortPage);
    EXPECT_GE(shortPage, TMainForm::kAutoDelays[2]);
}

TEST(ReadingWindow, AMarkShowsWhileSkipOrAutoRunsDrawnByTheWindowAlone)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    f.MbtnClick();
    const QImage picture = f.Player.Screen.Gamen;
    EXPECT_TRUE(f.ModeMark->isHidden());
    SendKey(f, Qt::Key_Tab);
    ASSERT_TRUE(f.Player.Skipping());
    EXPECT_FALSE(f.ModeMark->isHidden());
    EXPECT_EQ(f.ModeMark->Caption(), S("スキップ ≫"));
    SendKey(f, Qt::Key_Tab);
    EXPECT_TRUE(f.ModeMark->isHidden());
    Type(f, 'o');
    ASSERT_TRUE(f.Player.Reading.AutoOn);
    EXPECT_FALSE(f.ModeMark->isHidden());
    EXPECT_EQ(f.ModeMark->Caption(), S("オート →"));
    // Drawn over the picture by the window: the screen picture is untouched.
    EXPECT_EQ(f.Player.Screen.Gamen, picture);
    EXPECT_EQ(f.Gamen->Picture, f.Player.Screen.Gamen);
    const QImage mark = f.ModeMark->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x) white += mark.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 20);
    f.MbtnClick();  // a click ends the mode, and the mark goes
    EXPECT_TRUE(f.ModeMark->isHidden());
}

TEST(ReadingWindow, TheHistoryShowsWhereItIs)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    f.MbtnClick();
    f.MbtnClick();
    f.MbtnClick();
    EXPECT_TRUE(f.HistoryPlaceLabel->isHidden());
    SendKey(f, Qt::Key_PageUp);
    EXPECT_FALSE(f.HistoryPlaceLabel->isHidden());
    EXPECT_EQ(f.HistoryPlaceLabel->Caption(), S("履歴　2／3"));
    SendKey(f, Qt::Key_Escape);
    EXPECT_TRUE(f.HistoryPlaceLabel->isHidden());
}
