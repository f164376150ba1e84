#include "player/FirstPictures.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/Paths.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"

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
    int textLines = 0;
    // Line 0 is the title; the run starts at line 1.
    size_t at = head.find('\n');
    if (at == std::string::npos) return files;
    ++at;
    // The last line may be cut by the end of the head: it is not looked at.
    for (size_t end; files.size() < kMostPictures && (end = head.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = head.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (LineHead(line) == "**") continue;  // a label
        if (line.empty() || line[0] != '.') {
            // A full page of text stops the run.
            if (++textLines >= kPageLines) break;
            continue;
        }
        const TCommand* command = FindCommand(LineHead(line));
        if (!command) continue;
        if (command->Stops || command->Flow != TFlow::FallsThrough) break;
        std::string name;
        if (command->Argument == TArgument::Picture) name = LineArgument(line);
        else if (command->Argument == TArgument::Person) name = ArgBytes(LineArgument(line), 4, std::string::npos);
        else continue;
        if (name == "nothing" || !PlainAscii(name)) continue;
        files.push_back(folder + name);
    }
    return files;
}

TFirstPictures::~TFirstPictures()
{
    if (thread_.joinable()) thread_.join();
}

void TFirstPictures::Start(const std::string& scenarioPath)
{
    // A plain text shows no pictures.
    if (thread_.joinable() || LowerAscii(ScenarioFileExt(scenarioPath)) == ".txt") return;
    thread_ = std::thread([this, scenarioPath] {
        const std::string path = CanonicalPath(scenarioPath);
        for (const std::string& file : FirstPictureFiles(ReadHead(path), ExtractFilePath(path)))
            if (std::optional<TDecodedPicture> decoded = DecodeAhead(file)) decoded_.push_back(std::move(*decoded));
    });
}

void TFirstPictures::HandOver(TPictureCache& cache)
{
    if (!thread_.joinable()) return;
    thread_.join();
    for (const TDecodedPicture& d : decoded_) cache.Store(d.Key, d.Stamp, d.Bytes, d.Picture);
    decoded_.clear();
}
