// The recent-file list file: start-up load with its padding, shutdown save.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "base/Errors.h"
#include "common/Doubles.h"
#include "persist/PersistSupport.h"

namespace {

// Path is the list file inside the test folder, and Entries reads the player's first three recent
// entries, asked for by the numbers 1 to 3.
class RecentFileTest : public ::testing::Test {
protected:
    std::string Path() const { return tw.Folder + "mepla.rdf"; }
    Lines Entries() { return {tw.Player->Recent.Entry(1), tw.Player->Recent.Entry(2), tw.Player->Recent.Entry(3)}; }
    TestPlayer tw;
};

// With no file, a start creates one that holds three empty CR LF lines, and it shows no message.
TEST_F(RecentFileTest, NoFileGivesThreeEmptyEntries)
{
    tw.Create();
    EXPECT_EQ(ReadFileBytes(Path()), "\r\n\r\n\r\n");
    EXPECT_EQ(Entries(), Lines(3));
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
}

// bytes is what lies in the file before the start; written is every line the file holds
// afterwards, and its first three are the entries.
struct StartCase {
    const char* name;
    std::string bytes;
    Lines written;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTest : public RecentFileTest, public ::testing::WithParamInterface<StartCase> {};

// A file of fewer than five lines gets three empty lines added after its own. For example,
// "a\nb\n" is two lines and becomes a, b and three empty lines, five in all. A lone CR also ends a
// line, so "a\r\nb\rc\n\n" counts four lines and becomes seven.
TEST_P(StartTest, PaddedBelowFiveLines)
{
    tw.WriteFile("mepla.rdf", GetParam().bytes);
    tw.Create();
    EXPECT_EQ(ReadFileBytes(Path()), Join(GetParam().written));
    const Lines& w = GetParam().written;
    // Only the first three lines become entries, even when the file holds seven.
    EXPECT_EQ(Entries(), (Lines{w[0], w[1], w[2]}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartTest,
    ::testing::Values(StartCase{"Empty", "", {"", "", ""}},
                      StartCase{"OneLine", "a", {"a", "", "", ""}},
                      StartCase{"TwoLines", "a\nb\n", {"a", "b", "", "", ""}},
                      StartCase{"FourLines", "a\r\nb\rc\n\n", {"a", "b", "c", "", "", "", ""}},
                      StartCase{"FiveLinesKept", "a\r\nb\r\nc\r\nd\r\ne\r\n", {"a", "b", "c", "d", "e"}},
                      StartCase{"SevenLinesKept", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", {"1", "2", "3", "4", "5", "6", "7"}},
                      // Names are bytes: Shift-JIS stays Shift-JIS.
                      StartCase{"ShiftJisName", S("/物語/本.snr") + "\r\n", {S("/物語/本.snr"), "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that changes nothing in the list leaves its file alone: the same
// file, not a copy written over it (each write waits for the disk).
TEST_F(RecentFileTest, AStartThatChangesNothingWritesNothing)
{
    // The file's inode, or 0 when stat fails. A write that replaces the file gives it a new inode,
    // so an unchanged inode shows that nothing was written.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(Path().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    tw.WriteFile("mepla.rdf", "a\r\nb\r\nc\r\nd\r\ne\r\n");
    const ino_t before = inode();
    tw.Create();
    EXPECT_EQ(inode(), before);
    // Destroying the player lets the next Create run as a fresh start.
    tw.Player.reset();
    // Lines ending in LF alone are written back in CR LF, as always.
    tw.WriteFile("mepla.rdf", "a\nb\nc\nd\ne\n");
    const ino_t lf = inode();
    tw.Create();
    EXPECT_NE(inode(), lf);
    EXPECT_EQ(ReadFileBytes(Path()), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}

// Dropping the story makes the entries story, 1 and 2. These go over lines one to three, and lines
// four to seven of the old file stay as they were.
TEST_F(RecentFileTest, ShutdownWritesTheEntriesInForceOverTheFirstThreeLines)
{
    tw.WriteFile("mepla.rdf", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    tw.Create();
    const std::string story = tw.WriteFile("story.snr", "T\nx\n");
    tw.Player->DropFile(story);
    tw.Player->Close();
    EXPECT_EQ(FileLines(Path()), (Lines{story, "1", "2", "4", "5", "6", "7"}));
}

TEST_F(RecentFileTest, EntriesSurviveARestart)
{
    tw.Create();
    const std::string a = tw.WriteFile("a.snr", "T\n"), b = tw.WriteFile("b.snr", "T\n");
    tw.Player->DropFile(a);
    tw.Player->DropFile(b);
    tw.Player->Close();
    tw.Player.reset();
    tw.Create();
    // The last file dropped comes first.
    EXPECT_EQ(Entries(), (Lines{b, a, ""}));
    // The second start padded the three lines of the first to six.
    EXPECT_EQ(FileLines(Path()), (Lines{b, a, "", "", "", ""}));
    // Opening entry 2 moves a to the front.
    tw.Player->Guarded([&] { tw.Player->OpenRecent(2); });
    EXPECT_EQ(tw.Player->ScenarioPath, a);
    EXPECT_EQ(Entries(), (Lines{a, b, ""}));
}

// A folder stands at the file's path, so the file cannot be created. The EISDIR reason is reported
// once at start and again at shutdown.
TEST_F(RecentFileTest, UnwritableFileIsReportedAtStartAndAtShutdown)
{
    std::filesystem::create_directory(Path());
    tw.Create();
    const std::string message = "ﾌｧｲﾙ " + Path() + " を作成できません\n" + WriteFailureReason(EISDIR);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{message}));
    EXPECT_EQ(Entries(), Lines(3));
    tw.Player->Close();
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{message, message}));
}

TEST_F(RecentFileTest, ReadOnlyFileIsKeptAtShutdown)
{
    tw.WriteFile("mepla.rdf", "a\r\nb\r\nc\r\nd\r\ne\r\n");
    tw.Create();
    ::chmod(tw.Folder.c_str(), 0777);
    ::chmod(Path().c_str(), 0444);
    const std::string story = tw.WriteFile("story.snr", "T\nx\n");
    tw.Player->DropFile(story);
    {
        // Close runs as an ordinary user, so the file's read-only mode applies, as it would not
        // for root.
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        tw.Player->Close();
    }
    ::chmod(tw.Folder.c_str(), 0700);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"ﾌｧｲﾙ " + Path() + " を作成できません\n" + WriteFailureReason(EACCES)}));
    EXPECT_EQ(ReadFileBytes(Path()), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}

} // namespace

// A name holding LF or CR would split across lines in this line-based file. Such a story still
// opens, but the list and the file stay as they were, with no message.
TEST_F(RecentFileTest, AStoryWhoseNameHoldsALineBreakOpensButIsNotListed)
{
    tw.Create();
    const std::string kept = tw.WriteFile("kept.snr", "T\nx\n.w\n");
    tw.Player->DropFile(kept);
    for (const char* name : {"two\nlines.snr", "carriage\rreturn.snr"}) {
        const std::string odd = tw.WriteFile(name, "Odd\nline\n.w\n");
        tw.Player->Guarded([&] { tw.Player->DropFile(odd); });
        EXPECT_EQ(tw.Player->ScenarioPath, odd);
        EXPECT_EQ(tw.Player->View().Lines[0].Caption, "line") << "it opened and plays";
        EXPECT_EQ(Entries(), (Lines{kept, "", ""})) << "the list is as it was";
    }
    tw.Player->Close();
    EXPECT_EQ(FileLines(Path()), (Lines{kept, "", ""}));
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
}
