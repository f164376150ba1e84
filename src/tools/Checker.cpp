#include "tools/Checker.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/CommandTable.h"
#include "interp/FlagName.h"
#include "scenario/LabelSearch.h"
#include "tools/Flow.h"
#include "present/PictureLoad.h"
#include "scenario/Script.h"
#include "scenario/Utf8.h"

namespace {

// The text lines: 24-pixel bold Gothic from x = 60 in a 640-pixel panel.
constexpr int kTextAreaWidth = 580;

std::string Quote(const std::string& sjis)
{
    return "\u201C" + SjisToUtf8(sjis) + "\u201D";
}

class Checker {
public:
    Checker(const std::string& path, TScriptRef script)
        : path_(path), folder_(ExtractFilePath(AbsolutePath(path))), script_(std::move(script)), n_(script_->Count())
    {
    }

    std::vector<Finding> Run()
    {
        for (int i = 0; i < n_; ++i)
            if (LineHead(Line(i)) == "**") labels_[Line(i).substr(2)].push_back(i);
        for (int i = 1; i < n_; ++i) CheckLine(i);
        CheckLabels();
        CheckFlow();
        std::stable_sort(found_.begin(), found_.end(), [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
        return std::move(found_);
    }

private:
    std::string Line(int i) const { return std::string(script_->Lines[static_cast<size_t>(i)]); }
    int At(int i) const { return script_->AuthorLine(i); }
    void Error(int i, std::string text) { found_.push_back({At(i), true, std::move(text)}); }
    void Warning(int i, std::string text) { found_.push_back({At(i), false, std::move(text)}); }

    void CheckLine(int i)
    {
        const std::string& line = Line(i);
        if (line.empty() || line[0] != '.') {
            if (LineHead(line) != "**") CheckWidth(i, line);
            return;
        }
        if (line.size() < 2) return;
        const TCommand* command = FindCommand(LineHead(line));
        if (!command) {
            if (std::isalpha(static_cast<unsigned char>(line[1])) || std::isdigit(static_cast<unsigned char>(line[1])))
                Error(i, "unknown command " + Quote(line.substr(0, 2)));
            return;
        }
        switch (command->Check) {
        case TCheck::Unset:  // a row the table test rejects
        case TCheck::Nothing: return;
        case TCheck::Argument: CheckArgument(i, *command, LineArgument(line)); return;
        }
    }

    void CheckArgument(int i, const TCommand& command, const std::string& arg)
    {
        switch (command.Argument) {
        case TArgument::None: return;
        case TArgument::Milliseconds: Number(i, arg, "pause"); return;
        case TArgument::Level: {
            int v = 0;
            if (Number(i, arg, "level", &v) && (v < 1 || v > 5))
                Warning(i, "level " + std::to_string(v) + " is outside 1 to 5 and is taken as " + std::to_string(command.Fallback));
            return;
        }
        case TArgument::ColourWord:
            if (arg != "black" && arg != "white") Warning(i, "tint colour " + Quote(arg) + " is neither black nor white and is ignored");
            return;
        case TArgument::TransitionWord:
            if (arg != "normal" && arg != "fade") Warning(i, "transition " + Quote(arg) + " is neither normal nor fade and is ignored");
            return;
        case TArgument::Picture: Picture(i, arg, command.Picture); return;
        case TArgument::Person: Person(i, arg); return;
        case TArgument::Music: if (arg != "nothing") Sound(i, arg, "music"); return;
        case TArgument::Sound: Sound(i, arg, "sound"); return;
        case TArgument::Label: Reference(i, i, arg, i); return;
        case TArgument::Choice: Choice(i); return;
        case TArgument::FlagSet: {
            Flag(i, arg);
            const std::string word = ArgBytes(arg, 5, 3);
            if (word != "on" && word != "off") Error(i, "flag word " + Quote(word) + " is neither on nor off; the flag does not change");
            return;
        }
        case TArgument::FlagTest: FlagTest(i, arg); return;
        }
    }

    void NotANumber(int i, const char* what, const std::string& arg)
    {
        Error(i, std::string(what) + " " + Quote(arg) + " is not a number");
    }

    bool Number(int i, const std::string& arg, const char* what, int* value = nullptr)
    {
        try {
            const int v = StrToInt(arg);
            if (value) *value = v;
            return true;
        } catch (const EConvertError&) {
            NotANumber(i, what, arg);
            return false;
        }
    }

    // False when the flag names nothing the player can set or test.
    bool Flag(int i, const std::string& arg)
    {
        const TFlagName name = ParseFlagName(arg);
        if (name.Set == TFlagSet::None) {
            Error(i, "flag " + Quote(name.Letter + name.Digits) + " is neither a story flag (f) nor a global flag (g)");
            return false;
        }
        if (!name.Number) {
            NotANumber(i, "flag number", name.Digits);
            return false;
        }
        if (!name.Valid()) {
            const std::string& letter = name.Letter;
            Error(i, "flag " + letter + std::to_string(*name.Number) + " is out of range (" + letter + "00 to " + letter +
                         std::to_string(name.Count - 1) + ")");
            return false;
        }
        return true;
    }

    bool Target(int i, int k, const char* what)
    {
        if (k >= n_ || LineHead(Line(k)) == ".e" || (k == n_ - 2 && Line(k) == ".w")) {
            Error(i, std::string(what) + " is missing its target line");
            return false;
        }
        if (LineHead(Line(k)) != "..") {
            Error(k, std::string(what) + "'s target line is not a \u201C..\u201D line");
            return false;
        }
        return true;
    }

    void Choice(int i)
    {
        for (int k = 1; k <= 3; ++k)
            if (Target(i, i + k, "choice")) Reference(i, i + k, LineArgument(Line(i + k)), i + 4);
    }

    void FlagTest(int i, const std::string& arg)
    {
        Flag(i, arg);
        for (int k = 1; k <= 2; ++k)
            if (Target(i, i + k, "flag test")) Reference(i, i + k, LineArgument(Line(i + k)), i + k);
    }

    void Reference(int from, int at, const std::string& name, int cursor)
    {
        (void)from;
        if (name == "nothing") return;
        used_.insert(name);
        auto it = labels_.find(name);
        if (it == labels_.end()) {
            Error(at, "label " + Quote(name) + " does not exist");
            return;
        }
        const int found = script_->FindLabel(name, cursor);
        if (found < 0) {
            Error(at, "label " + Quote(name) + " is not found from here (the search passes over the line just before)");
            return;
        }
        if (it->second.size() > 1)
            Warning(at, "label " + Quote(name) + " is defined " + std::to_string(it->second.size()) +
                            " times; this jump finds the one at line " + std::to_string(At(found)));
    }

    void CheckLabels()
    {
        for (const auto& [name, where] : labels_) {
            for (size_t k = 1; k < where.size(); ++k)
                Warning(where[k], "label " + Quote(name) + " is defined again (first at line " + std::to_string(At(where[0])) + ")");
            if (!used_.count(name) && where.front() > 0)
                for (int i : where) Warning(i, "label " + Quote(name) + " is never used");
        }
    }

    std::string Resolve(const std::string& arg) const { return ResolveScenarioFile(folder_ + arg); }

    bool Exists(int i, const std::string& arg, const char* what)
    {
        if (arg.empty()) {
            Error(i, std::string(what) + " has no file name");
            return false;
        }
        if (!FileExists(Resolve(arg))) {
            Error(i, std::string(what) + " file " + Quote(arg) + " cannot be opened");
            return false;
        }
        return true;
    }

    void Sound(int i, const std::string& arg, const char* what) { Exists(i, arg, what); }

    // Decodes as the composition does; an invalid size when it cannot.
    QSize Decode(int i, const std::string& arg, const char* what)
    {
        if (!Exists(i, arg, what)) return {};
        try {
            TJPEGImage loader;
            LoadPictureFile(pictures_, loader, folder_ + arg);
            return loader.Picture.size();
        } catch (const Exception& e) {
            Error(i, std::string(what) + " " + Quote(arg) + " cannot be decoded: " + e.Message());
            return {};
        }
    }

    void Picture(int i, const std::string& arg, TPictureKind kind)
    {
        if (arg == "nothing") return;
        const char* what = kind == TPictureKind::Sub ? "sub picture" : "picture";
        const QSize s = Decode(i, arg, what);
        if (!s.isValid()) return;
        const std::string size = std::to_string(s.width()) + "x" + std::to_string(s.height());
        switch (kind) {
        case TPictureKind::None:
        case TPictureKind::Background: return;
        case TPictureKind::Tall:
            if (s.height() <= 480)
                Error(i, "picture " + Quote(arg) + " (" + size + ") is not taller than the screen (480), so it cannot pan up");
            return;
        case TPictureKind::Wide:
            if (s.width() <= 640)
                Error(i, "picture " + Quote(arg) + " (" + size + ") is not wider than the screen (640), so it cannot pan across");
            return;
        case TPictureKind::Sub:
            if (s.width() > 100 || s.height() > 100)
                Warning(i, "sub picture " + Quote(arg) + " (" + size + ") is larger than its 100x100 frame and is cut");
            return;
        }
    }

    void Person(int i, const std::string& arg)
    {
        const std::string slot = ArgBytes(arg, 1, 1);
        if (slot.size() != 1 || slot[0] < '1' || slot[0] > '4') {
            Error(i, "person slot " + Quote(slot) + " is not 1 to 4; the line changes nothing");
            return;
        }
        const std::string pos = ArgBytes(arg, 2, 1);
        if (pos != "c" && pos != "r" && pos != "l") Warning(i, "person position " + Quote(pos) + " is not c, r or l and is taken as c");
        const std::string file = ArgBytes(arg, 4, std::string::npos);
        if (file.empty() || file == "nothing") return;
        const QSize s = Decode(i, file, "person");
        if (s.isValid() && s.width() > 640)
            Error(i, "person " + Quote(file) + " (" + std::to_string(s.width()) + "x" + std::to_string(s.height()) +
                         ") is wider than the screen (640)");
    }

    void CheckWidth(int i, const std::string& line)
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || line.empty()) return;
        static const QFontMetrics metrics = [] {
            QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
            f.setPixelSize(24);
            f.setBold(true);
            return QFontMetrics(f);
        }();
        const int w = metrics.horizontalAdvance(SjisToQString(line));
        if (w > kTextAreaWidth)
            Warning(i, "text is " + std::to_string(w) + " pixels wide, wider than the text area (" +
                           std::to_string(kTextAreaWidth) + "); the end is cut off");
    }

