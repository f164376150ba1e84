// Opening scenarios through the drop, the open dialog and the recent entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Sjis.h"
#include "common/Doubles.h"

namespace {

using Lines = std::vector<std::string>;

// Concatenates `unit` n times; a zero or negative count gives an empty string.
std::string Rep(const std::string& unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// The tests show that 20 of these fill one display line and a 21st starts a new one.
const std::string A = S("あ");

// Reads a file back through the line list, so tests can compare its lines or count them, as with
// the 139 lines of a saved state file.
Lines FileLines(const std::string& path)
{
    TStringList l;
    l.LoadFromFile(path);
    return l.Lines();
}

// Drives one test player through the same guarded entry points the window uses, so a failed open
// shows up as a message in `tw.Dialogs.Messages` instead of an exception.
class OpenScenarioTest : public ::testing::Test {
protected:
    // `Create` must run before `F()`, which dereferences the player without a check.
    void SetUp() override { tw.Create(); }
    TPlayer& F() { return *tw.Player; }
    // As the window's event handlers run them: an error becomes a message.
    void Drop(const std::string& path) { F().Guarded([&] { F().DropFile(path); }); }
    void Recent(int n) { F().Guarded([&] { F().OpenRecent(n); }); }
    // The path is queued before the dialog is shown, so the dialog returns it; with nothing
    // queued, the dialog counts as cancelled.
    void Choose(const std::string& path)
    {
        tw.Dialogs.OpenAnswers.push_back(path);
        F().Guarded([&] { F().ChooseScenario(); });
    }
    // Recent entries are numbered from 1, and unused slots read as empty strings.
    Lines RecentEntries() { return {F().Recent.Entry(1), F().Recent.Entry(2), F().Recent.Entry(3)}; }
    // The state after an open that reset the player and then failed: four script lines ending in
    // `.e`, the reset path, save and load off, and the default title.
    void ExpectNoScenario()
    {
        EXPECT_FALSE(F().CanAdvance);
        EXPECT_EQ(F().Script->Lines.Lines(), (Lines{"", "", "", ".e"}));
        EXPECT_EQ(F().ScenarioPath, "mepla");
        EXPECT_FALSE(F().View().SaveEnabled);
        EXPECT_FALSE(F().View().LoadEnabled);
        EXPECT_EQ(tw.Stage.Title, "Qorix");
    }
    TestPlayer tw;
};

// The 25-character line is broken into 20 and 5 display lines. Each paragraph is then followed by
// `.w` and the script by `.e`. The title line gets no `.w`.
TEST_F(OpenScenarioTest, TextFileIsBrokenCopiedExpandedAndPlayed)
{
    const std::string path = tw.WriteFile("story.txt", S("題名") + "\r\n" + Rep(A, 25) + "\r\n" + S("「次」"));
    Drop(path);
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_EQ(F().Script->Lines.Lines(), (Lines{S("題名"), Rep(A, 20), Rep(A, 5), ".w", S("「次」"), ".w", ".e"}));
    // The working copy holds the broken lines, before terminator and expansion.
    EXPECT_EQ(ReadFileBytes(tw.Folder + "tempsnr"), S("題名") + "\r\n" + Rep(A, 20) + "\r\n" + Rep(A, 5) + "\r\n" + S("「次」") + "\r\n");
    EXPECT_EQ(tw.Stage.Title, S("題名"));
    EXPECT_EQ(F().ScenarioFolder, tw.Folder);
    EXPECT_TRUE(F().View().SaveEnabled);
    EXPECT_TRUE(F().View().LoadEnabled);
    EXPECT_EQ(FileLines(tw.Folder + "story.ssv").size(), 139u);
    // Play started and stopped at the first wait.
    EXPECT_EQ(tw.Captions(), (Lines{Rep(A, 20), Rep(A, 5), "", "", "", "", "", "", "", ""}));
    // Play stopped at the `.w` at index 3, so the cursor points at index 4, the bracketed line.
    EXPECT_EQ(F().LineCursor, 4);
    EXPECT_EQ(RecentEntries(), (Lines{path, "", ""}));
}

// One file-name suffix and whether its 21-character line should come out broken.
struct ExtensionCase {
    const char* ext;
    bool broken;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << "'" << c.ext << "'"; }

class ExtensionTest : public OpenScenarioTest, public ::testing::WithParamInterface<ExtensionCase> {};

// Only `.txt` and `.TXT` are broken. A scenario read as-is keeps its 21-character line, followed
// by three empty lines before the `.w`.
TEST_P(ExtensionTest, OnlyTxtInEitherCaseIsBroken)
{
    // The dialog does not check the extension, so every name opens.
    Choose(tw.WriteFile(std::string("s") + GetParam().ext, "T\n" + Rep(A, 21) + "\n"));
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    const Lines broken{"T", Rep(A, 20), A, ".w", ".e"};
    const Lines whole{"T", Rep(A, 21), "", "", "", ".w", ".e"};
    EXPECT_EQ(F().Script->Lines.Lines(), GetParam().broken ? broken : whole);
}

INSTANTIATE_TEST_SUITE_P(Names, ExtensionTest,
                         ::testing::Values(ExtensionCase{".txt", true}, ExtensionCase{".TXT", true},
                                           ExtensionCase{".Txt", false}, ExtensionCase{".snr", false},
                                           ExtensionCase{".dat", false}, ExtensionCase{"", false}));

// Two ASCII bytes form one unit, so "//" plus 19 characters makes 20 units. The opening bracket
// may not end a line, so it starts the second display line. Only the first display line is dropped
// as a comment.
TEST_F(OpenScenarioTest, LongCommentInTextLosesOnlyItsFirstDisplayLine)
{
    Drop(tw.WriteFile("c.txt", "T\na\n//" + Rep(A, 19) + S("「続き") + "\n"));
    // The continuation begins with a bracket and waits like any paragraph.
    EXPECT_EQ(F().Script->Lines.Lines(), (Lines{"T", "a", ".w", S("「続き"), ".w", ".e"}));
}

// Global flags and the scenario folder survive the failed open; only the player's story state is
// reset.
TEST_F(OpenScenarioTest, MissingFileLeavesNoScenario)
{
    const std::string a = tw.WriteFile("a.snr", "T\nline\n.w\nmore\n");
    Drop(a);
    F().GlobalFlags[5] = 1;
    const std::string folder = F().ScenarioFolder;
    Drop(tw.Folder + "gone.snr");
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"このシナリオファイルは存在しません"}));
    ExpectNoScenario();
    EXPECT_EQ(RecentEntries(), (Lines{a, "", ""}));
    EXPECT_EQ(F().ScenarioFolder, folder);
    EXPECT_EQ(F().GlobalFlags[5], 1);
    // The open reset the player first, and clicks do nothing now.
    EXPECT_EQ(tw.Captions(), Lines(10));
    F().Advance();
    EXPECT_EQ(tw.Captions(), Lines(10));
}

