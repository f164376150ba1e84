#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Sjis.h"

namespace {

bool g_namedOnly = false;
std::function<std::string()> g_names;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { Close(); }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Place {
    std::string folder;  // "." for a name without one
    std::string name;
};

Place Split(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The folder, open for listing and syncing where we may read it, else only
// for lookups (a folder we may enter and write but not list).
Fd OpenFolder(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) dir = Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return dir;
}

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

std::string RandomTemporaryName()
{
    if (g_names) return g_names();
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char r[6] = {};
    if (::getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        // Early at boot: the clock and a counter still give names that differ.
        static std::atomic<unsigned> counter{0};
        unsigned long long x = static_cast<unsigned long long>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               (static_cast<unsigned long long>(counter.fetch_add(1)) << 40);
        for (unsigned char& b : r) {
            b = static_cast<unsigned char>(x);
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            b ^= static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s = ".qx" + std::to_string(::getpid()) + "-";
    for (unsigned char b : r) s += kLetters[b % 36];
    return s + ".tmp";
}

bool AllDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

long long ParsePid(const std::string& s, size_t from)
{
    return std::strtoll(s.c_str() + from, nullptr, 10);
}

// The process that made a temporary of ours, or 0 when the name is none.
// Earlier versions named theirs "<target>.tmp-<pid>".
long long TemporaryOwner(const std::string& name, const std::string& target)
{
    const std::string old = target + ".tmp-";
    if (name.size() > old.size() && name.compare(0, old.size(), old) == 0 && AllDigits(name, old.size(), name.size()))
        return ParsePid(name, old.size());
    // ".qx" digits "-" six letters or digits ".tmp"
    if (name.size() < 3 + 1 + 1 + 6 + 4 || name.compare(0, 3, ".qx") != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return 0;
    const size_t dash = name.size() - 4 - 6 - 1;
    if (name[dash] != '-' || !AllDigits(name, 3, dash)) return 0;
    for (size_t i = dash + 1; i < dash + 7; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    }
    return ParsePid(name, 3);
}

// Removes what crashed writes left in the folder: our temporaries whose
// process is gone, or which are older than any write takes. Only plain files
// of our own user are touched.
void RemoveStaleTemporaries(int dir, const std::string& target)
{
    Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) return;
    DIR* d = ::fdopendir(listing.Get());
    if (!d) return;
    listing.Release();  // the stream owns it now
    std::vector<std::string> stale;
    const time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const long long pid = TemporaryOwner(name, target);
        if (pid <= 0) continue;
        struct stat st{};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // No process can have a number past INT_MAX.
        const bool gone =
            pid > INT_MAX || (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone || now - st.st_mtime > kStaleTemporarySeconds) stale.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : stale) ::unlinkat(dir, name.c_str(), 0);
}

// A temporary in the target's folder, written and synced.
struct Temporary {
    Fd fd;
    std::string name;  // empty while it has none
};

// How a temporary is finished: the permissions it takes (none: the usual
// ones) and whether it goes to the disk before it is put in place.
struct Finish {
    const mode_t* mode = nullptr;
    bool sync = true;
};

bool FinishTemporary(int fd, const FileWriter& bytes, Finish finish)
{
    return bytes(fd) && (!finish.mode || ::fchmod(fd, *finish.mode) == 0) && (!finish.sync || ::fsync(fd) == 0);
}

// Gives an unnamed file the name, which must be free.
bool LinkUnnamed(int fd, int dir, const std::string& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int error = errno;
    // Without /proc only a privileged process may link a descriptor.
    if (error == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    errno = error;
    return false;
}

// Raises for the target at path, removing the named temporary first.
[[noreturn]] void Fail(int dir, const Temporary& tmp, const std::string& path)
{
    const int error = errno;
    if (!tmp.name.empty()) ::unlinkat(dir, tmp.name.c_str(), 0);
    RaiseFileCreateError(path, error);
}

Temporary WriteNamedTemporary(int dir, const FileWriter& bytes, Finish finish, const std::string& path)
{
    Temporary tmp;
    // O_EXCL makes the file ours alone: a name someone planted, a link
    // included, is never opened but passed over.
    for (int attempt = 0; attempt < 100 && !tmp.fd; ++attempt) {
        std::string name = RandomTemporaryName();
        tmp.fd = Fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (tmp.fd) tmp.name = std::move(name);
        else if (errno != EEXIST) break;
    }
    if (!tmp.fd) RaiseFileCreateError(path);
    bool written = false;
    try {
        written = FinishTemporary(tmp.fd.Get(), bytes, finish);
    } catch (...) {
        // The writer gave up (a file it reads went wrong): nothing is left.
        ::unlinkat(dir, tmp.name.c_str(), 0);
        throw;
    }
    if (!written) Fail(dir, tmp, path);
    return tmp;
}

// The bytes in a new file of the folder: unnamed if the file system can,
// so that nothing at all is left if we stop before it is in place.
Temporary WriteTemporary(int dir, const FileWriter& bytes, Finish finish, const std::string& path)
{
    if (!g_namedOnly) {
        Temporary tmp;
        tmp.fd = Fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (tmp.fd) {
            if (!FinishTemporary(tmp.fd.Get(), bytes, finish)) RaiseFileCreateError(path, errno);
            return tmp;
        }
        // No unnamed files here: the named ones fail in their own way if
        // the folder cannot take a file at all.
    }
    return WriteNamedTemporary(dir, bytes, finish, path);
}

// Gives the temporary a name of its own; for an unnamed one that cannot be
// linked in, the bytes are written again under a name.
void NameTemporary(Temporary& tmp, int dir, const FileWriter& bytes, Finish finish, const std::string& path)
{
    if (!tmp.name.empty()) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomTemporaryName();
        if (LinkUnnamed(tmp.fd.Get(), dir, name)) {
            tmp.name = std::move(name);
            return;
        }
        if (errno != EEXIST) break;
    }
    tmp = WriteNamedTemporary(dir, bytes, finish, path);
}

// Makes the new entry of the folder last through a crash as well.
void SyncFolder(int dir)
{
    ::fsync(dir);  // fails harmlessly on a folder opened only for lookups
}

} // namespace

void WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    WriteFileAtomically(path, FileWriter([&bytes](int fd) { return WriteAll(fd, bytes); }));
}

