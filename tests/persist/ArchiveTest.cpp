// Unpacking archives into the cache: every kind of archive gives the same
// files under their Japanese names, hostile ones are refused with nothing
// written outside the cache, and the cache is reused and bounded.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

#include "base/Paths.h"
#include "base/Sjis.h"
#include "common/ArchiveMaker.h"
#include "persist/Archive.h"
#include "persist/PersistSupport.h"

using namespace archive_maker;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary and truncating, so NUL bytes and CR LF reach the file unchanged and a rewrite fully
    // replaces the old archive.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every path under folder, relative, with "/" after a folder's name.
std::set<std::string> Tree(const std::string& folder)
{
    // Hidden and System entries are listed too, so a dot file left behind by unpacking still shows
    // up.
    std::set<std::string> all;
    QDirIterator it(QString::fromStdString(folder), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(QString::fromStdString(folder));
    while (it.hasNext()) {
        const QString p = it.next();
        // Folders get a trailing "/", so an empty folder and a file of the same name compare
        // differently.
        all.insert(root.relativeFilePath(p).toStdString() + (it.fileInfo().isDir() ? "/" : ""));
    }
    return all;
}

// Names are held as Shift-JIS bytes, and the archive makers write them that way unless UTF-8 is
// asked for.
const std::string kStory = Utf8ToSjis("物語");
const std::string kFirst = Utf8ToSjis("はじめ.snr");
const std::string kSo = Utf8ToSjis("ソ表.txt");  // 83 5C 95 5C: a "\" as each second byte
// The scenario has CR LF line ends, and the byte comparisons below need them kept exactly.
const std::string kScenario = ".t\r\n一行目\r\n.e\r\n";

// Each test gets a fresh temporary base: archives are put under in/, and Cache() is the default
// unpack target, cache/.
class ArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir base;
    std::string Base() const { return base.path().toStdString() + "/"; }
    std::string Cache() const { return Base() + "cache/"; }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        QDir().mkpath(QString::fromStdString(Base() + "in"));
        const std::string path = Base() + "in/" + name;
        WriteBytes(path, bytes);
        return path;
    }
};

// Bytes is a function, so each archive is built only when its case runs.
struct Layout {
    const char* Kind;
    std::function<std::string()> Bytes;
    const char* File;
};

std::string StoryLzh(int level)
{
    // Level 0 carries the folder inside the file name, with "\" between folder and file.
    if (level == 0)
        return Lzh({{kStory + "\\" + kFirst, "", kScenario, 0}, {kStory + "\\" + kSo, "", "so", 0}});
    // Levels 1 and 2 put the folder in a separate field, closed by the byte 0xFF that LZH uses to
    // end a folder name.
    const std::string folder = kStory + "\xFF";
    return Lzh({{kFirst, folder, kScenario, level}, {kSo, folder, "so", level}});
}

std::vector<ZipEntry> StoryZip(bool utf8, bool deflate)
{
    // With utf8 set, the whole path is converted to UTF-8 and the entry is marked so; otherwise
    // the Shift-JIS bytes are written as they stand.
    auto name = [&](const std::string& sjis) { return utf8 ? SjisToUtf8(kStory + "/" + sjis) : kStory + "/" + sjis; };
    return {{name(kFirst), kScenario, utf8, deflate}, {name(kSo), "so", utf8, deflate}};
}

} // namespace

// Each kind of archive a story came in gives the same folder, its names in
// UTF-8 on this system, and offers the scenario.
TEST_F(ArchiveTest, EveryKindUnpacksTheSameLayout)
{
    const Layout layouts[] = {
        {"LZH level 0, \\ between folders", [] { return StoryLzh(0); }, "story.lzh"},
        {"LZH level 1, a folder header", [] { return StoryLzh(1); }, "story.lzh"},
        {"LZH level 2, a folder header", [] { return StoryLzh(2); }, "STORY.LZH"},
        {"ZIP, Shift-JIS names", [] { return Zip(StoryZip(false, false)); }, "story.zip"},
        {"ZIP, UTF-8 names marked", [] { return Zip(StoryZip(true, false)); }, "story.zip"},
        {"ZIP, deflated", [] { return Zip(StoryZip(false, true)); }, "story.zip"},
        {"self-extracting ZIP", [] { return SelfExtractingZip(StoryZip(false, true)); }, "story.exe"},
        {"self-extracting LZH", [] { return SelfExtractingLzh({{kStory + "\\" + kFirst, "", kScenario, 0}, {kStory + "\\" + kSo, "", "so", 0}}); }, "story.exe"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.Kind);
        // A fresh cache for each layout, so none reuses another's unpacking and Reused stays
        // false.
        QTemporaryDir cache;
        const std::string archive = Put(l.File, l.Bytes());
        const TUnpacked u = UnpackArchive(archive, cache.path().toStdString() + "/");
        // Whatever separator or encoding the archive used, the tree on disk has one folder holding
        // both files under UTF-8 names.
        EXPECT_EQ(Tree(u.Folder), (std::set<std::string>{"物語/", "物語/はじめ.snr", "物語/ソ表.txt"}));
        EXPECT_EQ(ReadBytes(u.Folder + "物語/はじめ.snr"), kScenario);
        EXPECT_EQ(ReadBytes(u.Folder + "物語/ソ表.txt"), "so");
        ASSERT_FALSE(u.Scenarios.empty());
        EXPECT_EQ(u.Scenarios.front(), "物語/はじめ.snr");
        EXPECT_FALSE(u.Reused);
    }
}

// What libarchive reads of LZH: stored (-lh0-, -lz4-) and -lh5- to -lh7-;
// the rest is refused by name, never unpacked as garbage.
TEST_F(ArchiveTest, LzhMethodsNotReadAreNamed)
{
    const std::string stored = "stored";
    // -lz4- is stored without compression, so the bytes come back as written.
    const TUnpacked lz4 = UnpackArchive(Put("lz4.lzh", Lzh({{"a.snr", "", stored, 0, "-lz4-"}})), Cache());
    EXPECT_EQ(ReadBytes(lz4.Folder + "a.snr"), stored);
    for (const char* method : {"-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lzs-", "-lz5-"}) {
        SCOPED_TRACE(method);
        const std::string archive = Put("m.lzh", Lzh({{"a.snr", "", stored, 0, method}}));
        try {
            UnpackArchive(archive, Cache());
            ADD_FAILURE() << "unpacked";
        } catch (const EArchiveError& e) {
            // The refusal message must name the method, for example "-lh1-".
            EXPECT_NE(e.Message().find(method), std::string::npos) << e.Message();
        }
    }
}

// Hostile archives: each refused with a message that says why, nothing
// written beside the cache or the archive, and nothing left in the cache.
TEST_F(ArchiveTest, HostileArchivesAreRefusedAndLeaveNothing)
{
    // 8 MiB of zeros, which deflates to a small entry and so trips the growth bound rather than a
    // header check.
    const std::string zeros(8u << 20, '\0');
    const struct {
        const char* Kind;
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"a ../ name", Zip({{"../evil.snr", "x"}}), "外を指して"},
        {"a ../ deeper down", Zip({{"a/b/../../../evil.snr", "x"}}), "外を指して"},
        {"an absolute name", Zip({{"/tmp/evil.snr", "x"}}), "外を指して"},
        {"a drive", Zip({{"C:\\evil.snr", "x"}}), "外を指して"},
        {"an LZH ..\\ name", Lzh({{kStory + "\\..\\..\\evil.snr", "", "x", 0}}), "外を指して"},
        {"an LZH folder header leading out", Lzh({{"evil.snr", std::string("..\xFF..\xFF"), "x", 2}}), "外を指して"},
        {"a link out", Zip({{"a.snr", "x"}, {"dir/link", "../../outside", false, false, true}}), "リンク"},
        {"an absolute link", Zip({{"link", "/etc/passwd", false, false, true}}), "リンク"},
        {"a ZIP entry larger than it says", Zip({{"a.snr", std::string(4096, 'a'), false, false, false, 16}}), "大きさ"},
        {"a ZIP entry smaller than it says", Zip({{"a.snr", "abc", false, true, false, 1000}}), "大きさ"},
        {"an LZH entry larger than it says", Lzh({{"a.snr", "", std::string(4096, 'a'), 0, "-lh0-", 16}}), "大きさ"},
        {"a bomb", Zip({{"a.snr", "x"}, {"bomb.txt", zeros, false, true}}), "大きくなりすぎる"},
    };
    TUnpackLimits limits;
    // Limits are cut to 4 MiB in all, with the ratio checked only after the first 1 MiB, so the
    // test stays small.
    limits.MostBytes = 4u << 20;
    limits.RatioFreeBytes = 1u << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Every case writes the same archive name, overwriting the last case's bytes.
        const std::string archive = Put("hostile.zip", c.Bytes);
        try {
            UnpackArchive(archive, Cache(), limits);
            ADD_FAILURE() << "unpacked";
        } catch (const EArchiveError& e) {
            // Says is a fragment that the message must contain, which tells why the archive was
            // refused.
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
        // After each refusal, the base holds only the input archive and an empty cache: nothing
        // outside, and nothing partly unpacked.
        EXPECT_EQ(Tree(Base()), (std::set<std::string>{"in/", "in/hostile.zip", "cache/"}));
    }
}