// The failed open of entry 2 neither removes it nor moves it to the top, so the order stays b, a.
TEST_F(OpenScenarioTest, DeletedRecentEntryStaysInTheList)
{
    const std::string a = tw.WriteFile("a.snr", "T\nx\n");
    const std::string b = tw.WriteFile("b.snr", "T\ny\n");
    Drop(a);
    Drop(b);
    std::filesystem::remove(a);
    Recent(2);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"このシナリオファイルは存在しません"}));
    EXPECT_EQ(RecentEntries(), (Lines{b, a, ""}));
    ExpectNoScenario();
}

// The list holds three entries, newest first, and opening an entry moves it to the top.
TEST_F(OpenScenarioTest, RecentListRotation)
{
    const std::string a = tw.WriteFile("a.snr", "T\n"), b = tw.WriteFile("b.snr", "T\n"),
                      c = tw.WriteFile("c.snr", "T\n"), d = tw.WriteFile("d.snr", "T\n");
    Drop(a);
    Drop(b);
    Drop(c);
    EXPECT_EQ(RecentEntries(), (Lines{c, b, a}));
    Recent(1);  // the top entry: nothing moves
    EXPECT_EQ(RecentEntries(), (Lines{c, b, a}));
    Recent(2);  // the second swaps with the first
    EXPECT_EQ(RecentEntries(), (Lines{b, c, a}));
    Recent(3);  // the third rotates to the top
    EXPECT_EQ(RecentEntries(), (Lines{a, b, c}));
    Drop(d);  // a new one pushes the last out
    EXPECT_EQ(RecentEntries(), (Lines{d, a, b}));
    // Another spelling of the same file is the same entry, kept by the
    // file's one name: it moves to the top.
    Drop(tw.Folder + "./a.snr");
    EXPECT_EQ(RecentEntries(), (Lines{a, d, b}));
    // The path goes through a folder that does not exist, so the file cannot be found. This drop
    // gives the single message checked at the end.
    Drop(tw.Folder + "sub/../b.snr");
    EXPECT_EQ(RecentEntries(), (Lines{a, d, b})) << "a folder that does not exist leads nowhere";
    std::filesystem::create_directory(tw.Folder + "sub");
    Drop(tw.Folder + "sub/../b.snr");
    EXPECT_EQ(RecentEntries(), (Lines{b, a, d}));
    EXPECT_EQ(tw.Dialogs.Messages, std::vector<std::string>{"このシナリオファイルは存在しません"});
}

