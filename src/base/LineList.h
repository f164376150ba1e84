// An ordered list of byte-string lines, read from and written to text files.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/AtomicFile.h"

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;
    // The list moved from is left empty.
    TStringList(TStringList&& other) noexcept : lines_(std::move(other.lines_)) { other.lines_.clear(); }
    TStringList& operator=(TStringList&& other) noexcept
    {
        if (this == &other) return *this;
        lines_ = std::move(other.lines_);
        other.lines_.clear();
        return *this;
    }

    int Count() const { return static_cast<int>(lines_.size()); }
    // Checked access: an index outside the list raises EListError.
    const std::string& Get(int index) const;
    void Put(int index, std::string value);
    void Clear() { lines_.clear(); }
    void Add(std::string value) { lines_.push_back(std::move(value)); }

    // Splits bytes into lines: CR, LF and CR LF end a line, a last line without
    // an end counts, and a NUL byte ends the text.
    void SetText(const std::string& bytes);
    // Every line followed by CR LF; an empty list gives no bytes.
    std::string GetText() const;

    // Reads a whole file; raises EFOpenError with the file's name when it cannot.
    void LoadFromFile(const std::string& path);
    // Replaces the file whole (WriteFileAtomically), so a failed write never
    // cuts the file that was there. Raises EFCreateError with the file's name
    // when it cannot.
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<std::string>& Lines() { return lines_; }
    bool operator==(const TStringList& other) const { return lines_ == other.lines_; }

private:
    std::vector<std::string> lines_;
};

// Writes lines, each followed by CR LF, to a descriptor in pieces of about
// 64 KB: a long list is never held twice.
class TLineWriter {
public:
    explicit TLineWriter(int fd) : fd_(fd) { piece_.reserve(kPiece + 256); }
    void Line(std::string_view line)
    {
        piece_ += line;
        piece_ += "\r\n";
        if (piece_.size() >= kPiece) Flush();
    }
    // Writes what is left; false when any write failed, with errno set to
    // that write's error.
    bool Flush();

private:
    static constexpr size_t kPiece = 1 << 16;
    int fd_;
    bool ok_ = true;
    int error_ = 0;  // errno of the write that failed
    std::string piece_;
};

// Opens a plain file (or a link to one) for reading and returns its
// descriptor. A pipe would block the opening and a device such as /dev/zero
// never ends, so anything else, or a file that cannot be opened, raises
// EFOpenError with the file's name.
int OpenPlainFile(const std::string& path);
// Reads a whole file into bytes; raises EFOpenError when it cannot, and for
// anything but a plain file (a folder, a pipe, a device).
std::string ReadFileBytes(const std::string& path);
// Reads a whole file into bytes as ReadFileBytes does, unless it holds more
// than `most` bytes: then it returns false with bytes empty, having read
// none of them.
bool ReadFileBytesAtMost(const std::string& path, size_t most, std::string& bytes);
// Changes a file that other processes may change too: under the lock of its
// folder it reads the file as it is now (no file: no lines), lets change
// edit those lines and writes them back whole, so a writer never erases what
// another wrote in between. Returns the lines written. When change raises,
// or the file cannot be read, nothing is written and the error goes on.
TStringList UpdateLinesFile(const std::string& path, const std::function<void(TStringList& onDisk)>& change);
// A regular file (or a link to one) exists at path.
bool FileExists(const std::string& path);
// A plain file (or a link to one) is at path: no folder, pipe or device.
bool IsRegularFile(const std::string& path);
