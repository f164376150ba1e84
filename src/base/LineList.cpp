/*
 * Implements the line list's splitting and joining and its file input and output. Loading splits
 * the file's bytes into lines. Saving streams the lines through TLineWriter inside
 * WriteFileAtomically, so the joined text is never built. Every read goes through OpenPlainFile,
 * which refuses anything but a regular file, and then ReadOpenFile, which reads to the end under
 * an optional byte bound and closes the descriptor before it returns or raises. UpdateLinesFile
 * joins these under a FolderLock: it loads the file (or starts empty when it is absent), lets the
 * callback edit the lines, then saves them.
 */
#include "base/LineList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Errors.h"

namespace {

[[noreturn]] void RaiseIndex(int index)
{
    // The message carries the requested index, so the error shows which position was asked for.
    throw EListError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (" + std::to_string(index) + ")");
}

} // namespace

const std::string& TStringList::Get(int index) const
{
    // Count() is an int, so a negative index is caught here before the cast to size_t.
    if (index < 0 || index >= Count()) RaiseIndex(index);
    return lines_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, std::string value)
{
    if (index < 0 || index >= Count()) RaiseIndex(index);
    lines_[static_cast<size_t>(index)] = std::move(value);
}

void TStringList::SetText(const std::string& bytes)
{
    lines_.clear();
    // Everything from the first NUL on is ignored: "a\nb\0c" gives the lines "a" and "b".
    size_t end = bytes.find('\0');
    if (end == std::string::npos) end = bytes.size();
    size_t start = 0;
    // The loop runs only while bytes remain, so empty input gives no lines and a final line break
    // adds no empty line: "a\r\n" gives one line, while "\n" gives one empty line.
    while (start < end) {
        size_t i = start;
        while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        lines_.emplace_back(bytes, start, i - start);
        // CR LF counts as one break only when both bytes lie before end; a lone CR or LF is a
        // break of its own, so "a\r\rb" gives "a", "" and "b".
        if (i < end) i += (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
}

std::string TStringList::GetText() const
{
    size_t total = 0;
    // Each line is followed by two bytes for CR LF, so the reservation is exact.
    for (const auto& l : lines_) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void TStringList::LoadFromFile(const std::string& path)
{
    SetText(ReadFileBytes(path));
}

void TStringList::SaveToFile(const std::string& path) const
{
    // The lambda returns Flush's result, and with it errno from the write that failed, to
    // WriteFileAtomically.
    WriteFileAtomically(path, FileWriter([this](int fd) {
        TLineWriter out(fd);
        for (const std::string& line : lines_) out.Line(line);
        return out.Flush();
    }));
}

bool TLineWriter::Flush()
{
    // Once a write has failed, no further writes are tried; later pieces are discarded by the
    // clear below.
    if (ok_ && !piece_.empty()) {
        ok_ = WriteAll(fd_, piece_);
        // errno is saved at once, because later calls may overwrite it before the caller asks.
        if (!ok_) error_ = errno;
    }
    piece_.clear();
    // The caller reports the write's own error, whatever ran since.
    if (!ok_) errno = error_;
    return ok_;
}

int OpenPlainFile(const std::string& path)
{
    // Opened without blocking, so a named pipe in a scenario package never
    // waits for a writer; then anything but a plain file is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseFileOpenError(path);
    struct stat st{};
    // open follows a link, so fstat checks the target. The descriptor is closed before raising so
    // that a refusal does not keep it open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseFileOpenError(path);
    }
    return fd;
}

namespace {

// Reads the open file to its end, or until it has given more than most
// bytes (false). Closes fd.
bool ReadOpenFile(int fd, const std::string& path, size_t most, std::string& data)
{
    struct stat st{};
    data.clear();
    // The size is only a hint. A file already over the bound is rejected without reading, and a
    // size of 0 reserves nothing, but the loop still reads whatever the file yields.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) > most) {
            ::close(fd);
            return false;
        }
        data.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // An interrupted read is retried rather than treated as an error.
            if (errno == EINTR) continue;
            ::close(fd);
            RaiseFileOpenError(path);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is held to the bound as well.
        if (data.size() > most) {
            ::close(fd);
            // shrink_to_fit also releases the memory, so a false result leaves the bytes empty.
            data.clear();
            data.shrink_to_fit();
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

std::string ReadFileBytes(const std::string& path)
{
    std::string data;
    // With size_t(-1) as the bound no file can exceed it, so the result is ignored.
    ReadOpenFile(OpenPlainFile(path), path, static_cast<size_t>(-1), data);
    return data;
}

bool ReadFileBytesAtMost(const std::string& path, size_t most, std::string& bytes)
{
    return ReadOpenFile(OpenPlainFile(path), path, most, bytes);
}

TStringList UpdateLinesFile(const std::string& path, const std::function<void(TStringList& onDisk)>& change)
{
    // The lock is held until return, across the read, the change and the save.
    const FolderLock lock(path);
    TStringList lines;
    struct stat st{};
    // Only a missing file starts empty. Any other stat failure still calls LoadFromFile, so its
    // error is raised instead of the file being overwritten.
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) lines.LoadFromFile(path);
    change(lines);
    lines.SaveToFile(path);
    return lines;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st{};
    // Anything that is not a folder counts here, including pipes and devices, unlike
    // IsRegularFile.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
