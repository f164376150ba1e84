/*
 * Rewrites scenario lines into the lines the interpreter runs, one line at a time through
 * TShorthandExpander, whose sink receives each resulting line with the author's line it stems
 * from. Take keeps the first line as the title, then picks a rule by the line's two-byte head and
 * looks back at prev_, which Put keeps equal to the last line emitted. ExpandShorthands runs one
 * expander over a whole list and gathers what it emits.
 */
#include "scenario/Normalize.h"

#include "base/Paths.h"

namespace {

// Every head the rules test is two bytes long.
bool HeadIs(std::string_view line, char first, char second)
{
    return line.size() >= 2 && line[0] == first && line[1] == second;
}

bool IsParagraphHead(std::string_view line)
{
    // 「 『 【 （ and the ideographic space, full width only.
    if (line.size() < 2 || line[0] != '\x81') return false;
    const char c = line[1];
    return c == '\x75' || c == '\x77' || c == '\x79' || c == '\x69' || c == '\x40';
}

const char* const kFadeOut[] = {".n 1", ".t 220", ".n 2", ".t 220", ".n 3", ".t 220", ".n 4", ".t 220", ".n 5"};
const char* const kFadeIn[] = {".n 5", ".t 220", ".n 4", ".t 220", ".n 3", ".t 220", ".n 2", ".t 220", ".n 1"};

} // namespace

bool IsPlainTextFileName(const std::string& path)
{
    std::string ext = ExtractFileExt(path);
    return ext == ".txt" || ext == ".TXT";
}

void PadScenarioLines(std::vector<std::string>& lines)
{
    // Five empty lines, for instance, stay five; two lines become five, the last three of them
    // empty.
    if (lines.size() < 3) lines.resize(lines.size() + 3);
}

void AppendTerminator(std::vector<std::string>& lines)
{
    if (lines.empty() || lines.back() != ".e") lines.emplace_back(".e");
}

std::vector<std::string> ExpandShorthands(std::vector<std::string> lines)
{
    return ExpandShorthands(std::move(lines), nullptr);
}

void TShorthandExpander::Put(std::string_view line, int origin)
{
    // Recorded before the sink runs, so the next Take judges against exactly what the list now
    // ends with.
    prev_.assign(line);
    sink_(line, origin);
}

void TShorthandExpander::Take(std::string_view line, int origin)
{
    // Only the first line taken is passed through untouched; every later line goes through the
    // rules.
    if (title_) {
        title_ = false;
        Put(line, origin);
        return;
    }
    // prev_ is the line just before the one examined, as the list would read
    // at that moment with the earlier rules applied.
    if (HeadIs(line, '/', '/')) {
        // dropped
    } else if (HeadIs(line, '.', 'j') || HeadIs(line, '.', '!')) {
        // Only an emitted line that is exactly ".. nothing" spares the jump its wait and ".d"; any
        // other line before it gets them.
        if (prev_ != ".. nothing") {
            Put(".w", origin);
            Put(".d", origin);
        }
        Put(line, origin);
    } else if (HeadIs(line, '.', 'r')) {
        // The ".r" line itself is never emitted; only the two lines that replace it are.
        Put(".w", origin);
        Put(".d", origin);
    } else if (HeadIs(line, '.', 'e')) {
        Put(".w", origin);
        Put(line, origin);
    } else if (HeadIs(line, '.', 'o')) {
        // The fade lines replace the ".o" or ".i" line, all nine taking its origin; fade-in runs
        // the fade-out steps in reverse.
        for (const char* l : kFadeOut) Put(l, origin);
    } else if (HeadIs(line, '.', 'i')) {
        for (const char* l : kFadeIn) Put(l, origin);
    } else if (IsParagraphHead(line)) {
        const bool indented = line.substr(0, 4) == "\x81\x40\x81\x40";
        // A wait goes in only when the paragraph is not indented and the line before it is neither
        // a dot command nor a "**" line; an empty prev_ also gets one.
        if (!indented && (prev_.empty() || prev_[0] != '.') && !HeadIs(prev_, '*', '*')) Put(".w", origin);
        Put(line, origin);
    } else {
        Put(line, origin);
    }
}

std::vector<std::string> ExpandShorthands(std::vector<std::string> lines, std::vector<int>* origins)
{
    std::vector<std::string> out;
    // An empty input leaves origins as it was, since the swap below is never reached.
    if (lines.empty()) return out;
    std::vector<int> from;
    // Swapping empties origins so it can be refilled with output origins; input lines beyond the
    // given origins get 0.
    if (origins) from.swap(*origins);
    // Room for about a quarter more lines than came in: 100 lines reserve 141.
    out.reserve(lines.size() + lines.size() / 4 + 16);
    if (origins) origins->reserve(out.capacity());
    TShorthandExpander expand([&](std::string_view line, int origin) {
        out.emplace_back(line);
        if (origins) origins->push_back(origin);
    });
    for (size_t i = 0; i < lines.size(); ++i) {
        expand.Take(lines[i], i < from.size() ? from[i] : 0);
        // Each input line's memory is freed once it is taken, so the input and the output are not
        // held whole at once.
        std::string().swap(lines[i]);
    }
    return out;
}
