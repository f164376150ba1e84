// As the program starts, the scenario named on the command line opens only
// once the window has painted its first frame: its loading and its first
// waits come after the reader has a window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "common/Doubles.h"

namespace {

// Counts the paints of the stage's picture (1:1 or scaled).
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

} // namespace

TEST(FirstFrame, TheArgumentOpensAfterTheWindowHasPainted)
{
    TestWindow t;
    const std::string story = t.WriteFile("story.snr", "Story\r\n.t 100\r\nfirst line\r\n.w\r\n.e\r\n");
    t.ArgumentAfterFirstFrame = true;
    TMainForm& f = t.Create(story);
    // Constructed, not yet shown: the title screen, nothing opened.
    EXPECT_EQ(f.Player.Script->Lines.Lines(), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(t.Sleeper.Sleeps.empty());

    PaintCounter counter;
    for (QObject* o : f.findChildren<QWidget*>()) o->installEventFilter(&counter);
    int paintsAtFirstWait = -1;
    t.Sleeper.OnSleep = [&](int) {
        if (paintsAtFirstWait < 0) paintsAtFirstWait = counter.Paints;
    };
    f.show();
    QElapsedTimer clock;
    clock.start();
    while (f.Player.Script->Lines.Count() <= 3 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(f.Player.Script->Lines.Count(), 3);
    EXPECT_EQ(f.Player.Script->Lines.Get(0), "Story");
    EXPECT_GT(paintsAtFirstWait, 0);  // the pause came after a painted frame
    EXPECT_EQ(t.Sleeper.Sleeps, std::vector<int>{100});
}

// Without the program's start-up (a window built by a test or a tool) the
// argument opens during construction, as before.
TEST(FirstFrame, AWindowNeverShownOpensItAtOnceWhenNotAsked)
{
    TestWindow t;
    const std::string story = t.WriteFile("story.snr", "Story\r\nfirst line\r\n.w\r\n.e\r\n");
    TMainForm& f = t.Create(story);
    EXPECT_EQ(f.Player.Script->Lines.Get(0), "Story");
}