// Opening an empty slot does not even reset: the path stays empty rather than taking the reset
// value.
TEST_F(OpenScenarioTest, EmptyRecentEntryDoesNothing)
{
    Recent(3);
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_FALSE(F().CanAdvance);
    EXPECT_EQ(F().ScenarioPath, "");
}

// The drop checks the suffix before any reset, so the `.Snr` file is refused and the first
// scenario stays on screen.
TEST_F(OpenScenarioTest, DropRefusesOtherExtensionsWithoutReset)
{
    Drop(tw.WriteFile("a.snr", "T\nshown\n.w\n"));
    tw.Dialogs.Messages.clear();
    Drop(tw.WriteFile("b.Snr", "T\nother\n"));
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"「.txt」「.snr」のファイルしかシナリオファイルとして読めません"}));
    EXPECT_EQ(tw.Captions()[0], "shown");
    EXPECT_EQ(F().ScenarioPath, tw.Folder + "a.snr");
}

// Three 90-byte folder names plus a 64-byte file name make a path over 300 bytes. It must be kept
// whole in both the player and the recent list.
TEST_F(OpenScenarioTest, DroppedLongNameIsNotCut)
{
    std::string dir = tw.Folder;
    for (int i = 0; i < 3; ++i) dir += std::string(90, static_cast<char>('a' + i)) + "/";
    const std::string path = dir + std::string(60, 'z') + ".snr";
    ASSERT_GT(path.size(), 300u);
    std::filesystem::create_directories(dir);
    tw.WriteFile(path.substr(tw.Folder.size()), "T\nlong\n");
    Drop(path);
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_EQ(F().ScenarioPath, path);
    EXPECT_EQ(F().Recent.Entry(1), path);
    EXPECT_EQ(tw.Captions()[0], "long");
}

// No answer is queued, so the dialog is cancelled. The three-line script, with no `.e`, shows the
// player was never reset.
TEST_F(OpenScenarioTest, CancelledDialogChangesNothing)
{
    F().Guarded([&] { F().ChooseScenario(); });
    EXPECT_EQ(tw.Dialogs.OpenShown, 1);
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_EQ(F().ScenarioPath, "");
    EXPECT_EQ(F().Script->Lines.Lines(), (Lines{"", "", ""}));
}

// A named pipe exists but cannot be read as a scenario. It is still entered in the recent list,
// but no state file is written for it.
TEST_F(OpenScenarioTest, UnreadableScenarioIsNamedAndLeavesNoScenario)
{
    const std::string path = tw.Folder + "pipe.snr";
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    Drop(path);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"ﾌｧｲﾙ " + path + " は開けません"}));
    ExpectNoScenario();
    EXPECT_EQ(F().Recent.Entry(1), path);
    EXPECT_FALSE(std::filesystem::exists(tw.Folder + "pipe.ssv"));
}

