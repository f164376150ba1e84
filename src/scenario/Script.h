// An open scenario: the lines the interpreter runs, the author's line each came
// from, and the index of its labels. It never changes once read, so the
// player, the checker, the flow graph and the explorer share one by reference
// however many places in the story they hold.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/LineStore.h"
#include "scenario/LabelSearch.h"
#include "scenario/Loading.h"

class TScript {
public:
    TScript(TLineStore lines, std::vector<int> origins);
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    const TLineStore Lines;
    // The author's line (1-based) of each line; empty for lines no file gave.
    const std::vector<int> Origins;

    int Count() const { return Lines.Count(); }
    // Checked: an index outside the script raises EListError.
    std::string_view Line(int index) const { return Lines.Get(index); }
    // The author's line of a line index; 0 outside the script or for lines no file gave.
    int AuthorLine(int index) const { return ::AuthorLine(Origins, index); }
    // The line a jump from cursor to the label goes to; -1 when none (see FindLabel).
    int FindLabel(const std::string& name, int cursor) const { return labels_.Lookup(Lines, name, cursor); }
    // The index behind FindLabel, for those that search the same lines.
    const TLabelIndex& Labels() const { return labels_; }

    // A script of given lines, with no author's file behind them.
    static std::shared_ptr<const TScript> FromLines(const std::vector<std::string>& lines);
    static std::shared_ptr<const TScript> FromLines(std::initializer_list<std::string_view> lines);

private:
    TLabelIndex labels_;
};

using TScriptRef = std::shared_ptr<const TScript>;

// The script lines a place names: an author's line by its number (every line
// that came from it but a wait put in before it), or a label by its name, with or without its "**" (UTF-8;
// the line the first label of that name is on). Empty when it names none.
std::vector<int> LinesNamedBy(const TScript& script, const std::string& place);
// Where a script line lies for an author editing the file: the label last
// before it and how many of the author's lines after that label it lies.
// Found again in another reading of the file (PlaceOfAnchor) even when lines
// were added or taken away above the label.
struct TLineAnchor {
    std::string Label;  // Shift-JIS, without "**"; empty: counted from the top
    int Offset = 0;     // in the author's lines
    int Line = 0;       // the author's line itself, for a label gone from the file
};
TLineAnchor AnchorOf(const TScript& script, int line);
// The script line an anchor names in this script; -1 when the file is shorter.
int PlaceOfAnchor(const TScript& script, const TLineAnchor& anchor);

// Reads a scenario file as the player opens it: a UTF-8 file converted, a
// plain text broken into display lines, a short list padded, the shorthands
// expanded and the terminator appended. copy, when given, receives each line
// as the file gives it (the working copy). The one way every part of the
// program reads a scenario; raises the file's errors. unconvertible is for the
// checker, which goes on past characters a UTF-8 file cannot give (Loading.h).
TScriptRef ReadScript(const std::string& path, const ScenarioLineSink& copy = {},
                      const UnconvertibleSink& unconvertible = {});
