// A run that waits in a pause or a transition hands the thread back to the
// event loop; what the reader does meanwhile must never start a second run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "common/Doubles.h"
#include "shell/ShellTestSupport.h"
#include "shell/RunScheduler.h"

namespace {

// Lets the event loop run until the run in progress and everything held
// during it are done. False when that takes longer than the limit.
bool SettleWithin(TMainForm& f, int ms)
{
    QElapsedTimer t;
    t.start();
    while (f.RunInProgress()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Bitmap(const std::string& path, int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
}

} // namespace

TEST(RunInProgress, ASecondRunIsRefusedAndCommandsWaitForTheFirst)
{
    TestWindow t;
    t.UseLines({"t", "a", ".t 100", "b", ".w", "c", ".w"});
    auto& f = *t.Form;
    std::vector<std::string> order;
    t.Sleeper.OnSleep = [&](int) {
        ASSERT_TRUE(f.RunInProgress());
        // Straight into the run loop, through the desktop's click, and a command.
        f.Player.UnlockInput();
        f.MbtnClick();
        f.Dispatch(TMainForm::EventKind::Reader, [&] { order.push_back("click"); });
        f.Dispatch(TMainForm::EventKind::Command, [&] { order.push_back("command " + std::to_string(f.Player.LineCursor)); });
        order.push_back("slept");
    };
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    EXPECT_FALSE(f.RunInProgress());
    // The pause ran once; the page is the first run's, untouched by a second.
    EXPECT_EQ(t.Sleeper.Sleeps, std::vector<int>{100});
    EXPECT_EQ(t.Captions()[0], "a");
    EXPECT_EQ(t.Captions()[1], "b");
    EXPECT_EQ(t.Captions()[2], "");
    EXPECT_EQ(f.Player.LineCursor, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"slept", "command 5"}));
}

// The reader's inputs during each kind of wait, on the real event loop with
// real timers: a click, the bookmark keys and a menu shortcut. (The close
// box ends the run: see WayOutTest.)
class RunWaitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RunWaitTest, InputDuringTheWaitIsDroppedOrHeldAndTheStoryGoesOn)
{
    TestWindow t;
    t.RealSleeps = true;
    t.Create();
    auto& f = *t.Form;
    f.show();
    Bitmap(t.Folder + "bg.bmp", 640, 480, qRgb(200, 0, 0));
    Bitmap(t.Folder + "tall.bmp", 640, 520, qRgb(0, 0, 200));
    const std::string wait = GetParam();
    const std::string path = t.WriteFile("story.snr", "story\r\none\r\n.w\r\n" + wait +
                                                          "\r\ntwo\r\n.w\r\nthree\r\n.w\r\nfour\r\n.w\r\n");
    f.Dispatch(TMainForm::EventKind::Command, [&] { f.DropFile(path); });
    ASSERT_TRUE(SettleWithin(f, 60000));
    ASSERT_EQ(t.Captions()[0], "one");
    const int afterFirst = f.Player.LineCursor;
    f.Player.UnlockInput();

    bool injected = false;
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_TRUE(f.RunInProgress()) << "the run did not wait";
    QTimer::singleShot(150, &f, [&] {
        ASSERT_TRUE(f.RunInProgress());
        injected = true;
        PostClick(f.Mbtn);
        PostKey(&f, Qt::Key_Space, " ");
        PostKey(&f, Qt::Key_1, "1");
        QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
        QCoreApplication::sendEvent(&f, &s);  // bookmark は, held
        f.Save1->trigger();              // a menu command: bookmark い, held
    });
    ASSERT_TRUE(SettleWithin(f, 60000));
    // The wait lasted: the inputs came from a timer due while it went on.
    ASSERT_TRUE(injected);

    // The run stopped once, at its own wait; nothing ran twice.
    EXPECT_EQ(t.Captions()[0], "one");
    EXPECT_EQ(t.Captions()[1], "two");
    EXPECT_EQ(t.Captions()[2], "");
    const int afterRun = f.Player.LineCursor;
    EXPECT_GT(afterRun, afterFirst);
    EXPECT_TRUE(f.Player.CanAdvance);
    // The held commands ran in order after the run.
    EXPECT_EQ(t.Dialogs.Messages,
              (std::vector<std::string>{"しおり「は」を、ここに挟みました。", "しおり「い」を、ここに挟みました。"}));
    EXPECT_TRUE(f.isVisible());