void WriteFileAtomically(const std::string& path, const FileWriter& bytes)
{
    WriteFileAtomically(path, bytes, Durability::Synced);
}

namespace {

// What stands in the way of replacing the file itself; its folder and name,
// whether it is there and its state (st) if so.
Place CheckTarget(const std::string& path, struct stat& st, bool& existed)
{
    existed = ::stat(path.c_str(), &st) == 0;
    // A file without write permission is read-only, for root too.
    if (existed && S_ISDIR(st.st_mode)) RaiseFileCreateError(path, EISDIR);
    if (existed && (st.st_mode & 0222) == 0) RaiseFileCreateError(path, EACCES);
    if (existed && ::access(path.c_str(), W_OK) != 0) RaiseFileCreateError(path);
    Place place = Split(path);
    if (place.name.empty() || place.name == "." || place.name == "..") RaiseFileCreateError(path, EISDIR);
    return place;
}

} // namespace

void CheckReplaceable(const std::string& path)
{
    struct stat st{};
    bool existed = false;
    const Place place = CheckTarget(path, st, existed);
    if (::access(place.folder.c_str(), W_OK | X_OK) != 0) RaiseFileCreateError(path);
}

void WriteFileAtomically(const std::string& path, const FileWriter& bytes, Durability durability)
{
    const bool sync = durability == Durability::Synced;
    struct stat st{};
    bool existed = false;
    const Place place = CheckTarget(path, st, existed);
    const Fd dir = OpenFolder(place.folder);
    if (!dir) RaiseFileCreateError(path);
    RemoveStaleTemporaries(dir.Get(), place.name);

    // A replaced file keeps its permissions; a new one gets the usual ones,
    // as does one put in place of a link: the link's target is not ours to
    // copy (a link to a world-readable file must not make the player's own
    // file world-writable, or one to a private file make it unreadable).
    struct stat own{};
    const bool link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    const mode_t keep = st.st_mode & 07777;
    const mode_t* mode = existed && !link ? &keep : nullptr;
    const Finish finish{mode, sync};
    Temporary tmp = WriteTemporary(dir.Get(), bytes, finish, path);
    if (tmp.name.empty() && !existed && LinkUnnamed(tmp.fd.Get(), dir.Get(), place.name)) {
        if (sync) SyncFolder(dir.Get());
        return;
    }
    // Linking cannot replace a file, renaming can: the unnamed file gets a
    // name only for the moment between the two calls.
    NameTemporary(tmp, dir.Get(), bytes, finish, path);
    if (::renameat(dir.Get(), tmp.name.c_str(), dir.Get(), place.name.c_str()) != 0) Fail(dir.Get(), tmp, path);
    if (sync) SyncFolder(dir.Get());
}

