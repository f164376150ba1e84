// The settings file: Qt's lock file beside it and a link in its place.
#include <gtest/gtest.h>

#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/MainForm.h"
#include "shell/SettingsFile.h"
#include "shell/ShellTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The user's settings in a folder of the test's own.
class SettingsFolder : public ::testing::Test {
protected:
    std::string Config, File, Lock;
    void SetUp() override
    {
        Config = MakeTestFolder();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Config));
        File = SettingsFilePath();
        Lock = File + ".lock";
        ASSERT_EQ(File, Config + "qorix/qorix.conf");
        fs::create_directories(Config + "qorix");
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        fs::remove_all(Config);
    }
};

// A process that has ended: its number names no one (until it is reused).
long long EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Qt's lock file as Qt writes it: the process, the program, the machine.
std::string QtLock(long long pid, const std::string& program, const std::string& host)
{
    return std::to_string(pid) + "\n" + program + "\n" + host + "\n";
}

std::string ThisHost() { return QSysInfo::machineHostName().toStdString(); }
std::string ThisProgram() { return fs::read_symlink("/proc/self/exe").filename().string(); }

} // namespace

// What is there at "<file>.lock" decides whether it is removed at once or
// left to the writer that holds it.
TEST_F(SettingsFolder, LockIsJudgedByWhatItNames)
{
    // Another program under a number: a child running sleep.
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(sleeper, 0);
    // Until it runs sleep, the child is this program.
    for (int i = 0; i < 100000 && fs::read_symlink("/proc/" + std::to_string(sleeper) + "/exe").filename() != "sleep";
         ++i)
        usleep(100);
    struct Case {
        const char* what;
        std::function<void(const std::string& lock)> make;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"none", [](const std::string&) {}, false},
        {"garbage", [](const std::string& l) { WriteTestFile(l, "\x89PNG\r\n\x1a\n garbage"); }, true},
        {"empty", [](const std::string& l) { WriteTestFile(l, ""); }, true},
        {"words", [](const std::string& l) { WriteTestFile(l, "not a lock\nat all\n\n"); }, true},
        {"no process number", [](const std::string& l) { WriteTestFile(l, QtLock(0, "qorix", ThisHost())); }, true},
        {"process number past any", [](const std::string& l) { WriteTestFile(l, QtLock(1LL << 40, "qorix", ThisHost())); }, true},
        {"its process ended", [](const std::string& l) { WriteTestFile(l, QtLock(EndedProcess(), "qorix", ThisHost())); }, true},
        {"its number now runs another program",
         [&](const std::string& l) { WriteTestFile(l, QtLock(sleeper, ThisProgram(), ThisHost())); }, true},
        {"held by a running program",
         [](const std::string& l) { WriteTestFile(l, QtLock(getpid(), ThisProgram(), ThisHost())); }, false},
        {"held on another machine",
         [](const std::string& l) { WriteTestFile(l, QtLock(EndedProcess(), "qorix", "elsewhere.invalid")); }, false},
        {"a link", [](const std::string& l) { fs::create_symlink("/nonexistent", l); }, true},
        {"a folder", [](const std::string& l) { fs::create_directory(l); }, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(Lock);
        c.make(Lock);
        EXPECT_EQ(SettingsLockIsStale(Lock), c.stale) << c.what;
    }
    // And Qt's own lock, taken by this process, is one held.
    fs::remove_all(Lock);
    QLockFile held(QString::fromStdString(Lock));
    ASSERT_TRUE(held.tryLock());
    EXPECT_FALSE(SettingsLockIsStale(Lock)) << "Qt's own";
    held.unlock();
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
}

// A stale lock is taken over as the reader's preferences are written: they
// reach the file and the lock is gone. A folder where the lock goes (Qt's
// writer would wait on it for good) leaves the file as it was.
TEST_F(SettingsFolder, PreferencesAreWrittenOverAStaleLockAndNeverWaitOnAFolder)
{
    WriteTestFile(File, "[reading]\nmarkDelay=8000\n");
    for (const bool folder : {false, true}) {
        fs::remove_all(Lock);
        if (folder) fs::create_directory(Lock);
        else WriteTestFile(Lock, "garbage from a crash");
        ASSERT_EQ(SettingsLockIsStale(Lock), !folder);
        TestWindow t;
        TMainForm& form = t.Create();
        form.LoadPreferences();
        form.Player.Reading.MusicVolume = folder ? 2 : 3;
        form.SavePreferences();
        const std::string written = ReadBytes(File);
        EXPECT_NE(written.find("markDelay=8000"), std::string::npos) << written;
        if (folder) {
            EXPECT_EQ(written.find("music=2"), std::string::npos) << written;
            EXPECT_TRUE(fs::is_directory(Lock));
        } else {
            EXPECT_NE(written.find("music=3"), std::string::npos) << written;
            EXPECT_FALSE(fs::exists(fs::symlink_status(Lock))) << "taken over and released";
        }
    }
}

// A link in the settings file's place is replaced by a file with what it
// led to; the file it led to is never written.
TEST_F(SettingsFolder, LinkInTheFilesPlaceIsReplacedNotWrittenThrough)
{
    const std::string elsewhere = Config + "elsewhere/real.conf";
    struct Case {
        const char* what;
        bool target;  // the link leads to a file
        bool readOnly;
    };
    for (const Case& c : {Case{"to a file", true, false}, Case{"to a read-only file", true, true},
                          Case{"leading nowhere", false, false}}) {
        fs::remove_all(Config + "elsewhere");
        fs::remove(File);
        const std::string before = "[reading]\nmarkDelay=8000\n";
        if (c.target) WriteTestFile(elsewhere, before);
        if (c.readOnly) fs::permissions(elsewhere, fs::perms::owner_read);
        fs::create_symlink(elsewhere, File);
        ChangeSettings([](QSettings& s) { s.setValue("volume/sound", 1); });
        EXPECT_FALSE(fs::is_symlink(File)) << c.what;
        const std::string now = ReadBytes(File);
        EXPECT_NE(now.find("sound=1"), std::string::npos) << c.what << "\n" << now;
        EXPECT_EQ(now.find("markDelay=8000") != std::string::npos, c.target) << c.what << "\n" << now;
        if (c.target) EXPECT_EQ(ReadBytes(elsewhere), before) << c.what;
        else EXPECT_FALSE(fs::exists(elsewhere)) << c.what << ": created through the link";
        if (c.readOnly) fs::permissions(elsewhere, fs::perms::owner_all);
    }
}