    void CheckFlow()
    {
        const FlowGraph g = BuildFlow(script_->Lines);
        // Lines from which the run can come to a stop.
        std::vector<char> stops(static_cast<size_t>(n_), 0);
        std::vector<std::vector<int>> into(static_cast<size_t>(n_));
        std::deque<int> work;
        for (int i = 0; i < n_; ++i) {
            for (int s : g.Next[static_cast<size_t>(i)]) into[static_cast<size_t>(s)].push_back(i);
            if (g.Waits[static_cast<size_t>(i)] || g.Next[static_cast<size_t>(i)].empty()) {
                stops[static_cast<size_t>(i)] = 1;
                work.push_back(i);
            }
        }
        while (!work.empty()) {
            const int s = work.front();
            work.pop_front();
            for (int p : into[static_cast<size_t>(s)])
                if (!stops[static_cast<size_t>(p)] && !g.Waits[static_cast<size_t>(p)]) {
                    stops[static_cast<size_t>(p)] = 1;
                    work.push_back(p);
                }
        }
        // Only through waits do lines of a loop let the reader in; a line that
        // waits stops the run there whatever follows.
        std::vector<char> reached = g.Reachable(1);
        std::vector<char> reported(static_cast<size_t>(n_), 0);
        for (int i = 1; i < n_; ++i) {
            if (!reached[static_cast<size_t>(i)] || stops[static_cast<size_t>(i)] || reported[static_cast<size_t>(i)]) continue;
            Error(i, "from here the run can only repeat a loop that never waits for the reader");
            const std::vector<char> loop = g.Reachable(i);
            for (int k = 0; k < n_; ++k)
                if (loop[static_cast<size_t>(k)]) reported[static_cast<size_t>(k)] = 1;
        }
        // Never reached: author lines none of whose lines is reached.
        std::map<int, bool> authorReached;
        for (int i = 1; i < n_; ++i) {
            const int a = At(i);
            if (a <= 0) continue;
            // An empty line shows nothing; only lines with something in them are reported.
            bool& seen = authorReached.try_emplace(a, false).first->second;
            seen = seen || reached[static_cast<size_t>(i)] || Line(i).empty();
        }
        int first = 0, last = 0;
        auto flush = [&] {
            if (!first) return;
            found_.push_back({first, false, first == last ? "line is never reached"
                                                        : "lines " + std::to_string(first) + " to " + std::to_string(last) + " are never reached"});
            first = 0;
        };
        for (const auto& [a, r] : authorReached) {
            if (r) {
                flush();
                continue;
            }
            // Lines between that the normaliser dropped (comments) do not break a run.
            if (first && authorReached.lower_bound(last + 1)->first != a) flush();
            if (!first) first = a;
            last = a;
        }
        flush();
    }

    std::string path_, folder_;
    TScriptRef script_;
    int n_;
    std::map<std::string, std::vector<int>> labels_;
    std::set<std::string> used_;
    std::vector<Finding> found_;
    TPictureCache pictures_;
};

} // namespace

std::vector<Finding> CheckScenario(const std::string& path)
{
    TScriptRef script;
    try {
        if (!FileExists(path)) return {{0, true, "the file does not exist"}};
        script = ReadScript(path);
    } catch (const EUnconvertibleChar& e) {
        return {{e.Line(), true, "character \u201C" + e.Character() + "\u201D has no Shift-JIS form"}};
    } catch (const Exception& e) {
        return {{0, true, e.Message()}};
    }
    return Checker(path, std::move(script)).Run();
}

int RunCheck(const std::vector<std::string>& files, std::ostream& out)
{
    bool error = false;
    for (const std::string& file : files) {
        for (const Finding& f : CheckScenario(file)) {
            out << file;
            if (f.Line > 0) out << ':' << f.Line;
            out << ": " << (f.Error ? "error" : "warning") << ": " << f.Text << '\n';
            error = error || f.Error;
        }
    }
    return error ? 1 : 0;
}
