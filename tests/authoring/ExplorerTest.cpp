// qorix --explore: endings with their answers, errors, lines no path shows.
#include <gtest/gtest.h>

#include <sstream>

#include "common/Doubles.h"
#include "tools/Explorer.h"
#include "tools/ScratchFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

namespace {

std::string Explore(const std::string& path, int* status, size_t bound = 20000)
{
    std::ostringstream out, err;
    *status = RunExplore(path, out, err, bound);
    EXPECT_EQ(err.str(), "");
    return out.str();
}

TEST(Explore, FindsALineBehindAnImpossibleFlagTestAndEveryOutcome)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "hidden.snr",
                  "Hidden\nstart\n.f f01 on\n.! f02\n.. nothing\n.. skip\nhidden line\n**skip\n"
                  ".? yes,no\n.. y\n.. n\n.. nothing\n**y\nyes ending\n.e\n**n\n.t x\n");
    int status = 0;
    std::string report = Explore(folder + "hidden.snr", &status);
    for (size_t at; (at = report.find(folder)) != std::string::npos;) report.erase(at, folder.size());
    EXPECT_EQ(report,
              "hidden.snr: 4 states visited\n"
              "endings: 1\n"
              "  hidden.snr:15: ending\n"
              "    answers: A「yes」\n"
              "errors: 1\n"
              "  hidden.snr:17: error: 'x' は整数ではありません\n"
              "    answers: B「no」\n"
              "traps: 0\n"
              "never shown: 1\n"
              "  hidden.snr:7: hidden line\n"
              "distinct paths: 2\n");
    EXPECT_EQ(status, 1);
}

