#include "scenario/Loading.h"

#include <sys/stat.h>

#include <algorithm>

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
        TStringList read;
        read.SetText(bytes);
        std::vector<std::string>& lines = read.Lines();
        if (IsPlainTextFileName(path)) {
            // Each line is released once broken, so a long text is never held
            // whole three times.
            for (size_t i = 0; i < lines.size(); ++i) {
                const size_t before = text.Lines.size();
                BreakLine(lines[i], text.Lines);
                text.Origins.insert(text.Origins.end(), text.Lines.size() - before, static_cast<int>(i) + 1);
                std::string().swap(lines[i]);
            }
        } else {
            text.Lines = std::move(lines);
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
