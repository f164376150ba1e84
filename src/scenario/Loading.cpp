#include "scenario/Loading.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "scenario/LineBreak.h"
#include "scenario/Utf8.h"

namespace {

constexpr size_t kPiece = 1 << 20;

// A scenario file (a plain file only), read a piece at a time.
class ScenarioFile {
public:
    explicit ScenarioFile(const std::string& path) : path_(path), fd_(OpenPlainFile(path)) {}
    ~ScenarioFile() { ::close(fd_); }
    ScenarioFile(const ScenarioFile&) = delete;
    ScenarioFile& operator=(const ScenarioFile&) = delete;

    // Gives each the pieces of the file from its start, until the file ends
    // or each returns false.
    template <class Each>
    void ForEachPiece(Each each)
    {
        if (::lseek(fd_, 0, SEEK_SET) < 0) RaiseFileOpenError(path_);
        // Not cleared first: only the part a read fills is ever touched, so a
        // short scenario does not fault in (and zero) a megabyte.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kPiece);
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.get(), kPiece);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseFileOpenError(path_);
            }
            if (n == 0 || !each(std::string_view(buffer_.get(), static_cast<size_t>(n)))) return;
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
};

// Splits bytes into lines as they come, as a text file is read: CR, LF and
// CR LF end a line, a last line without an end counts, and a NUL byte ends
// the text.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string_view)> line) : line_(std::move(line)) {}

    // False once the text has ended at a NUL.
    bool Feed(std::string_view bytes)
    {
        if (ended_) return false;
        size_t start = 0, i = 0;
        const size_t n = bytes.size();
        while (i < n) {
            if (afterCr_) {
                afterCr_ = false;
                if (bytes[i] == '\n') start = ++i;
                continue;
            }
            while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0') ++i;
            if (i == n) break;
            if (bytes[i] == '\0') {
                pending_.append(bytes.substr(start, i - start));
                Finish();
                ended_ = true;
                return false;
            }
            afterCr_ = bytes[i] == '\r';
            if (pending_.empty()) {
                line_(bytes.substr(start, i - start));
            } else {
                pending_.append(bytes.substr(start, i - start));
                line_(pending_);
                pending_.clear();
            }
            start = ++i;
        }
        pending_.append(bytes.substr(start));
        return true;
    }

    // The end of the bytes: a last line without an end counts.
    void Finish()
    {
        if (!pending_.empty()) line_(pending_);
        pending_.clear();
    }

private:
    std::function<void(std::string_view)> line_;
    std::string pending_;  // the start of a line that goes on in the next bytes
    bool afterCr_ = false;
    bool ended_ = false;
};

// Read as UTF-8: a byte-order mark, or well-formed UTF-8 up to the first NUL
// with at least one multi-byte sequence. Judged a line at a time: CR and LF
// never occur inside a sequence, so the lines are well formed exactly when
// the whole is, and a Shift-JIS file is told apart at its first such line.
bool FileIsUtf8(ScenarioFile& file)
{
    bool first = true, bom = false, multiByte = false, valid = true;
    LineSplitter split([&](std::string_view line) {
        if (!valid) return;
        if (!multiByte)
            multiByte = std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        valid = IsValidUtf8(line);
    });
    file.ForEachPiece([&](std::string_view piece) {
        if (first) {
            first = false;
            bom = HasUtf8Bom(piece);
            if (bom) return false;
        }
        return split.Feed(piece) && valid;
    });
    if (bom) return true;
    split.Finish();
    return multiByte && valid;
}

// Converts a UTF-8 text to code page 932 a run of whole lines at a time and
// passes it on. The bytes after a NUL are never looked at.
class Utf8Converter {
public:
    Utf8Converter(std::string fileName, const UnconvertibleSink& unconvertible)
        : fileName_(std::move(fileName)), unconvertible_(unconvertible)
    {
    }