    // The story goes on, and the bookmarks hold the state after the run.
    f.Player.UnlockInput();
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_TRUE(SettleWithin(f, 60000));
    EXPECT_EQ(t.Captions()[2], "three");
    for (int slot : {1, 3}) {
        f.Dispatch(TMainForm::EventKind::Command, [&] { f.Player.RestoreBookmark(slot); });
        ASSERT_TRUE(SettleWithin(f, 60000));
        EXPECT_EQ(f.Player.LineCursor, afterRun) << slot;
        EXPECT_EQ(t.Captions()[1], "two") << slot;
        EXPECT_EQ(t.Captions()[2], "") << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, RunWaitTest,
                         ::testing::Values(".t 400", ".x fade\r\n.b bg.bmp\r\n.x normal", ".u tall.bmp"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Pause" : info.index == 1 ? "Fade" : "Pan"); });

TEST(RunInProgress, TheWindowKeepsHandlingEventsWhileARunWaits)
{
    TestWindow t;
    t.RealSleeps = true;
    t.UseLines({"t", "a", ".t 600", "b", ".w"});
    auto& f = *t.Form;
    // Ticks of another timer while the run waits in its pause, the page
    // still without its next line: a 50 ms timer is due long before the
    // 600 ms pause ends, whatever the load.
    int ticksDuringPause = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (f.RunInProgress() && t.Captions()[1].empty()) ++ticksDuringPause;
    });
    other.start(50);
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    EXPECT_TRUE(f.RunInProgress());
    EXPECT_EQ(t.Captions()[1], "");
    ASSERT_TRUE(SettleWithin(f, 60000));
    EXPECT_GE(ticksDuringPause, 1) << "the event loop stood still during the pause";
    EXPECT_EQ(t.Captions()[1], "b");
}

// A way out of any run: the close box, 終了 and Escape end a run at its next
// pause or step, and the close question comes; a reader who stays reads on
// from where the run ended.
// A loop that counts in story flags with body in every round: its state
// never repeats, so only its length could end it (hours).
std::string CountingLoop(const std::string& body)
{
    std::string lines = "**L\r\n" + body + "\r\n";
    for (int i = 0; i < 20; ++i) {
        const std::string flag = (i < 10 ? "f0" : "f") + std::to_string(i), carry = "Carry" + std::to_string(i);
        lines += ".! " + flag + "\r\n.. " + carry + "\r\n.. nothing\r\n.f " + flag + " on\r\n.j L\r\n**" + carry +
                 "\r\n.f " + flag + " off\r\n";
    }
    return lines;
}

struct WayOutCase {
    const char* name;
    std::string wait;                      // what the run is doing when the reader asks
    std::function<void(TMainForm&)> leave;  // how the reader asks
    bool readsOnToTwo = true;               // the next click reaches "two" (a loop goes round again)
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class WayOutTest : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(WayOutTest, TheRunEndsAtItsNextWaitAndTheCloseQuestionComes)
{
    TestWindow t;
    t.RealSleeps = true;
    t.Create();
    auto& f = *t.Form;
    f.show();
    Bitmap(t.Folder + "bg.bmp", 640, 480, qRgb(200, 0, 0));
    // The lines as the run loop takes them (a scenario file would have a
    // wait put before each paragraph of text).
    std::vector<std::string> lines{"story", "one", ".w"};
    const std::string wait = GetParam().wait;
    for (size_t at = 0, end; at < wait.size(); at = end + 2) {
        end = std::min(wait.find("\r\n", at), wait.size());
        lines.push_back(wait.substr(at, end - at));
    }
    for (const char* l : {"two", ".w", "three", ".w"}) lines.push_back(l);
    t.UseLines(lines);
    f.Player.LineCursor = 1;
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_TRUE(SettleWithin(f, 60000));
    ASSERT_EQ(t.Captions()[0], "one");
    f.Player.UnlockInput();

    bool asked = false;
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_TRUE(f.RunInProgress()) << "the run did not wait";
    QTimer::singleShot(100, &f, [&] {
        ASSERT_TRUE(f.RunInProgress());
        asked = true;
        GetParam().leave(f);
    });
    // Each wait alone is far longer than this.
    ASSERT_TRUE(SettleWithin(f, 20000)) << "the run held the reader";
    ASSERT_TRUE(asked) << (t.Dialogs.Messages.empty() ? "" : t.Dialogs.Messages[0]);
    EXPECT_EQ(t.Dialogs.Messages, (std::vector<std::string>{"終了しますか？"}));
    EXPECT_TRUE(f.isVisible());  // the reader answered no
    EXPECT_EQ(t.Captions()[1], "");

    // The reader stays: the next click reads on.
    if (!GetParam().readsOnToTwo) return;
    f.Player.UnlockInput();
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_TRUE(SettleWithin(f, 20000));
    EXPECT_EQ(t.Captions()[1], "two");
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WayOutTest,
    ::testing::Values(
        WayOutCase{"CloseBoxInALongPause", ".t 600000",
                   [](TMainForm& f) { QCoreApplication::postEvent(&f, new QCloseEvent); }},
        WayOutCase{"ExitInALongPause", ".t 600000", [](TMainForm& f) { f.Exit->trigger(); }},
        WayOutCase{"EscapeInALongPause", ".t 600000", [](TMainForm& f) { PostKey(&f, Qt::Key_Escape, ""); }},
        WayOutCase{"CloseBoxInAPausingLoop", CountingLoop(".t 50"),
                   [](TMainForm& f) { QCoreApplication::postEvent(&f, new QCloseEvent); }, false},
        WayOutCase{"ExitInAFadingLoop", CountingLoop(".x fade\r\n.b bg.bmp\r\n.b nothing"),
                   [](TMainForm& f) { f.Exit->trigger(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });
