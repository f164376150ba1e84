// Whole-or-nothing writes, exclusive creation and the folder lock, with both
// kinds of temporary file: unnamed ones, and the named ones used where a file
// system has no unnamed files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/LineList.h"
#include "stress/KillWriter.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> Entries(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

mode_t Mode(const std::string& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The process number of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

bool FolderHasUnnamedFiles(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

struct TempKind {
    const char* what;
    bool named;
};

void PrintTo(const TempKind& k, std::ostream* os) { *os << k.what; }

class SafeWrite : public ::testing::TestWithParam<TempKind> {
protected:
    std::string Dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/qorix-atomic-XXXXXX";
        Dir = std::string(mkdtemp(tmpl)) + "/";
        UseNamedTemporariesForTesting(GetParam().named);
    }
    void TearDown() override
    {
        UseNamedTemporariesForTesting(false);
        fs::remove_all(Dir);
    }
    // Temporaries are asked for by name only from the given list, in order.
    std::vector<std::string>* ScriptNames(std::vector<std::string> names)
    {
        script_ = std::move(names);
        asked_.clear();
        UseNamedTemporariesForTesting(GetParam().named, [this] {
            const std::string n = asked_.size() < script_.size() ? script_[asked_.size()] : "spare";
            asked_.push_back(n);
            return n;
        });
        return &asked_;
    }

private:
    std::vector<std::string> script_, asked_;
};

TEST_P(SafeWrite, ExactBytesAndThePermissionsOfTheFileReplaced)
{
    const mode_t mask = umask(022);
    umask(mask);
    struct Case {
        const char* what;
        int before;  // the old file's mode, or -1 for none
        mode_t after;
    } cases[] = {
        {"new file", -1, static_cast<mode_t>(0666 & ~mask)},
        {"private file", 0600, 0600},
        {"group file", 0640, 0640},
        {"file others may write", 0666, 0666},
        {"executable", 0755, 0755},
    };
    const std::string bytes = TStringList({"one", "", "\x82\xa0 two"}).GetText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Dir + "f.ssv";
        fs::remove(path);
        if (c.before >= 0) {
            Put(path, "old\r\n");
            chmod(path.c_str(), static_cast<mode_t>(c.before));
        }
        WriteFileAtomically(path, bytes);
        EXPECT_EQ(Slurp(path), "one\r\n\r\n\x82\xa0 two\r\n");
        EXPECT_EQ(Mode(path), c.after);
        EXPECT_EQ(Entries(Dir), std::set<std::string>{"f.ssv"});
    }
}

// The temporary names are short, so a target whose own name is legal can be
// written however long that name is.
TEST_P(SafeWrite, LongNamesAreWritableAndNothingIsLeft)
{
    std::set<std::string> made;
    for (size_t length : {1, 100, 244, 250, 255}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        const std::string bytes = "length " + std::to_string(length) + "\r\n";
        WriteFileAtomically(Dir + name, bytes);
        WriteFileAtomically(Dir + name, bytes + bytes);
        EXPECT_EQ(Slurp(Dir + name), bytes + bytes);
        EXPECT_TRUE(CreateFileAtomically(Dir + "c" + name.substr(1), bytes));
        UpdateLinesFile(Dir + "c" + name.substr(1), [](TStringList& l) { l.Add("more"); });
        EXPECT_EQ(Slurp(Dir + "c" + name.substr(1)), bytes + "more\r\n");
        made.insert(name);
        made.insert("c" + name.substr(1));
        EXPECT_EQ(Entries(Dir), made);
    }
    EXPECT_THROW(WriteFileAtomically(Dir + std::string(256, 'n'), "x"), EFCreateError);
    EXPECT_EQ(Entries(Dir), made);
}

// A link planted where a temporary could go, in a folder others may write
// to, must never be written through.
TEST_P(SafeWrite, PlantedLinksAreNeverFollowed)
{
    const std::string victim = Dir + "victim";
    Put(victim, "precious");
    const std::string target = Dir + "s.ssv";
    Put(target, "old\r\n");
    // Where earlier versions put their temporary.
    fs::create_symlink(victim, target + ".tmp-" + std::to_string(getpid()));
    // Where this one will look first.
    fs::create_symlink(victim, Dir + ".qx1-planted.tmp");
    const auto* asked = ScriptNames({".qx1-planted.tmp", ".qx1-second.tmp"});

    WriteFileAtomically(target, "new\r\n");
    EXPECT_EQ(Slurp(target), "new\r\n");
    EXPECT_TRUE(CreateFileAtomically(Dir + "fresh.ssv", "fresh\r\n"));
    EXPECT_EQ(Slurp(Dir + "fresh.ssv"), "fresh\r\n");

    EXPECT_EQ(Slurp(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(Dir + ".qx1-planted.tmp"));
    EXPECT_FALSE(fs::exists(Dir + ".qx1-second.tmp"));
    EXPECT_FALSE(asked->empty()) << "the planted name was never tried";
    if (!asked->empty()) {
        EXPECT_EQ(asked->front(), ".qx1-planted.tmp");
    }
}

// A target that is itself a link is replaced by the file; what it led to is
// left alone.
TEST_P(SafeWrite, TargetThatIsALinkIsReplacedNotWrittenThrough)
{
    fs::create_directory(Dir + "elsewhere");
    Put(Dir + "elsewhere/real.ssv", "kept\r\n");
    fs::create_symlink(Dir + "elsewhere/real.ssv", Dir + "s.ssv");
    WriteFileAtomically(Dir + "s.ssv", "new\r\n");
    EXPECT_FALSE(fs::is_symlink(Dir + "s.ssv"));
    EXPECT_EQ(Slurp(Dir + "s.ssv"), "new\r\n");
    EXPECT_EQ(Slurp(Dir + "elsewhere/real.ssv"), "kept\r\n");
}

// The file put in place of a link gets the usual permissions, not those of
// what the link led to.
TEST_P(SafeWrite, TargetThatIsALinkDoesNotLendItsMode)
{
    for (const mode_t target : {mode_t{0666}, mode_t{0600}, mode_t{0604}}) {
        SCOPED_TRACE(target);
        fs::create_directories(Dir + "elsewhere");
        Put(Dir + "elsewhere/real.ssv", "kept\r\n");
        ::chmod((Dir + "elsewhere/real.ssv").c_str(), target);
        fs::remove(Dir + "s.ssv");
        fs::create_symlink(Dir + "elsewhere/real.ssv", Dir + "s.ssv");
        WriteFileAtomically(Dir + "s.ssv", "new\r\n");
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st{};
        ASSERT_EQ(::stat((Dir + "s.ssv").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_P(SafeWrite, StaleTemporariesAreRemovedAtTheNextWrite)
{
    const std::string gone = std::to_string(EndedProcess());
    const std::string alive = std::to_string(getppid());
    struct Case {
        std::string name;
        bool link;  // a symbolic link instead of a file
        bool old;   // last changed longer ago than any write takes
        bool removed;
    } cases[] = {
        {".qx" + gone + "-abc123.tmp", false, false, true},      // its writer was killed
        {".qx" + alive + "-abc123.tmp", false, false, false},    // its writer may still be at work
        {".qx" + alive + "-old000.tmp", false, true, true},      // but not for that long
        {".qx99999999999-abc123.tmp", false, false, true},       // no process has that number
        {"s.ssv.tmp-" + gone, false, false, true},               // what earlier versions left
        {"s.ssv.tmp-" + alive, false, false, false},
        {"other.ssv.tmp-" + gone, false, true, false},           // not for this file: not ours to judge
        {".qx" + gone + "-abc12.tmp", false, true, false},       // not our pattern
        {".qx" + gone + "-ABC123.tmp", false, true, false},
        {".qx-abc123.tmp", false, true, false},
        {"notes.tmp", false, true, false},
        {".qx" + gone + "-link00.tmp", true, true, false},       // only plain files are ours
    };
    for (const Case& c : cases) {
        const std::string path = Dir + c.name;
        if (c.link) fs::create_symlink("/nonexistent", path);
        else Put(path, "left");
        if (c.old) {
            const timeval times[2] = {{time(nullptr) - kStaleTemporarySeconds - 60, 0},
                                      {time(nullptr) - kStaleTemporarySeconds - 60, 0}};
            lutimes(path.c_str(), times);
        }
    }
    WriteFileAtomically(Dir + "s.ssv", "new\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(fs::symlink_status(Dir + c.name)), c.removed) << c.name;
}

TEST_P(SafeWrite, FailedWriteKeepsEverythingAsItWas)
{
    fs::create_directory(Dir + "folder");
    Put(Dir + "folder/inside", "kept");
    Put(Dir + "readonly.ssv", "old\r\n");
    chmod((Dir + "readonly.ssv").c_str(), 0444);
    Put(Dir + "file", "a file");
    const auto before = Entries(Dir);
    // Each says why, in the reader's words, after the file's name.
    for (const auto& [path, error] : {std::pair{Dir + "folder", EISDIR}, std::pair{Dir + "readonly.ssv", EACCES},
                                      std::pair{Dir + "missing/f.ssv", ENOENT}, std::pair{Dir + "file/f.ssv", ENOTDIR},
                                      std::pair{Dir + "folder/", EISDIR},
                                      std::pair{Dir + std::string(256, 'x'), ENAMETOOLONG}}) {
        SCOPED_TRACE(path);
        try {
            WriteFileAtomically(path, "new\r\n");
            ADD_FAILURE() << "written";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + path + " を作成できません\n" + WriteFailureReason(error));
        }
        EXPECT_EQ(Entries(Dir), before);
    }
    EXPECT_EQ(Slurp(Dir + "readonly.ssv"), "old\r\n");
    EXPECT_EQ(Slurp(Dir + "folder/inside"), "kept");
    EXPECT_EQ(Entries(Dir + "folder"), std::set<std::string>{"inside"});
}

TEST_P(SafeWrite, CreationHappensOnlyWhereNothingIs)
{
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_TRUE(CreateFileAtomically(Dir + "new.ssv", "whole\r\n"));
    EXPECT_EQ(Slurp(Dir + "new.ssv"), "whole\r\n");
    EXPECT_EQ(Mode(Dir + "new.ssv"), 0666 & ~mask);

    Put(Dir + "old.ssv", "old\r\n");
    fs::create_symlink(Dir + "nowhere.ssv", Dir + "dangling.ssv");
    fs::create_directory(Dir + "folder.ssv");
    for (const char* name : {"new.ssv", "old.ssv", "dangling.ssv", "folder.ssv"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CreateFileAtomically(Dir + name, "other\r\n"));
    }
    EXPECT_EQ(Slurp(Dir + "new.ssv"), "whole\r\n");
    EXPECT_EQ(Slurp(Dir + "old.ssv"), "old\r\n");
    EXPECT_FALSE(fs::exists(Dir + "nowhere.ssv")) << "created through the link";
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"new.ssv", "old.ssv", "dangling.ssv", "folder.ssv"}));
    EXPECT_THROW(CreateFileAtomically(Dir + "missing/f.ssv", "x"), EFCreateError);
}

// Players opening one story at once: one of them makes the file, whole; the
// others find it made.
TEST_P(SafeWrite, RacingCreatorsMakeOneWholeFile)
{
    constexpr int kCreators = 6;
    const std::string path = Dir + "s.ssv";
    const auto content = [](int i) { return std::string(20000 + i, static_cast<char>('a' + i)); };
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kCreators; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // all start together
            try {
                _exit(CreateFileAtomically(path, content(i)) ? 10 + i : 1);
            } catch (...) {
                _exit(2);
            }
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    int winners = 0, winner = -1;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        EXPECT_NE(code, 2);
        if (code >= 10) {
            ++winners;
            winner = code - 10;
        }
    }
    ASSERT_EQ(winners, 1);
    EXPECT_EQ(Slurp(path), content(winner));
    EXPECT_EQ(Entries(Dir), std::set<std::string>{"s.ssv"});
}

// Kills at random moments of writes, changes and creations: the file is
// always the one before or the one after, whole, and whatever a kill left
// is gone after the next write. tests/stress runs many more.
TEST_P(SafeWrite, KillAtAnyMomentLeavesOldOrNewAndNothingThatStays)
{
    const auto f = killwriter::KillWhileWriting(Dir.substr(0, Dir.size() - 1), 40, 20240518);
    EXPECT_EQ(f.kills, 40);
    EXPECT_EQ(f.torn, 0);
    EXPECT_EQ(f.straysAfterWrite, 0);
    EXPECT_EQ(f.foundBefore + f.foundAfter, 40);
    for (const auto& p : f.problems) ADD_FAILURE() << p;
    std::printf("[ measure  ] %s: %d kills, %d found before, %d after (%d without a file), %d temporaries right "
                "after a kill\n",
                GetParam().what, f.kills, f.foundBefore, f.foundAfter, f.foundAbsent, f.straysAfterKill);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SafeWrite,
                         ::testing::Values(TempKind{"unnamed", false}, TempKind{"named", true}),
                         [](const auto& info) { return std::string(info.param.what); });

class UnnamedWrite : public SafeWrite {};

// Where the file system has unnamed files, a write leaves no name at all
// while it works, except for the moment of replacing a file.
TEST_P(UnnamedWrite, NeedsANameOnlyToReplace)
{
    if (!FolderHasUnnamedFiles(Dir)) GTEST_SKIP() << "this file system has no unnamed files";
    const auto* asked = ScriptNames({".qx1-first0.tmp"});
    WriteFileAtomically(Dir + "new.ssv", "new\r\n");
    EXPECT_TRUE(CreateFileAtomically(Dir + "created.ssv", "created\r\n"));
    EXPECT_TRUE(asked->empty());
    WriteFileAtomically(Dir + "new.ssv", "again\r\n");
    EXPECT_EQ(asked->size(), 1u);
    EXPECT_EQ(Slurp(Dir + "new.ssv"), "again\r\n");
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"new.ssv", "created.ssv"}));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, UnnamedWrite, ::testing::Values(TempKind{"unnamed", false}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- Changing a shared file -------------------------------------------------

class SharedFile : public ::testing::Test {
protected:
    std::string Dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/qorix-shared-XXXXXX";
        Dir = std::string(mkdtemp(tmpl)) + "/";
    }
    void TearDown() override { fs::remove_all(Dir); }
};

TEST_F(SharedFile, ChangeSeesTheFileAsItIsOnDiskNow)
{
    const std::string path = Dir + "s.ssv";
    TStringList seen;
    UpdateLinesFile(path, [&](TStringList& l) {
        seen = l;
        l.Add("first");
    });
    EXPECT_EQ(seen.Count(), 0) << "no file: no lines";
    Put(path, "first\r\nwritten by another player\n");
    const TStringList written = UpdateLinesFile(path, [&](TStringList& l) {
        seen = l;
        l.Put(0, "changed");
    });
    EXPECT_EQ(seen.Lines(), (std::vector<std::string>{"first", "written by another player"}));
    EXPECT_EQ(written.Lines(), (std::vector<std::string>{"changed", "written by another player"}));
    EXPECT_EQ(Slurp(path), "changed\r\nwritten by another player\r\n");
}

TEST_F(SharedFile, NothingIsWrittenWhenTheChangeOrTheReadFails)
{
    const std::string path = Dir + "s.ssv";
    Put(path, "old\n");
    EXPECT_THROW(UpdateLinesFile(path, [](TStringList& l) { l.Get(5); }), EListError);
    EXPECT_EQ(Slurp(path), "old\n");
    fs::create_directory(Dir + "folder.ssv");
    bool changed = false;
    EXPECT_THROW(UpdateLinesFile(Dir + "folder.ssv", [&](TStringList&) { changed = true; }), EFOpenError);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"s.ssv", "folder.ssv"}));
}

