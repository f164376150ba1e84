#include "scenario/Loading.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "scenario/LineBreak.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

namespace {

std::string ReadScenarioBytes(const std::string& path)
{
    // A pipe or a device would block or never end; only a plain file is read.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) RaiseFileOpenError(path);
    return ReadFileBytes(path);
}

} // namespace

ScenarioText ReadScenarioText(const std::string& path)
{
    ScenarioText text;
    {
        const std::string bytes = ScenarioBytesToCp932(ReadScenarioBytes(path), ExtractFileName(path));
        if (IsPlainTextFileName(path)) {
            // Broken straight from the bytes, line by line as a text file is
            // read (CR, LF or CR LF end a line, a last line without an end
            // counts, NUL ends the text): the unbroken lines are never held.
            const size_t end = std::min(bytes.find('\0'), bytes.size());
            // Display lines hold up to about 40 bytes; room never used costs
            // address space only, while running short would copy the list.
            text.Lines.reserve(end / 24 + 16);
            text.Origins.reserve(end / 24 + 16);
            const std::string_view all(bytes.data(), end);
            size_t start = 0;
            int author = 0;
            while (start < end) {
                size_t i = start;
                while (i < end && all[i] != '\r' && all[i] != '\n') ++i;
                ++author;
                const size_t before = text.Lines.size();
                BreakLine(all.substr(start, i - start), text.Lines);
                text.Origins.insert(text.Origins.end(), text.Lines.size() - before, author);
                if (i < end) i += (all[i] == '\r' && i + 1 < end && all[i + 1] == '\n') ? 2 : 1;
                start = i;
            }
        } else {
            TStringList read;
            read.SetText(bytes);
            text.Lines = std::move(read.Lines());
            text.Origins.resize(text.Lines.size());
            for (size_t i = 0; i < text.Origins.size(); ++i) text.Origins[i] = static_cast<int>(i) + 1;
        }
    }
    const int last = std::max(1, text.Origins.empty() ? 1 : text.Origins.back());
    PadScenarioLines(text.Lines);
    text.Origins.resize(text.Lines.size(), last);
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
