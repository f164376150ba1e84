// Files written whole or not at all, safe in folders that others can write
// to, and a lock for writers that share a file.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// Replaces the file at path with bytes. The bytes go to a new file in the
// same folder, made without a name where the file system allows it (else
// under a short random name, created exclusively and never through a link),
// synced to disk, and then put in the old file's place, keeping its
// permissions. A failed write leaves the old file as it was; a crash at any
// moment leaves the old or the new file whole. Raises EFCreateError with the
// file's name; a file without any write permission is refused, for root too.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// The same with the bytes written by a function as they are produced, so a
// large file is never held whole: it writes everything to the descriptor and
// returns false on a failed write. It may be called a second time (for a
// folder where a file cannot be linked in without a name) and must then
// write the same bytes again.
using FileWriter = std::function<bool(int fd)>;
void WriteFileAtomically(const std::string& path, const FileWriter& write);
// The same for a file that nothing reads back after a crash (a scratch copy):
// Unsynced still puts it in place whole, but does not wait for the disk, which
// can take tens of milliseconds a file.
enum class Durability { Synced, Unsynced };
void WriteFileAtomically(const std::string& path, const FileWriter& write, Durability durability);
// Raises the error WriteFileAtomically would raise before writing anything:
// a folder in the file's place, a file without write permission, a folder
// that cannot be written to. For a file that is kept as it is when it would
// be written back unchanged: the reader still hears that it cannot be.
void CheckReplaceable(const std::string& path);
// Writes bytes to a descriptor whole; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// Makes a file with bytes at path only when there is none yet: it appears
// whole at once or not at all. Returns false, touching nothing, when
// something is already there. Raises EFCreateError when it cannot be made.
bool CreateFileAtomically(const std::string& path, const std::string& bytes);

// Holds the lock of the folder of a file while it lives: every writer that
// reads a shared file, changes it and writes it back takes it, so that no
// two of them interleave, across processes too. The lock is the kernel's
// (flock), so it goes with a process that dies. Waits up to `wait` for
// another holder; then raises EFCreateError naming the file. A thread that
// holds the lock of a folder may take it again without waiting. Where the
// folder cannot be read or its file system has no locks, there is no lock.
//
// A write takes milliseconds; a holder that keeps the lock for seconds has
// stopped, and waiting longer would only freeze the window.
constexpr std::chrono::milliseconds kFolderLockWait{5000};

class FolderLock {
public:
    explicit FolderLock(const std::string& path, std::chrono::milliseconds wait = kFolderLockWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;  // the folder, locked; -1 when nested or without locks
    unsigned long long dev_ = 0, ino_ = 0;
};

// Temporaries are named ".qx<pid>-<six letters or digits>.tmp". A write
// removes those in its folder that a crashed write left: those whose process
// is gone, and any older than this.
constexpr int kStaleTemporarySeconds = 15 * 60;

// For tests: use named temporaries even where unnamed ones would do, taking
// their names from `names` when it is given (random ones when it is empty).
void UseNamedTemporariesForTesting(bool on, std::function<std::string()> names = {});
