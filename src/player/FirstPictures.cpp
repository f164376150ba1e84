#include "player/FirstPictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "base/Paths.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "present/Masks.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

namespace {

// How much of a scenario is looked at, and how many pictures decoded at most.
constexpr size_t kHeadBytes = 16 * 1024;
constexpr size_t kMostPictures = 4;
// The text lines of a page: the run stops when they are filled.
constexpr int kPageLines = 10;

bool PlainAscii(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return !s.empty();
}

std::string ReadHead(const std::string& path)
{
    std::string head(kHeadBytes, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string();
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

} // namespace

std::vector<std::string> FirstPictureFiles(const std::string& head, const std::string& folder)
{
    std::vector<std::string> files;
    // The last line may be cut by the end of the head: it is not looked at.
    const size_t lastEnd = head.rfind('\n');
    if (lastEnd == std::string::npos) return files;
    std::string text;
    try {
        // As the player reads it: a UTF-8 head in code page 932. A character
        // it has no form for stops the opening itself: nothing to guess.
        text = ScenarioBytesToCp932(head.substr(0, lastEnd + 1), std::string());
    } catch (const std::exception&) {
        return files;
    }

    // The lines go through the same expansion as the scenario the player
    // runs, so that a page break, the wait before a paragraph or a jump ends
    // the guess where the run will stop.
    bool title = true, done = false;
    int textLines = 0;
    TShorthandExpander expander([&](std::string_view line, int) {
        if (done || std::exchange(title, false)) return;
        if (LineHead(line) == "**") return;  // a label
        if (line.empty() || line[0] != '.') {
            // A full page of text stops the run.
            if (++textLines >= kPageLines) done = true;
            return;
        }
        const TCommand* command = FindCommand(LineHead(line));
        if (!command) return;
        if (command->Stops || command->Flow != TFlow::FallsThrough) {
            done = true;
            return;
        }
        if (command->Head == ".d") textLines = 0;  // the page is cleared
        std::string name;
        if (command->Argument == TArgument::Picture) name = LineArgument(line);
        else if (command->Argument == TArgument::Person) name = ArgBytes(LineArgument(line), 4, std::string::npos);
        else return;
        if (name == "nothing" || !PlainAscii(name)) return;
        files.push_back(folder + name);
        if (files.size() >= kMostPictures) done = true;
    });
    for (size_t at = 0, end; !done && (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        expander.Take(line, 0);
    }
    return files;
}

TFirstPictures::~TFirstPictures()
{
    if (thread_.joinable()) thread_.join();
}

void TFirstPictures::Start(const std::string& scenarioPath)
{
    if (thread_.joinable() || !scenarioPath_.empty()) return;
    scenarioPath_ = scenarioPath;
    // A plain text shows no pictures.
    if (LowerAscii(ScenarioFileExt(scenarioPath)) == ".txt") return;
    thread_ = std::thread([this, scenarioPath] {
        const std::string path = CanonicalPath(scenarioPath);
        for (const std::string& file : FirstPictureFiles(ReadHead(path), ExtractFilePath(path)))
            if (std::optional<TDecodedPicture> decoded = DecodeAhead(file)) decoded_.push_back(std::move(*decoded));
        // The page that shows them is composed on a blank view: its fresh
        // memory is faulted in and filled here too.
        if (!decoded_.empty()) blankView_ = MakeBlankScreen();
    });
}

void TFirstPictures::HandOver(TPictureCache& cache)
{
    if (!thread_.joinable()) return;
    thread_.join();
    for (const TDecodedPicture& d : decoded_) cache.Store(d.Key, d.Stamp, d.Bytes, d.Picture);
    decoded_.clear();
}
