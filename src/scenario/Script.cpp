/*
 * Builds the shared, unchanging TScript from a scenario file or from given lines, and maps between
 * script line indices and the places an author names. LinesNamedBy turns a line number or label
 * into script indices; AnchorOf and PlaceOfAnchor turn an index into a label-relative anchor and
 * back, so that a place survives edits above its label. Each works through AuthorLine, which is 0
 * for lines with no origin.
 */
#include "scenario/Script.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/Sjis.h"

TScript::TScript(TLineStore lines, std::vector<int> origins) : Lines(std::move(lines)), Origins(std::move(origins))
{
    // Built from Lines, the member the constructor has just filled, not from the moved-from
    // argument.
    labels_.Build(Lines);
}

TScriptRef TScript::FromLines(const std::vector<std::string>& lines)
{
    // Empty origins make AuthorLine 0 for every line, so anchors of such a script count from the
    // top.
    return std::make_shared<const TScript>(TLineStore(lines), std::vector<int>());
}

TScriptRef TScript::FromLines(std::initializer_list<std::string_view> lines)
{
    return std::make_shared<const TScript>(TLineStore(lines), std::vector<int>());
}

TScriptRef ReadScript(const std::string& path, const ScenarioLineSink& copy, const UnconvertibleSink& unconvertible)
{
    struct stat st{};
    const size_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    TScenarioBuilder built(size);
    // The copy receives each line before the builder expands it, so the copy holds the file's own
    // lines.
    ReadScenarioLines(path, [&](std::string_view line, int authorLine) {
        if (copy) copy(line, authorLine);
        built.Take(line, authorLine);
    }, unconvertible);
    built.Finish();
    return std::make_shared<const TScript>(std::move(built.Lines), std::move(built.Origins));
}

std::vector<int> LinesNamedBy(const TScript& script, const std::string& place)
{
    std::vector<int> lines;
    const int n = script.Count();
    // Digits only and fewer than ten of them, so stoi cannot overflow an int; "12" is a line
    // number, "12a" is tried as a label.
    if (!place.empty() && place.size() < 10 && place.find_first_not_of("0123456789") == std::string::npos) {
        const int line = std::stoi(place);
        for (int i = 0; i < n; ++i)
            if (script.AuthorLine(i) == line) lines.push_back(i);
        // A wait put in before a paragraph takes the paragraph's line; the
        // place is the paragraph itself.
        const auto wait = [&](int i) { return script.Line(i) == ".w"; };
        if (!std::all_of(lines.begin(), lines.end(), wait)) std::erase_if(lines, wait);
        return lines;
    }
    // The name is looked up in Shift-JIS, as the script lines are held.
    const std::string name = Utf8ToSjis(place.rfind("**", 0) == 0 ? place.substr(2) : place);
    if (name.empty()) return lines;
    const int found = script.FindLabel(name, 0);
    // A jump goes on past the label's own line.
    if (found >= 0) lines.push_back(found);
    if (found >= 0 && found + 1 < n) lines.push_back(found + 1);
    return lines;
}

TLineAnchor AnchorOf(const TScript& script, int line)
{
    TLineAnchor a;
    if (line < 0 || line >= script.Count()) return a;
    const int at = script.AuthorLine(line);
    a.Line = at;
    for (int i = line; i >= 0; --i) {
        const std::string_view l = script.Line(i);
        // Only a "**" line with a name after it and with an author's line counts; lines a rule put
        // in or no file gave are passed over.
        if (l.size() > 2 && l.substr(0, 2) == "**" && script.AuthorLine(i) > 0) {
            a.Label = std::string(l.substr(2));
            a.Offset = at - script.AuthorLine(i);
            return a;
        }
    }
    a.Offset = at;
    return a;
}

int PlaceOfAnchor(const TScript& script, const TLineAnchor& anchor)
{
    // A label gone from the file: the same line from the top.
    int target = anchor.Line;
    if (!anchor.Label.empty()) {
        const int label = script.FindLabel(anchor.Label, 0);
        if (label >= 0) target = script.AuthorLine(label) + anchor.Offset;
    }
    // The first line at or past the target, so an author line that gave no script line (a dropped
    // comment) lands on the next one.
    for (int i = 0; i < script.Count(); ++i)
        if (script.AuthorLine(i) >= target) {
            // A wait put in before the line takes the line's number; the place is the line.
            while (i + 1 < script.Count() && script.Line(i) == ".w" && script.AuthorLine(i + 1) == script.AuthorLine(i)) ++i;
            return i;
        }
    return -1;
}