// Nothing reads the working copy back: a story opens without it, and the
// reader hears why once while the program runs.
TEST_F(OpenScenarioTest, UnwritableWorkingCopyIsNamedOnceAndTheStoryOpens)
{
    // A folder with the working copy's name makes writing that copy fail with `EISDIR`.
    std::filesystem::create_directory(tw.Folder + "tempsnr");
    Drop(tw.WriteFile("a.snr", "T\nx\n.w\n"));
    EXPECT_EQ(tw.Dialogs.Messages,
              (Lines{"ﾌｧｲﾙ " + tw.Folder + "tempsnr を作成できません\n" + WriteFailureReason(EISDIR) +
                     "\n（作業用のコピーです。書けなくても物語はそのまま読めます。）"}));
    EXPECT_EQ(tw.Captions()[0], "x");
    EXPECT_TRUE(F().View().SaveEnabled);
    EXPECT_EQ(FileLines(tw.Folder + "a.ssv").size(), 139u);
    Drop(tw.WriteFile("b.snr", "T\ny\n.w\n"));
    // The second open fails to write the copy again but adds no message.
    EXPECT_EQ(tw.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(tw.Captions()[0], "y");
}

// Runs in another working folder while it lives.
class InFolder {
public:
    // Saves the current folder before changing it, so the destructor can go back.
    explicit InFolder(const std::string& folder) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // The `error_code` overload keeps the destructor from throwing if the old folder is gone.
    ~InFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

private:
    std::filesystem::path old_;
};

// Every picture and music name begins with the scenario's folder, and
// bookmarks keep those names: a story opened by a relative path is held by
// its absolute one, so its files are found from any working folder later.
TEST_F(OpenScenarioTest, RelativePathIsHeldAsAbsolute)
{
    // The `.b` line names the picture relative to the scenario folder, with a backslash kept as
    // written.
    tw.WriteFile("story/s.snr", "T\nfirst\n.w\n.b cg\\bg.bmp\nsecond\n.w\n");
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    tw.WriteFile("story/cg/bg.bmp", bmp.toStdString());
    {
        InFolder in(tw.Folder);
        // The relative path resolves only while the working folder is `tw.Folder`.
        Drop("story/s.snr");
    }
    const std::string path = tw.Folder + "story/s.snr";
    EXPECT_EQ(F().ScenarioPath, path);
    EXPECT_EQ(F().ScenarioFolder, tw.Folder + "story/");
    EXPECT_EQ(RecentEntries(), (Lines{path, "", ""}));
    EXPECT_EQ(FileLines(tw.Folder + "story/s.ssv").size(), 139u);
    {
        // Advancing from the root folder still finds the picture, because the stored folder is
        // absolute.
        InFolder in("/");
        F().Guarded([&] { F().Advance(); });
    }
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_EQ(F().Screen.BackPicName, tw.Folder + "story/cg\\bg.bmp");
    EXPECT_EQ(F().Screen.Gamen.pixel(320, 240), qRgb(200, 100, 48));  // through the level-1 mask
    EXPECT_EQ(tw.Captions()[1], "second");
}

// Reopening resets story flags and plays from the first line again. The cursor stops at index 3,
// just past the first `.w`.
TEST_F(OpenScenarioTest, OpeningAgainStartsFromTheTop)
{
    const std::string a = tw.WriteFile("a.snr", "T\none\n.w\ntwo\n.w\n");
    Drop(a);
    F().Advance();
    EXPECT_EQ(tw.Captions()[1], "two");
    F().StoryFlags[7] = 1;
    Recent(1);
    EXPECT_EQ(tw.Captions(), (Lines{"one", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(F().StoryFlags[7], 0);
    EXPECT_EQ(F().LineCursor, 3);
}

} // namespace