// The bomb stops at the ratio well before the size bound: a few megabytes
// written for a few kilobytes read, not the gigabytes it would grow to.
TEST_F(ArchiveTest, BombStopsAtRatio)
{
    // 16 MiB of deflated zeros. The ratio bound of 200 times stops it, while the default size
    // bound is left as it is.
    const std::string archive = Put("bomb.zip", Zip({{"bomb.txt", std::string(16u << 20, '\0'), false, true}}));
    TUnpackLimits limits;  // the player's 2 GB and 200 times, checked past 1 MB here
    limits.RatioFreeBytes = 1u << 20;
    try {
        UnpackArchive(archive, Cache(), limits);
        ADD_FAILURE() << "unpacked";
    } catch (const EArchiveError& e) {
        EXPECT_NE(e.Message().find("200 倍"), std::string::npos) << e.Message();
    }
    // The partly written output is removed, so the cache ends empty.
    EXPECT_EQ(Tree(Cache()), std::set<std::string>{});
}

TEST_F(ArchiveTest, NotAnArchiveSaysSo)
{
    // Plain text, an ExeStub file and an empty file, all named .exe, must all be refused with the
    // same message.
    for (const std::string& bytes : {std::string("just text"), ExeStub(), std::string()}) {
        try {
            UnpackArchive(Put("story.exe", bytes), Cache());
            ADD_FAILURE() << "unpacked";
        } catch (const EArchiveError& e) {
            EXPECT_NE(e.Message().find("書庫として読めません"), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(Tree(Cache()), std::set<std::string>{});
}

// An archive is unpacked once; a changed one is unpacked anew.
TEST_F(ArchiveTest, CacheIsReusedWhileTheArchiveIsUnchanged)
{
    const std::string archive = Put("story.zip", Zip({{"a.snr", "one"}}));
    const TUnpacked first = UnpackArchive(archive, Cache());
    const TUnpacked again = UnpackArchive(archive, Cache());
    // The second call finds the same archive unchanged and returns the folder from the first.
    EXPECT_TRUE(again.Reused);
    EXPECT_EQ(again.Folder, first.Folder);
    // New contents of a different length under the same name must give a new folder, not the stale
    // one.
    WriteBytes(archive, Zip({{"a.snr", "two, longer"}}));
    const TUnpacked changed = UnpackArchive(archive, Cache());
    EXPECT_FALSE(changed.Reused);
    EXPECT_NE(changed.Folder, first.Folder);
    EXPECT_EQ(ReadBytes(changed.Folder + "a.snr"), "two, longer");
}

TEST_F(ArchiveTest, CacheBoundRemovesTheLeastRecentlyUsed)
{
    std::vector<std::string> folders;
    for (int i = 0; i < 3; ++i) {
        // Three archives of about 1000 bytes each, so the cache holds about 3000 bytes, over the
        // 2500 bound.
        const std::string archive = Put("s" + std::to_string(i) + ".zip", Zip({{"a.snr", std::string(1000, 'a')}}));
        folders.push_back(UnpackArchive(archive, Cache()).Folder);
        // The trailing "/" is dropped before utime is called on the folder itself.
        const std::string folder = folders.back().substr(0, folders.back().size() - 1);
        // Modification times 1000000, 1001000 and 1002000 make folder 0 the oldest and folder 2
        // the newest.
        struct utimbuf t = {1000000 + i * 1000, 1000000 + i * 1000};
        utime(folder.c_str(), &t);
    }
    // The newest is kept whatever the bound; the oldest goes first.
    BoundArchiveCache(Cache(), 2500, folders[0]);
    EXPECT_TRUE(QDir(QString::fromStdString(folders[0])).exists());
    EXPECT_FALSE(QDir(QString::fromStdString(folders[1])).exists());
    EXPECT_TRUE(QDir(QString::fromStdString(folders[2])).exists());
}

TEST_F(ArchiveTest, MostLikelyScenarioComesFirst)
{
    const struct {
        const char* Kind;
        std::vector<ZipEntry> Files;
        std::vector<std::string> Order;
    } cases[] = {
        {"the top level first, .snr before .txt",
         {{"sub/a.snr", "x"}, {"b.txt", "x"}, {"c.snr", "x"}},
         {"c.snr", "b.txt", "sub/a.snr"}},
        {"the one a text names, the text last",
         {{"readme.txt", Utf8ToSjis("「本編.snr」を開いてください")}, {"a.snr", "x"}, {Utf8ToSjis("本編.snr"), "x"}},
         {"本編.snr", "a.snr", "readme.txt"}},
        {"no scenario", {{"pic.jpg", "x"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        QTemporaryDir cache;
        const TUnpacked u = UnpackArchive(Put("s.zip", Zip(c.Files)), cache.path().toStdString() + "/");
        EXPECT_EQ(u.Scenarios, c.Order);
    }
}

TEST_F(ArchiveTest, MemberPathsGoThroughTheArchiveFile)
{
    const std::string archive = Put("story.lzh", StoryLzh(2));
    // A directory named like an archive, so the split must check for a real file, not just the
    // extension.
    QDir().mkpath(QString::fromStdString(Base() + "in/folder.zip"));
    // The split happens at the archive file within the path, and JoinArchiveMember puts the same
    // path back together.
    const auto m = SplitArchiveMember(archive + "/物語/はじめ.snr");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Archive, archive);
    EXPECT_EQ(m->Member, "物語/はじめ.snr");
    EXPECT_EQ(JoinArchiveMember(*m), archive + "/物語/はじめ.snr");
    EXPECT_FALSE(SplitArchiveMember(Base() + "in/folder.zip/a.snr"));  // a folder, not an archive
    EXPECT_FALSE(SplitArchiveMember(Base() + "in/other.lzh/a.snr"));   // no such file
    EXPECT_FALSE(SplitArchiveMember(archive));                        // the archive itself
}

// The save file of a scenario in an archive: beside the archive, in a folder
// of its own, or in the data folder when the archive's folder is read-only;
// never shared by two archives or two folders holding the same name.
TEST_F(ArchiveTest, SavePathBelongsToTheArchive)
{
    const std::string a = Put("a.lzh", StoryLzh(0));
    const std::string b = Put("b.lzh", StoryLzh(0));
    const std::string data = Base() + "data/";
    // The save goes in "<archive>.saves/", beside the archive, with the member's folders kept and
    // its extension replaced by ".ssv".
    EXPECT_EQ(ArchiveSavePath({a, "物語/はじめ.snr"}, data, ".ssv"), Base() + "in/a.lzh.saves/物語/はじめ.ssv");
    EXPECT_EQ(ArchiveSavePath({b, "はじめ.snr"}, data, ".ssv"), Base() + "in/b.lzh.saves/はじめ.ssv");
    // The member's folder under .saves is created by the call.
    EXPECT_TRUE(QDir(QString::fromStdString(Base() + "in/a.lzh.saves/物語")).exists());

    QDir().mkpath(QString::fromStdString(Base() + "ro"));
    QDir().mkpath(QString::fromStdString(data));
    // The data folder is writable by anyone, and the base can be entered, so an ordinary user can
    // use the fallback.
    chmod(data.c_str(), 0777);
    chmod(Base().c_str(), 0755);
    const std::string ro1 = Base() + "ro/a.lzh", ro2 = Base() + "ro/b.lzh";
    WriteBytes(ro1, StoryLzh(0));
    WriteBytes(ro2, StoryLzh(0));
    // The archive folder is made read-only; since permission bits do not bind root, the paths are
    // taken inside the AsOrdinaryUser scope.
    chmod((Base() + "ro").c_str(), 0555);
    std::string p1, p2;
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        p1 = ArchiveSavePath({ro1, "はじめ.snr"}, data, ".ssv");
        p2 = ArchiveSavePath({ro2, "はじめ.snr"}, data, ".ssv");
    }
    // Write permission is restored so the temporary directory can delete its contents.
    chmod((Base() + "ro").c_str(), 0755);
    // rfind at 0 tests that the path starts with the data folder.
    EXPECT_EQ(p1.rfind(data, 0), 0u) << p1;
    EXPECT_EQ(p2.rfind(data, 0), 0u) << p2;
    // Two archives with the same member name must not share one save file in the data folder.
    EXPECT_NE(p1, p2);
    EXPECT_EQ(ExtractFileName(p1), "はじめ.ssv");
    // Nothing was created beside the read-only archive.
    EXPECT_FALSE(QDir(QString::fromStdString(Base() + "ro/a.lzh.saves")).exists());
}