TEST(Explore, GlobalFlagsMakeASecondReadingAndTheBoundIsKept)
{
    const std::string folder = MakeTestFolder();
    // The second line shows only when the story is read again after its end.
    WriteTestFile(folder + "again.snr", "Again\n.! g00\n.. welcome\n.. nothing\nfirst\n.f g00 on\n.e\n**welcome\nwelcome back\n.e\n");
    int status = 0;
    const std::string report = Explore(folder + "again.snr", &status);
    EXPECT_NE(report.find("never shown: 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("answers: (no answers)\n"), std::string::npos) << report;
    EXPECT_NE(report.find(":10: ending\n"), std::string::npos) << report;
    EXPECT_EQ(status, 0);
    const std::string bounded = Explore(folder + "again.snr", &status, 1);
    EXPECT_NE(bounded.find("(bound of 1 reached: the search is not complete)"), std::string::npos) << bounded;
    EXPECT_EQ(status, 2);
}

TEST(Explore, TheDemoEndsCleanlyAlongEveryPath)
{
    int status = 0;
    const std::string report = Explore(std::string(QORIX_SOURCE_DIR) + "/examples/demo/demo.snr", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("endings: 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("errors: 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("never shown: 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("traps: 0\n"), std::string::npos) << report;
    // Each of the three first answers leads to the end.
    for (const char* first : {"answers: A「", "answers: B「", "answers: C「"})
        EXPECT_NE(report.find(first), std::string::npos) << first << "\n" << report;
}

// A novel's shape: twenty choices, each setting a flag, and a secret ending
// behind all twenty; 2^20 ways, far beyond a small bound. The report must say
// that it stopped short, count its paths as a lower bound, and never call the
// secret ending unreachable; a line no way of the flow reaches is.
std::string TwentyFlagStory()
{
    std::string s = "Twenty\n";
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        const std::string f = (i < 10 ? "f0" : "f") + n;
        s += "scene " + n + "\n.? on,off\n.. on" + n + "\n.. off" + n + "\n.. nothing\n**on" + n + "\n.f " + f +
             " on\n.j next" + n + "\n**off" + n + "\n.f " + f + " off\n**next" + n + "\n";
    }
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        s += std::string(".! ") + (i < 10 ? "f0" : "f") + n + "\n.. all" + n + "\n.. nothing\n.j plain\n**all" + n + "\n";
    }
    s += "the secret ending\n.w\n.e\n**plain\nthe plain ending\n.w\n.e\ndead line after the end\n";
    return s;
}

TEST(Explore, AtTheBoundTheReportIsALowerBoundAndCallsNothingReachableUnreachable)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "twenty.snr", TwentyFlagStory());
    int status = 0;
    const std::string report = Explore(folder + "twenty.snr", &status, 2000);
    EXPECT_EQ(status, 2) << report;
    EXPECT_NE(report.find("(bound of 2000 reached: the search is not complete)"), std::string::npos) << report;
    EXPECT_NE(report.find("distinct paths: at least "), std::string::npos) << report;
    EXPECT_EQ(report.find("never shown"), std::string::npos) << report;
    const size_t unreachable = report.find("unreachable: 1\n");
    const size_t notReached = report.find("not reached within the bound: ");
    ASSERT_NE(unreachable, std::string::npos) << report;
    ASSERT_NE(notReached, std::string::npos) << report;
    // The dead line is unreachable; the secret ending is, at worst, not reached yet.
    const size_t dead = report.find(": dead line after the end\n");
    EXPECT_GT(dead, unreachable);
    EXPECT_LT(dead, notReached);
    const size_t secret = report.find(": the secret ending\n");
    if (secret != std::string::npos) {
        EXPECT_GT(secret, notReached) << report;
    }
    EXPECT_EQ(report.find("traps: 0\n") != std::string::npos, true) << report;
    // The same in JSON, with its codes.
    std::ostringstream out, err;
    ExploreRun run;
    run.MaxStates = 2000;
    run.Json = true;
    EXPECT_EQ(RunExplore(folder + "twenty.snr", out, err, run), 2);
    const std::string json = out.str();
    EXPECT_NE(json.find("\"complete\":false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pathsAtLeast\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"code\":\"unreachable\""), std::string::npos) << json;
    EXPECT_EQ(json.find("never-shown"), std::string::npos) << json;
}

// A trap: a stop from which no ending can be reached, named by its line and
// the answers that lead into it.
TEST(Explore, ATrapIsNamedWithTheAnswersThatLeadIntoIt)
{
    struct Case {
        const char* name;
        const char* scenario;
        const char* trap;     // the report's line for it
        const char* answers;  // the way in
    } cases[] = {
        {"one answer loops for ever",
         "Trap\n.? go,stay\n.. out\n.. lost\n.. nothing\n**lost\nround and round\n.w\n.j lost\n**out\nbye\n.w\n.e\n",
         ":8: trap: no ending can be reached from here (entered from line 2)\n", "answers: B「stay」\n"},
        {"the story never ends", "Endless\n**top\nagain\n.w\n.j top\n", ":4: trap: no ending can be reached from here\n",
         "answers: (no answers)\n"},
        {"both answers of a later choice loop",
         "Later\n.? a,b\n.. x\n.. y\n.. nothing\n**x\nfine\n.w\n.e\n**y\n.? c,d\n.. p\n.. p\n.. nothing\n**p\nstuck\n.w\n.j p\n",
         ":11: trap: no ending can be reached from here (entered from line 2)\n", "answers: B「b」\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeTestFolder();
        WriteTestFile(folder + "trap.snr", c.scenario);
        int status = 0;
        const std::string report = Explore(folder + "trap.snr", &status);
        EXPECT_EQ(status, 1) << report;
        EXPECT_NE(report.find("traps: 1\n"), std::string::npos) << report;
        EXPECT_NE(report.find(c.trap), std::string::npos) << report;
        EXPECT_NE(report.find(c.answers), std::string::npos) << report;
        std::ostringstream out, err;
        ExploreRun run;
        run.Json = true;
        EXPECT_EQ(RunExplore(folder + "trap.snr", out, err, run), 1);
        EXPECT_NE(out.str().find("{\"code\":\"trap\""), std::string::npos) << out.str();
    }
}

} // namespace

#include "tools/Headless.h"

namespace {

// The demo is played from its UTF-8 source; its classic Shift-JIS copy must
// play exactly the same. Both play a copy: a play writes a save file beside its
// scenario, which in the source tree the next test would read.
TEST(DemoTwins, Utf8AndShiftJisPlayTheSameTranscript)
{
    const std::string dir = CopyDemoFolder(std::string(QORIX_SOURCE_DIR) + "/examples/demo", MakeTestFolder());
    const std::vector<std::string> inputs = {"click", "click", "a", "click", "click", "b", "click", "click",
                                             "click", "click", "click", "click", "click", "click", "click"};
    auto play = [&](const std::string& file) {
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadless(dir + file, inputs, out, err), 0) << err.str();
        std::string t = out.str();
        return t.substr(t.find('\n'));  // past the line naming the file
    };
    const std::string utf8 = play("demo.snr");
    EXPECT_GT(utf8.size(), 500u);
    EXPECT_EQ(utf8, play("demo-sjis.snr"));
}

// The tools' own program folders: a tool killed before it could clean up
// leaves one; the next tool removes those whose process is gone, and only
// those.
// --path-to gives the inputs that reach a line, and --headless, given them,
// shows it.
TEST(Explore, PathToGivesInputsThatHeadlessPlaysToTheLine)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "path.snr",
                  "Path\nfirst page\n.? left,right\n.. l\n.. r\n.. nothing\n**l\nleft page\n.w\n**r\n"
                  ".f f03 on\nright page\n.? up,down\n.. u\n.. d\n.. nothing\n**u\nup page\n.e\n**d\n.! f03\n"
                  ".. deep\n.. nothing\n.e\n**deep\nthe deep line\n.w\n.e\nnever\n");
    struct Case {
        const char* place;
        const char* inputs;  // the lines --path-to prints
        const char* shown;   // what the transcript then shows
    } cases[] = {
        // The jump waits for a click first (a wait is put in before it).
        {"26", "b\nb\nclick\n", "| the deep line"},
        {"deep", "b\nb\nclick\n", "| the deep line"},
        {"8", "a\n", "| left page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        std::ostringstream out, err;
        ExploreRun run;
        run.PathTo = c.place;
        EXPECT_EQ(RunExplore(folder + "path.snr", out, err, run), 0) << err.str();
        EXPECT_EQ(out.str(), c.inputs);
        std::vector<std::string> inputs;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) inputs.push_back(l);
        std::ostringstream transcript, herr;
        RunHeadless(folder + "path.snr", inputs, transcript, herr);
        const std::string t = transcript.str();
        EXPECT_NE(t.rfind(c.shown), std::string::npos) << t;
        EXPECT_GT(t.rfind(c.shown), t.rfind("> ")) << "shown after the last input\n" << t;
    }
    // A line no path reaches, and one that is no line at all.
    std::ostringstream out, err;
    ExploreRun run;
    run.PathTo = "29";
    EXPECT_EQ(RunExplore(folder + "path.snr", out, err, run), 1);
    EXPECT_NE(err.str().find("no path reaches 29"), std::string::npos) << err.str();
    run.PathTo = "nolabel";
    EXPECT_EQ(RunExplore(folder + "path.snr", out, err, run), 2);
    EXPECT_EQ(out.str(), "");
}

