/*
 * Tests for the base library: line lists that split on any line end and write CRLF, integer
 * parsing and its quoted error text, path parts, lookup of scenario file names by bytes, Shift-JIS
 * and letter case, relocation of names stored in bookmarks, absolute and canonical paths, and
 * Shift-JIS conversion. TempDir and Slurp are shared by most tests. Each test that touches the
 * disk makes its own folder under /tmp and removes it at its end. The canonical-path test changes
 * the working folder and sets it back before it ends, so later tests see the usual one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"

namespace {

// mkdtemp fills in the XXXXXX. The trailing slash lets callers append a file name directly.
std::string TempDir()
{
    char tmpl[] = "/tmp/qorix-base-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/";
}

// Binary mode keeps CR bytes, so the tests can check the exact CRLF endings that were written.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(LineList, SplitsOnEveryLineEndAndStopsAtNul)
{
    // The inputs holding NUL are built with an explicit length. Built from a literal alone, the
    // string would stop at the NUL and never reach it.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("ab\0cd\r\nef", 9), {"ab"}},
        {std::string("\0x", 2), {}},
        {" x \t", {" x \t"}},  // contents are never trimmed
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.bytes);
        EXPECT_EQ(l.Lines(), c.lines) << "input: " << c.bytes;
    }
}

TEST(LineList, WritesCrLfAfterEveryLine)
{
    // The last line gets its CRLF too, while an empty list writes nothing at all.
    EXPECT_EQ(TStringList({"a", "", "b"}).GetText(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(TStringList().GetText(), "");
}

TEST(LineList, ReadingOutsideRaisesListError)
{
    TStringList l({"x"});
    EXPECT_EQ(l.Get(0), "x");
    // With one line, both -1 and 1 are outside, so Get never wraps or clamps. Put at index 1 (the
    // count) also throws, so Put does not append.
    for (int bad : {-1, 1, 1000000}) EXPECT_THROW(l.Get(bad), EListError) << bad;
    EXPECT_THROW(l.Put(1, "y"), EListError);
    try {
        l.Get(5);
    } catch (const EListError& e) {
        EXPECT_NE(e.Message().find("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています"), std::string::npos);
    }
}

TEST(LineList, FileRoundTripAndErrorsNameTheFile)
{
    std::string dir = TempDir();
    TStringList l({"one", "\x82\xa0"});
    // The Shift-JIS bytes 82 A0 are written unchanged, and reading them back gives an equal list.
    l.SaveToFile(dir + "f.txt");
    EXPECT_EQ(Slurp(dir + "f.txt"), "one\r\n\x82\xa0\r\n");
    TStringList back;
    back.LoadFromFile(dir + "f.txt");
    EXPECT_EQ(back, l);

    try {
        back.LoadFromFile(dir + "missing.txt");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + dir + "missing.txt は開けません");
    }
    // A folder's path fails on open like a missing file, with the same error type.
    EXPECT_THROW(back.LoadFromFile(dir), EFOpenError);  // a folder is no file
    std::filesystem::remove_all(dir);
}

TEST(LineList, FailedWriteKeepsTheFileThatWasThere)
{
    std::string dir = TempDir();
    std::string path = dir + "keep.ssv";
    TStringList({"old"}).SaveToFile(path);
    // A 0444 file makes the save fail with EACCES, and the message then adds the reason text for
    // that errno.
    chmod(path.c_str(), 0444);
    try {
        TStringList({"new"}).SaveToFile(path);
        FAIL() << "a read-only file was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + path + " を作成できません\n" + WriteFailureReason(EACCES));
    }
    EXPECT_EQ(Slurp(path), "old\r\n");
    EXPECT_THROW(TStringList({"x"}).SaveToFile(dir + "no/such/folder/f"), EFCreateError);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++files;
    EXPECT_EQ(files, 1);
    std::filesystem::remove_all(dir);
}

TEST(Convert, IntegerRules)
{
    // Leading blanks are allowed but trailing ones are not. "$" and "0x" mark hex, so "$1F" is 31.
    // "$FFFFFFFF" gives -1 as a 32-bit pattern, while decimal 2147483648 is refused. A full-width
    // digit is no digit.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0}, {"220", 220}, {"  42", 42}, {"\t7", 7}, {"-5", -5}, {"+5", 5},
        {"$1F", 31}, {"0x10", 16}, {"0X10", 16}, {"-$10", -16}, {"$FFFFFFFF", -1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt},
        {"12 ", std::nullopt}, {"1 2", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt},
        {"-", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt}, {"$1G", std::nullopt},
        {"１", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(Convert, ErrorQuotesTheText)
{
    try {
        // The message quotes the text exactly, trailing blank included. Shift-JIS input shows as
        // UTF-8 in the message.
        StrToInt("12 ");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12 ' は整数ではありません");
    }
    try {
        StrToInt(Utf8ToSjis("あ"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'あ' は整数ではありません");
    }
}

TEST(Paths, Parts)
{
    // The folder keeps its trailing slash. The extension starts at the last dot of the last part,
    // so "/a.b/story" has none. ".hidden" counts wholly as an extension, so changing it leaves
    // "/a/b/.ssv".
    struct Case {
        const char *path, *folder, *ext, *ssv;
    } cases[] = {
        {"/a/b/story.snr", "/a/b/", ".snr", "/a/b/story.ssv"},
        {"story.txt", "", ".txt", "story.ssv"},
        {"/a.b/story", "/a.b/", "", "/a.b/story.ssv"},
        {"/a/b/.hidden", "/a/b/", ".hidden", "/a/b/.ssv"},
        {"mepla", "", "", "mepla.ssv"},
        {"/x/y.tar.gz", "/x/", ".gz", "/x/y.tar.ssv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".ssv"), c.ssv) << c.path;
    }
}

TEST(Paths, ScenarioNamesResolveByBytesThenCodePageThenCase)
{
    std::string dir = TempDir();
    std::filesystem::create_directories(dir + "Pics");
    std::ofstream(dir + "Pics/背景.JPG") << "x";
    std::ofstream(dir + "plain.jpg") << "x";
    // An exact match comes back as it is, and a name found nowhere comes back unchanged.
    EXPECT_EQ(ResolveScenarioFile(dir + "plain.jpg"), dir + "plain.jpg");
    // A Shift-JIS name in a scenario, a differently cased folder and extension.
    EXPECT_EQ(ResolveScenarioFile(dir + "pics/" + Utf8ToSjis("背景") + ".jpg"), dir + "Pics/背景.JPG");
    EXPECT_EQ(ResolveScenarioFile(dir + "nothere.jpg"), dir + "nothere.jpg");
    std::filesystem::remove_all(dir);
}

// Windows names in a scenario: "\" separates only where it is a character of
// its own; 83 5C (ソ), 95 5C (表) and 94 5C (能) are single names.
TEST(Paths, BackslashSeparatesOnlyAsACharacterOfItsOwn)
{
    const std::string dir = TempDir();
    // "a\\b" makes a folder whose own name holds a backslash. "cg/\x95\x5C.jpg" keeps its
    // Shift-JIS bytes on disk.
    for (const char* file : {"cg/bg.jpg", "ソ.jpg", "能/bg.jpg", "cg/\x95\x5C.jpg", "Sub/cg/背景.jpg", "a\\b/x.jpg"}) {
        std::filesystem::create_directories(std::filesystem::path(dir + file).parent_path());
        std::ofstream(dir + file) << "x";
    }
    // A name that matches no file comes back as given, backslashes included, as the last two cases
    // show.
    struct Case {
        std::string name, found;
    } cases[] = {
        {"cg\\bg.jpg", "cg/bg.jpg"},
        {Utf8ToSjis("ソ") + ".jpg", "ソ.jpg"},                 // converted whole, not cut after 83
        {"\x94\x5C\\BG.jpg", "能/bg.jpg"},                      // 能, then a separator
        {"CG\\\x95\x5C.jpg", "cg/\x95\x5C.jpg"},                 // a name kept in Shift-JIS on disk
        {"sub\\Cg/" + Utf8ToSjis("背景") + ".JPG", "Sub/cg/背景.jpg"},  // both separators, case and code page
        {"A\\B/X.JPG", "a\\b/x.jpg"},                            // a folder here may hold a "\" in its name
        {"cg\\\\bg.jpg", "cg/bg.jpg"},                           // a doubled separator is one
        {"cg\\missing.jpg", "cg\\missing.jpg"},
        {Utf8ToSjis("ソ") + "\\bg.jpg", Utf8ToSjis("ソ") + "\\bg.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveScenarioFile(dir + c.name), dir + c.found) << c.name;
    std::filesystem::remove_all(dir);
}

TEST(Paths, ScenarioNameExtensionIsThatOfItsLastPart)
{
    struct Case {
        std::string name, ext;
    } cases[] = {
        {"/d/cg\\bg.JPG", ".JPG"},
        {"/d/cg.d\\bg", ""},
        {"/d.x/bg", ""},
        {"/d/bg.jpg\\", ""},
        {"/d/a.b\x83\x5C", ".b\x83\x5C"},  // the 5C of ソ ends no part
    };
    // Both "/" and a lone "\" end a part, so a trailing separator leaves no extension. The 5C that
    // trails 83 belongs to ソ and splits nothing.
    for (const auto& c : cases) EXPECT_EQ(ScenarioFileExt(c.name), c.ext) << c.name;
}

// A bookmark names its files by the folder the story had: on Windows, before
// a move, or relative to another working folder. They are looked for under
// the story's present folder, the longest tail first.
TEST(Paths, StoredNamesAreFoundInTheStorysNewFolder)
{
    const std::string dir = TempDir(), now = dir + "now/", old = dir + "old/";
    // "c:/cg/bg.jpg" makes a folder named "c:" under now/. The last case shows a stored drive
    // letter is dropped and never matched to that folder.
    for (const std::string& file : {now + "cg/bg.jpg", now + "bg.jpg", now + "bgm/theme.mid", now + "CG2/表紙.jpg",
                                    now + "top.jpg", now + "kept.jpg", old + "kept.jpg", now + "folder/cg/x",
                                    now + "c:/cg/bg.jpg"}) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "x";
    }
    const std::string game = "C:\\" + Utf8ToSjis("ゲーム") + "\\";
    // Twenty thousand "a\\" parts: the search through tails must still finish and reach the bare
    // "top.jpg".
    const std::string junk = [] {
        std::string s = "C:\\";
        for (int i = 0; i < 20000; ++i) s += "a\\";
        return s + "top.jpg";
    }();
    // The result keeps the stored spelling of the tail after the present folder. For example,
    // "D:\\GAME\\BGM\\Theme.MID" is found as bgm/theme.mid and returned as now + "BGM\\Theme.MID".
    // Names that still exist, folders and the empty name come back unchanged.
    struct Case {
        const char* what;
        std::string stored, found;
    } cases[] = {
        {"Windows, longest tail first", game + "cg\\bg.jpg", now + "cg\\bg.jpg"},
        {"Windows, case", "D:\\GAME\\BGM\\Theme.MID", now + "BGM\\Theme.MID"},
        {"Windows, Shift-JIS names", game + "cg2\\" + Utf8ToSjis("表紙") + ".jpg",
         now + "cg2\\" + Utf8ToSjis("表紙") + ".jpg"},
        {"only the name is left", game + "pics\\top.jpg", now + "top.jpg"},
        {"moved folder", dir + "gone/cg/bg.jpg", now + "cg/bg.jpg"},
        {"relative to another working folder", "story-elsewhere/cg/bg.jpg", now + "cg/bg.jpg"},
        {"thousands of folders", junk, now + "top.jpg"},
        {"stored file still there", old + "kept.jpg", old + "kept.jpg"},
        {"stored file there by letter case", old + "KEPT.JPG", old + "KEPT.JPG"},
        {"a folder is no file", game + "folder\\cg", game + "folder\\cg"},
        {"found nowhere", game + "cg\\gone.jpg", game + "cg\\gone.jpg"},
        {"a drive letter is no folder of the story", "C:\\cg\\bg.jpg", now + "cg\\bg.jpg"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RelocateStoredName(c.stored, now), c.found) << c.what;
    std::filesystem::remove_all(dir);
}

TEST(Paths, AbsolutePathPutsTheWorkingFolderBeforeARelativeOne)
{
    const std::string cwd = std::filesystem::current_path().native();
    EXPECT_EQ(AbsolutePath("s.snr"), cwd + "/s.snr");
    // Only the working folder is put in front. Dots and ".." are kept as written.
    EXPECT_EQ(AbsolutePath("./a/../s.snr"), cwd + "/./a/../s.snr");  // spelling kept
    EXPECT_EQ(AbsolutePath("/x/s.snr"), "/x/s.snr");
    EXPECT_EQ(AbsolutePath(""), "");
}

TEST(Paths, CanonicalPathIsTheOneNameOfAnExistingFile)
{
    char tmpl[] = "/tmp/qorix-canon-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/a/b");
    std::ofstream(dir + "/a/s.snr") << "T\r\n";
    std::filesystem::create_directory_symlink(dir + "/a", dir + "/link");
    // The expected path is built from canonical(dir) because /tmp may itself be reached through a
    // link.
    const std::string real = std::filesystem::canonical(dir).native() + "/a/s.snr";
    const std::string cwd = std::filesystem::current_path().native();
    // Working from a/b gives "../s.snr" something to resolve against. The folder is set back at
    // the end of the test.
    std::filesystem::current_path(dir + "/a/b");
    const struct {
        const char* what;
        std::string path, want;
    } cases[] = {
        {"up from the working folder", "../s.snr", real},
        {"dots in an absolute path", dir + "/a/./b/../s.snr", real},
        {"through a link", dir + "/link/s.snr", real},
        {"a missing file is only made absolute", "../gone.snr", std::filesystem::canonical(dir).native() + "/a/b/../gone.snr"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalPath(c.path), c.want) << c.what;
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST(Sjis, ConvertsAndStepsOverBadBytes)
{
    EXPECT_EQ(SjisToUtf8("\x82\xa0\x81\x40"), "あ　");
    EXPECT_EQ(SjisToUtf8("\x81\x60"), "～");
    EXPECT_EQ(SjisToUtf8("\xb1"), "ｱ");  // half-width kana
    // A byte that starts no character becomes U+FFFD (EF BF BD), and so does a lead byte with
    // nothing after it.
    EXPECT_EQ(SjisToUtf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(SjisToUtf8("a\x82"), "a\xEF\xBF\xBD");  // a lone lead byte at the end
    EXPECT_EQ(Utf8ToSjis("しおり"), "\x82\xb5\x82\xa8\x82\xe8");
    // Text that is already valid UTF-8 is shown as it stands, and Shift-JIS is converted for
    // display.
    EXPECT_EQ(DisplayName("/home/読者/a.snr").toStdString(), "/home/読者/a.snr");
    EXPECT_EQ(DisplayName("\x82\xa0.snr").toStdString(), "あ.snr");
}
