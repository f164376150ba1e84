#include "shell/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>

#include "base/AtomicFile.h"
#include "base/Errors.h"

namespace {

const QString kName = QStringLiteral("qorix");

// A settings file is a few hundred bytes; what lies beyond this is not ours.
constexpr std::streamsize kMostSettingsBytes = 1 << 20;

// The program a process runs, as its executable's name; empty when we may
// not see it.
QString ProgramOf(long long pid)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", pid);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = '\0';
    QString name = QFileInfo(QFile::decodeName(target)).fileName();
    // A program replaced while it runs: "qorix (deleted)".
    name.remove(QStringLiteral(" (deleted)"));
    return name;
}

// A link in the file's place is replaced by a plain file with the bytes it
// led to (none when it led nowhere); what it led to is left alone.
void ReplaceLinkWithFile(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        struct stat target{};
        if (in && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_size <= kMostSettingsBytes)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (::unlink(path.c_str()) != 0) return;
    CreateFileAtomically(path, bytes);
}

} // namespace

bool SettingsLockIsStale(const std::string& lockFile)
{
    struct stat st{};
    if (::lstat(lockFile.c_str(), &st) != 0) return false;
    // Qt makes a plain file; anything else there is no lock of its.
    if (!S_ISREG(st.st_mode)) return !S_ISDIR(st.st_mode);
    qint64 pid = 0;
    QString host, program;
    // Garbage, an empty file, one cut short: no process to wait for.
    if (!QLockFile(QFile::decodeName(lockFile.c_str())).getLockInfo(&pid, &host, &program) || pid <= 0) return true;
    // Held on another machine that shares this folder: its owner is out of sight.
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return false;
    if (pid > INT_MAX) return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    // The number has been given to another program since.
    const QString running = ProgramOf(pid);
    return !running.isEmpty() && !program.isEmpty() && running != program;
}

std::string SettingsFilePath()
{
    return QFile::encodeName(QSettings(QSettings::NativeFormat, QSettings::UserScope, kName, kName).fileName())
        .toStdString();
}

void ChangeSettings(const std::function<void(QSettings&)>& change)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kName, kName);
    const std::string path = QFile::encodeName(s.fileName()).toStdString();
    const std::string lockFile = path + ".lock";
    QDir().mkpath(QFileInfo(s.fileName()).absolutePath());
    try {
        // Every player writes its settings under the folder's lock, so a Qt
        // lock found meanwhile is no player's that is writing now.
        const FolderLock lock(path);
        if (SettingsLockIsStale(lockFile)) ::unlink(lockFile.c_str());
        struct stat st{};
        // A folder there would hold Qt's writer for good: nothing is written.
        if (::lstat(lockFile.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        ReplaceLinkWithFile(path);
        change(s);
        s.sync();
    } catch (const Exception&) {
        // Another player holds the folder too long, or the link could not be
        // replaced: the settings stay as they were.
    }
}