TEST(ScratchFolder, RemovesTheFoldersOfProcessesThatAreGone)
{
    const std::string temp = MakeTestFolder();
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temp));
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string abandoned = temp + "qorix-" + std::to_string(gone) + "-aB3xYz";
    const std::string alive = temp + "qorix-" + std::to_string(::getppid()) + "-aB3xYz";
    const std::string other = temp + "qorix-notes";
    for (const std::string& d : {abandoned, alive, other}) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(d)));
        WriteTestFile(d + "/tempsnr", "kept?");
    }
    {
        TScratchFolder folder;
        ASSERT_TRUE(folder.IsValid());
        EXPECT_EQ(folder.Path().rfind(temp + "qorix-" + std::to_string(::getpid()) + "-", 0), 0u) << folder.Path();
        EXPECT_FALSE(QDir(QString::fromStdString(abandoned)).exists());
        EXPECT_TRUE(QDir(QString::fromStdString(alive)).exists());
        EXPECT_TRUE(QDir(QString::fromStdString(other)).exists());
        WriteTestFile(folder.Path() + "tempsnr", "a reading");
    }
    // Its own folder goes with it.
    EXPECT_EQ(QDir(QString::fromStdString(temp)).entryList({"qorix-*"}, QDir::Dirs).size(), 2);
    if (oldTemp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTemp);
}

} // namespace