bool CreateFileAtomically(const std::string& path, const std::string& text)
{
    const FileWriter bytes = [&text](int fd) { return WriteAll(fd, text); };
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) return false;
    const Place place = Split(path);
    if (place.name.empty() || place.name == "." || place.name == "..") RaiseFileCreateError(path, EISDIR);
    const Fd dir = OpenFolder(place.folder);
    if (!dir) RaiseFileCreateError(path);
    RemoveStaleTemporaries(dir.Get(), place.name);

    Temporary tmp = WriteTemporary(dir.Get(), bytes, Finish{}, path);
    if (tmp.name.empty()) {
        if (LinkUnnamed(tmp.fd.Get(), dir.Get(), place.name)) {
            SyncFolder(dir.Get());
            return true;
        }
        if (errno == EEXIST) return false;
        NameTemporary(tmp, dir.Get(), bytes, Finish{}, path);
    }
    // A hard link, or where there are none a rename that replaces nothing:
    // both fail when the name is taken.
    int linked = ::linkat(dir.Get(), tmp.name.c_str(), dir.Get(), place.name.c_str(), 0);
    if (linked == 0) {
        ::unlinkat(dir.Get(), tmp.name.c_str(), 0);
    } else if (errno != EEXIST) {
        linked = ::renameat2(dir.Get(), tmp.name.c_str(), dir.Get(), place.name.c_str(), RENAME_NOREPLACE);
        if (linked == 0) tmp.name.clear();
    }
    if (linked != 0) {
        const int error = errno;
        ::unlinkat(dir.Get(), tmp.name.c_str(), 0);
        if (error == EEXIST) return false;
        RaiseFileCreateError(path, error);
    }
    SyncFolder(dir.Get());
    return true;
}

namespace {

// The folders this thread has locked, so that it may lock one again.
thread_local std::vector<std::pair<unsigned long long, unsigned long long>> t_locked;

} // namespace

FolderLock::FolderLock(const std::string& path, std::chrono::milliseconds wait)
{
    Fd dir(::open(Split(path).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder we cannot read, or one that is missing: the write that
    // follows reports its own error; without a lock it is as safe as before.
    if (!dir) return;
    struct stat st{};
    if (::fstat(dir.Get(), &st) != 0) return;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    if (std::find(t_locked.begin(), t_locked.end(), std::pair{dev_, ino_}) != t_locked.end()) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(dir.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return;  // a file system without locks
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFCreateError("ﾌｧｲﾙ " + DisplayName(path).toStdString() +
                                " は他のプログラムが書き込み中のため、書き込めません");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    t_locked.emplace_back(dev_, ino_);
    fd_ = dir.Release();
}

FolderLock::~FolderLock()
{
    if (fd_ < 0) return;
    const auto it = std::find(t_locked.begin(), t_locked.end(), std::pair{dev_, ino_});
    if (it != t_locked.end()) t_locked.erase(it);
    ::close(fd_);  // and with it the lock
}

void UseNamedTemporariesForTesting(bool on, std::function<std::string()> names)
{
    g_namedOnly = on;
    g_names = std::move(names);
}
