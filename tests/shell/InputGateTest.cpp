// The unlock tick and input that the toolkit hands over around it, in a real
// window with real events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "shell/ShellTestSupport.h"

TEST(InputGate, ClicksAndKeysWhileLockedNeverAdvanceWhateverTheOrder)
{
    for (bool tickFirst : {true, false}) {
        TestWindow t;
        t.Create();
        t.Form->show();
        t.UseLines({"t", "a", ".w", "b", ".w", "c", ".w", "d", ".w"});
        auto& f = *t.Form;
        f.MbtnClick();
        ASSERT_EQ(f.Player.LineCursor, 3);
        f.Player.LockInput();
        f.SyncView();  // as a pause or transition leaves it
        f.MbtnClick();
        f.FormKeyPress(' ');
        EXPECT_EQ(f.Player.LineCursor, 3);

        // Input queued during the locked run, handed over before or after the tick.
        PostClick(f.Mbtn);
        PostKey(&f, Qt::Key_Space, " ");
        PostKey(&f, Qt::Key_Return, "\r");
        if (tickFirst) {
            f.WaitTimerTimer();
            QCoreApplication::processEvents();
        } else {
            QCoreApplication::processEvents();
            f.WaitTimerTimer();
        }
        EXPECT_EQ(f.Player.LineCursor, 3) << "tick first: " << tickFirst;
        EXPECT_FALSE(f.Player.InputLocked);
        EXPECT_TRUE(f.Mbtn->isEnabled());
        EXPECT_TRUE(f.MainPanel->isEnabled());

        // After the tick a click is taken.
        PostClick(f.Mbtn);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.Player.LineCursor, 5);
    }
}
