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
    EXPECT_NE(bounded.find("bound reached"), std::string::npos) << bounded;
}

TEST(Explore, TheDemoEndsCleanlyAlongEveryPath)
{
    int status = 0;
    const std::string report = Explore(std::string(QORIX_SOURCE_DIR) + "/examples/demo/demo.snr", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("endings: 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("errors: 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("never shown: 0\n"), std::string::npos) << report;
    // Each of the three first answers leads to the end.
    for (const char* first : {"answers: A「", "answers: B「", "answers: C「"})
        EXPECT_NE(report.find(first), std::string::npos) << first << "\n" << report;
}

} // namespace

#include "tools/Headless.h"

namespace {

// The demo is played from its UTF-8 source; its classic Shift-JIS copy must
// play exactly the same.
TEST(DemoTwins, Utf8AndShiftJisPlayTheSameTranscript)
{
    const std::string dir = std::string(QORIX_SOURCE_DIR) + "/examples/demo/";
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