TEST_F(SharedFile, AChangeMayWriteAnotherFileOfTheFolder)
{
    UpdateLinesFile(Dir + "a.ssv", [&](TStringList& l) {
        l.Add("a");
        UpdateLinesFile(Dir + "b.ssv", [](TStringList& m) { m.Add("b"); });
    });
    EXPECT_EQ(Slurp(Dir + "a.ssv"), "a\r\n");
    EXPECT_EQ(Slurp(Dir + "b.ssv"), "b\r\n");
}

// Two players saving alternately into one file: every line either adds
// stays. The change waits a little, so that without the lock the two would
// surely read the same old file.
TEST_F(SharedFile, TwoProcessesChangingAlternatelyLoseNothing)
{
    constexpr int kEach = 120;
    const std::string path = Dir + "s.ssv";
    std::vector<pid_t> children;
    for (char who : {'a', 'b'}) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                for (int i = 0; i < kEach; ++i)
                    UpdateLinesFile(path, [&](TStringList& l) {
                        l.Add(std::string(1, who) + std::to_string(i));
                        usleep(200);
                    });
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TStringList l;
    l.LoadFromFile(path);
    EXPECT_EQ(l.Count(), 2 * kEach);
    for (char who : {'a', 'b'}) {
        int next = 0;  // each writer's lines in its own order
        for (const std::string& line : l.Lines())
            if (line[0] == who && line == std::string(1, who) + std::to_string(next)) ++next;
        EXPECT_EQ(next, kEach) << who;
    }
}

TEST_F(SharedFile, LockWaitsForItsHolderAndGivesUpOnOneThatStopped)
{
    const std::string path = Dir + "s.ssv";
    // The holder keeps the lock until told to let go, however slow this
    // process is; it lets go a little after, so the lock below is waiting.
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        const FolderLock lock(path);
        (void)!write(held[1], "x", 1);
        char go;
        (void)!read(release[0], &go, 1);
        usleep(300 * 1000);
        Put(Dir + "released", "");
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(held[0], &c, 1), 1);
    try {
        const FolderLock lock(path, std::chrono::milliseconds(20));
        ADD_FAILURE() << "taken while held";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + path + " は他のプログラムが書き込み中のため、書き込めません");
    }
    (void)!write(release[1], "x", 1);
    {
        const FolderLock lock(path, std::chrono::seconds(60));
        EXPECT_TRUE(fs::exists(Dir + "released")) << "taken before the holder let go";
    }
    waitpid(child, nullptr, 0);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

} // namespace
