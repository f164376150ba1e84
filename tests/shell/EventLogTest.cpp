// The lines the window writes for scripts that drive it (QORIX_EVENT_LOG):
// at rest only when the story takes input again, once per rest, and nothing
// at all without the variable.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>

#include "common/Doubles.h"
#include "shell/EventLog.h"
#include "shell/ShellTestSupport.h"

namespace {

// The lines of the log; without the window's size and the blinking mark,
// which come from timers of their own, unless ALL.
std::vector<std::string> ReadLines(const QString& path, bool all = false)
{
    std::vector<std::string> lines;
    std::ifstream in(QFile::encodeName(path).toStdString());
    for (std::string line; std::getline(in, line);)
        if (all || (line.rfind("size ", 0) != 0 && line.rfind("mark ", 0) != 0)) lines.push_back(line);
    return lines;
}

class EventLog : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path = Dir.path() + "/events.log";
    void SetUp() override { qputenv("QORIX_EVENT_LOG", QFile::encodeName(Path)); }
    void TearDown() override { qunsetenv("QORIX_EVENT_LOG"); }
};

TEST_F(EventLog, StoppedWhenTheStoryTakesInputAgainAndOncePerRest)
{
    TestWindow t;
    t.UseLines({"t", "a", ".t 100", "b", ".w", "c", ".w"});
    auto& f = *t.Form;
    f.show();
    QCoreApplication::processEvents();
    const std::vector<std::string> shown = ReadLines(Path, true);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "size 640x480"), shown.end()) << "the window's size once drawn";
    const auto tick = [&] { f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); }); };
    tick();
    // The story stands on its first page.
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page", "ready", "stopped"}));

    // The pause locks input: no line until the lock's tick lifts it.
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_EQ(t.Captions()[1], "b");
    ASSERT_TRUE(f.Player.InputLocked);
    EXPECT_EQ(ReadLines(Path).size(), 3u) << "at rest only once input is taken";
    tick();
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page", "ready", "stopped", "stopped"}));
    tick();
    EXPECT_EQ(ReadLines(Path).size(), 4u) << "a tick with nothing done is no new rest";

    // A click without a pause: at rest at once; a mode is named when it changes.
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    f.Dispatch(TMainForm::EventKind::Command, [&] { f.Player.SetSkip(true); });
    f.Dispatch(TMainForm::EventKind::Command, [&] { f.Player.SetSkip(false); });
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page", "ready", "stopped", "stopped", "stopped",
                                                         "mode skip on", "stopped", "mode skip off", "stopped"}));
}

// What a start-up benchmark waits for: the story named on the command line
// has drawn its first page, though a pause on it keeps input locked until
// the tick; the title screen before it is no page, and a second page is not
// a first.
TEST_F(EventLog, FirstPageOnceTheStartingStoryHasStopped)
{
    TestWindow t;
    t.ArgumentAfterFirstFrame = true;
    const std::string story = t.WriteFile("story.snr", "t\r\n.t 100\r\na\r\n.w\r\nb\r\n.w\r\n");
    TMainForm& f = t.Create(story);
    EXPECT_TRUE(ReadLines(Path).empty()) << "nothing before the window shows";
    f.show();
    for (int i = 0; i < 100 && t.Captions()[0] != "a"; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(t.Captions()[0], "a");
    ASSERT_TRUE(f.Player.InputLocked);
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page"}));
    f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page", "ready", "stopped"}));
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    ASSERT_EQ(t.Captions()[1], "b");
    EXPECT_EQ(ReadLines(Path), (std::vector<std::string>{"first page", "ready", "stopped", "stopped"}));
}

TEST_F(EventLog, NothingIsWrittenWithoutTheVariable)
{
    qunsetenv("QORIX_EVENT_LOG");
    EXPECT_FALSE(EventLogOn());
    TestWindow t;
    t.UseLines({"t", "a", ".w", "b", ".w"});
    auto& f = *t.Form;
    f.show();
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });
    f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
    LogEvent("stopped");
    EXPECT_FALSE(QFileInfo::exists(Path));
}

} // namespace

// A line asked for during a job is written once the job has ended: writing it
// hands the queued events and timers over, which must never be handled in the
// middle of a job.
TEST_F(EventLog, ALineShownDuringAJobWaitsForItsEnd)
{
    TestWindow t;
    t.UseLines({"t", "a", ".w", "b", ".w"});
    auto& f = *t.Form;
    f.show();
    f.MarkDelayMs = 0;
    f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
    f.MarkTick();  // at rest: the mark is drawn at once
    ASSERT_EQ(ReadLines(Path, true).back(), "mark on");
    std::vector<std::string> inJob;
    // Inside a job the window is busy: the mark goes away, its line waits.
    f.Dispatch(TMainForm::EventKind::Command, [&] {
        f.MarkTick();
        inJob = ReadLines(Path, true);
    });
    EXPECT_EQ(inJob.back(), "mark on");
    const std::vector<std::string> after = ReadLines(Path, true);
    ASSERT_GT(after.size(), inJob.size());
    EXPECT_EQ(after[inJob.size()], "mark off");
}

// The same for a run of the story on the stack outside any job (one started
// by a direct call): a line asked for while it pauses (here the window's new
// size, handed over in the pause) waits for the next job's end.
TEST_F(EventLog, ALineShownDuringARunOutsideAJobWaitsToo)
{
    TestWindow t;
    t.UseLines({"t", "a", ".w", ".t 100", "b", ".w"});
    auto& f = *t.Form;
    f.show();
    f.Dispatch(TMainForm::EventKind::Reader, [&] { f.MbtnClick(); });  // to the first wait
    f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
    std::vector<std::string> inRun;
    t.Sleeper.OnSleep = [&](int) {
        ASSERT_TRUE(f.Player.Running());
        f.resize(700, 520);
        QCoreApplication::processEvents();
        inRun = ReadLines(Path, true);
    };
    f.MbtnClick();  // the run, not as a job
    t.Sleeper.OnSleep = nullptr;
    ASSERT_FALSE(inRun.empty()) << "the run did not pause";
    EXPECT_EQ(std::count(inRun.begin(), inRun.end(), "size 700x520"), 0);
    f.Dispatch(TMainForm::EventKind::Tick, [&] { f.WaitTimerTimer(); });
    const std::vector<std::string> after = ReadLines(Path, true);
    EXPECT_EQ(std::count(after.begin(), after.end(), "size 700x520"), 1);
}
