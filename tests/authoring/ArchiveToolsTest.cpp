// The authors' tools take an archive as the window does: --check every
// scenario inside it, --explore the most likely one, each named through the
// archive; a refused archive is one finding that says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "base/Sjis.h"
#include "common/ArchiveMaker.h"
#include "common/Doubles.h"
#include "tools/Checker.h"
#include "tools/Explorer.h"

using namespace archive_maker;

namespace {

// Each test gets a fresh folder, and XDG_CACHE_HOME points into it for the test's length, so
// anything the tools keep under the cache directory stays with that test.
class ArchiveToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTestFolder();
        const char* old = std::getenv("XDG_CACHE_HOME");
        // An unset variable and an empty one differ. hadCache records which it was, so TearDown
        // unsets it again instead of leaving it set to an empty string.
        oldCache = old ? old : "";
        hadCache = old != nullptr;
        setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadCache) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    std::string folder, oldCache;
    bool hadCache = false;
};

TEST_F(ArchiveToolsTest, CheckNamesEachScenarioThroughTheArchive)
{
    const std::string archive = folder + "story.lzh";
    // A Shift-JIS-named scenario whose .q line is an unknown command, with a plain .txt beside it.
    // Both are checked and each is named as the archive path, a slash and the member's name; the
    // one error makes the status 1.
    WriteTestFile(archive, Lzh({{S("本編.snr"), "", "T\r\n.q\r\n.e\r\n"}, {"side.txt", "", "plain text\r\n"}}));
    std::ostringstream out;
    EXPECT_EQ(RunCheck({archive}, out, CheckFormat::Json), 1);
    const std::string report = out.str();
    EXPECT_NE(report.find("\"" + archive + "/本編.snr\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"" + archive + "/side.txt\""), std::string::npos) << report;
    EXPECT_NE(report.find("command-unknown"), std::string::npos) << report;

    std::ostringstream one;
    // An archive path followed by a member name checks only that member. The plain text has no
    // findings, so the status is 0 and nothing is printed.
    EXPECT_EQ(RunCheck({archive + "/side.txt"}, one), 0);
    EXPECT_EQ(one.str(), "");
}

TEST_F(ArchiveToolsTest, RefusedArchiveIsOneFinding)
{
    const std::string archive = folder + "evil.zip";
    // A member named with ../ gets the whole archive refused. The report starts with the archive's
    // own path and an error, and carries file-unreadable.
    WriteTestFile(archive, Zip({{"../evil.snr", "T\r\n"}}));
    std::ostringstream out;
    EXPECT_EQ(RunCheck({archive}, out), 1);
    EXPECT_EQ(out.str().rfind(archive + ": error: ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("外を指して"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("[file-unreadable]"), std::string::npos) << out.str();
}

TEST_F(ArchiveToolsTest, ExploreTakesTheMostLikelyScenario)
{
    const std::string archive = folder + "story.zip";
    WriteTestFile(archive, Zip({{"readme.txt", "open main.snr"}, {"main.snr", "T\r\nthe story\r\n.e\r\n"}}));
    std::ostringstream out, err;
    EXPECT_EQ(RunExplore(archive, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind(archive + "/main.snr", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("endings: 1"), std::string::npos) << out.str();

    std::ostringstream none, why;
    WriteTestFile(folder + "empty.zip", Zip({{"a.jpg", "x"}}));
    // An archive holding only a picture has no scenario to explore: the status is 2 and the reason
    // goes to the error stream.
    EXPECT_EQ(RunExplore(folder + "empty.zip", none, why), 2);
    EXPECT_NE(why.str().find("シナリオファイル（.snr、.txt）がありません"), std::string::npos) << why.str();
}

} // namespace
