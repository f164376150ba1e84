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

namespace {

// Counts the events of its own kind that reach it.
class Receiver : public QObject {
public:
    static constexpr QEvent::Type kKind = QEvent::User;
    int Received = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != kKind) return QObject::event(e);
        ++Received;
        return true;
    }
};

} // namespace

// The tick hands queued events over only between runs: a tick given while a
// run pauses (here one started by a direct call, outside any job) leaves
// them queued, to be handed over when nothing runs.
TEST(InputGate, ATickDuringARunHandsNothingOver)
{
    TestWindow t;
    t.Create();
    t.Form->show();
    t.UseLines({"t", "a", ".w", ".t 100", "b", ".w"});
    auto& f = *t.Form;
    f.MbtnClick();  // to the first wait
    Receiver receiver;
    int receivedInRun = -1;
    t.Sleeper.OnSleep = [&](int) {
        ASSERT_TRUE(f.Player.Running());
        ASSERT_TRUE(f.Player.InputLocked);
        QCoreApplication::postEvent(&receiver, new QEvent(Receiver::kKind));
        f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
        receivedInRun = receiver.Received;
    };
    f.MbtnClick();  // the run, not as a job
    t.Sleeper.OnSleep = nullptr;
    ASSERT_EQ(receivedInRun, 0) << "the run did not pause, or the tick handed the queue over inside it";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.Received, 1);
}