    bool Feed(std::string_view bytes, LineSplitter& out)
    {
        const size_t nul = bytes.find('\0');
        pending_.append(bytes.substr(0, nul));
        if (nul != std::string_view::npos) {
            Finish(out);
            return false;
        }
        // Up to the last line end whose line is known to be over: a CR at
        // the very end may yet be followed by the LF of the same line end.
        size_t end = pending_.find_last_of("\r\n");
        if (end != std::string::npos && end + 1 == pending_.size() && pending_[end] == '\r')
            end = end == 0 ? std::string::npos : pending_.find_last_of("\r\n", end - 1);
        if (end == std::string::npos) return true;
        Pass(std::string_view(pending_).substr(0, end + 1), out);
        pending_.erase(0, end + 1);
        return true;
    }

    void Finish(LineSplitter& out)
    {
        Pass(pending_, out);
        pending_.clear();
        out.Finish();
    }

private:
    void Pass(std::string_view lines, LineSplitter& out)
    {
        out.Feed(Utf8LinesToCp932(lines, line_, fileName_, unconvertible_));
        line_ += CountLineEnds(lines);
    }

    std::string fileName_;
    const UnconvertibleSink& unconvertible_;
    std::string pending_;
    int line_ = 1;  // the author's line that pending_ begins on
};

} // namespace

void ReadScenarioLines(const std::string& path, const ScenarioLineSink& take, const UnconvertibleSink& unconvertible)
{
    ScenarioFile file(path);
    const bool plain = IsPlainTextFileName(path);
    int author = 0, count = 0;
    const auto shown = [&](std::string_view line) {
        ++count;
        take(line, author);
    };
    // A plain text is broken line by line as it comes: the unbroken lines
    // are never held.
    LineSplitter split([&](std::string_view line) {
        ++author;
        if (plain) BreakLine(line, shown);
        else shown(line);
    });
    if (FileIsUtf8(file)) {
        Utf8Converter convert(ExtractFileName(path), unconvertible);
        bool first = true;
        file.ForEachPiece([&](std::string_view piece) {
            if (first) {
                first = false;
                if (HasUtf8Bom(piece)) piece.remove_prefix(3);
            }
            return convert.Feed(piece, split);
        });
        convert.Finish(split);
    } else {
        file.ForEachPiece([&](std::string_view piece) { return split.Feed(piece); });
        split.Finish();
    }
    // A list of fewer than three lines gets three empty lines more, so that
    // a scenario always has a title and something to run.
    if (count < 3)
        for (int i = 0; i < 3; ++i) take("", std::max(1, author));
}

TScenarioBuilder::TScenarioBuilder(size_t sizeHint)
    : expand_([this](std::string_view line, int origin) {
          Lines.Add(line);
          Origins.push_back(origin);
      })
{
    // Display lines hold about forty bytes, and the expansions add a few
    // short lines. Room never written costs address space only.
    Lines.Reserve(sizeHint / 16 + 16, sizeHint + sizeHint / 8 + 64);
    Origins.reserve(sizeHint / 16 + 16);
}

void TScenarioBuilder::Take(std::string_view line, int authorLine)
{
    lastIsEnd_ = line == ".e";
    lastOrigin_ = authorLine;
    expand_.Take(line, authorLine);
}

void TScenarioBuilder::Finish()
{
    if (!lastIsEnd_) expand_.Take(".e", lastOrigin_);
    lastIsEnd_ = true;
}

ScenarioText ReadScenarioText(const std::string& path)
{
    ScenarioText text;
    ReadScenarioLines(path, [&](std::string_view line, int authorLine) {
        text.Lines.emplace_back(line);
        text.Origins.push_back(authorLine);
    });
    return text;
}

void CompleteScenario(ScenarioText& text)
{
    const int last = text.Origins.empty() ? 1 : text.Origins.back();
    AppendTerminator(text.Lines);
    text.Origins.resize(text.Lines.size(), last);
    text.Lines = ExpandShorthands(std::move(text.Lines), &text.Origins);
}

int AuthorLine(const std::vector<int>& origins, int index)
{
    return index >= 0 && static_cast<size_t>(index) < origins.size() ? origins[static_cast<size_t>(index)] : 0;
}
