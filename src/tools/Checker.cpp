/*
 * Checks one scenario and reports what a reader would meet. CheckScenario reads the file and
 * collects the characters that could not become Shift-JIS. A Checker then indexes labels and
 * target lines, checks each line's encoding, command and argument, and finally checks labels,
 * flags and the flow of the run. Each finding carries the author line, a severity, a code listed
 * in kFindingCodes and a message, and the findings are stable-sorted by line. RunCheck expands
 * archives through ToolFiles, checks each scenario, writes text lines or one JSON object, and
 * returns 1 when any error was found.
 */
#include "tools/Checker.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <sys/stat.h>

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/Arguments.h"
#include "interp/Branching.h"
#include "interp/CommandTable.h"
#include "interp/FlagName.h"
#include "scenario/LabelSearch.h"
#include "tools/ArchiveFiles.h"
#include "tools/Flow.h"
#include "present/MusicPlayer.h"
#include "present/PictureLoad.h"
#include "scenario/Script.h"
#include "scenario/Utf8.h"
#include "widgets/ShadowLabel.h"

namespace {

// A command or target line's argument: bytes 4 to 53.
constexpr size_t kArgumentLimit = 50;

// Converts the Shift-JIS bytes to UTF-8 so the message can be printed, and wraps them in curly
// double quotes.
std::string Quote(const std::string& sjis)
{
    return "\u201C" + SjisToUtf8(sjis) + "\u201D";
}

// Two uppercase hex digits, high nibble first: 0x8A gives "8A".
std::string Hex(unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// Lead bytes of a two-byte character are 0x81–0x9F and 0xE0–0xFC; the single-byte range 0xA1–0xDF
// is neither.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// A byte that may follow a lead byte: 0x40 to 0xFC, except 0x7F.
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The first bytes of the line that code page 932 does not read as a
// character (the window draws U+FFFD for them), as "at byte N: XX YY"; empty
// when every character is one.
std::string InvalidSjis(const std::string& line)
{
    // A pure ASCII line is accepted without any conversion.
    bool ascii = true;
    for (unsigned char b : line) ascii = ascii && b < 0x80;
    if (ascii) return {};
    // The conversion decides whether anything is wrong, with U+FFFD (UTF-8 EF BF BD) as the
    // marker; the scan below only locates the first bad byte.
    if (SjisToUtf8(line).find("\xEF\xBF\xBD") == std::string::npos) return {};
    for (size_t k = 0; k < line.size(); ++k) {
        const auto b = static_cast<unsigned char>(line[k]);
        // ASCII and single bytes 0xA1–0xDF are whole characters by themselves.
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        // Positions count from 1: a bad byte at index 4 is reported as "at byte 5".
        std::string at = "at byte " + std::to_string(k + 1) + ": " + Hex(b);
        // A byte of 0x80, 0xA0 or 0xFD–0xFF cannot begin a character.
        if (!IsLeadByte(b)) return at;
        if (k + 1 >= line.size()) return at + " (a lead byte at the end of the line)";
        const auto t = static_cast<unsigned char>(line[k + 1]);
        at += " " + Hex(t);
        // A pair is bad when its second byte cannot trail, or when the pair on its own still
        // converts to U+FFFD.
        if (!IsTrailByte(t) || SjisToUtf8(line.substr(k, 2)).find("\xEF\xBF\xBD") != std::string::npos) return at;
        // Skips the trail byte of a good pair so that it is not read as the next lead byte.
        ++k;
    }
    // Reached when the whole-line conversion produced U+FFFD but every pair scanned here converted
    // on its own.
    return "somewhere in the line";
}

// The Shift-JIS characters of a text, each one or two bytes.
std::vector<std::string> SjisCharacters(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < text.size();) {
        // A lead byte takes the next byte along even if that byte cannot trail; a lead byte at the
        // end of the text stands alone.
        const size_t n = IsLeadByte(static_cast<unsigned char>(text[k])) && k + 1 < text.size() ? 2 : 1;
        out.push_back(text.substr(k, n));
        k += n;
    }
    return out;
}

// True only under a QGuiApplication. Font measurement needs one, so the width checks are skipped
// when the tool runs without a window.
bool HasWindow() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Holds one scenario's state across the passes of Run. The label index and target-line marks from
// the first pass feed the line checks. The label uses and flag sets and tests that the line checks
// collect then feed CheckLabels and CheckFlags. Run moves the findings out at the end.
class Checker {
public:
    // folder_ is the absolute folder of the scenario, and every file argument is resolved against
    // it; found already holds the findings made while reading.
    Checker(const std::string& path, TScriptRef script, std::vector<Finding> found)
        : path_(path), folder_(ExtractFilePath(AbsolutePath(path))), script_(std::move(script)), n_(script_->Count()),
          found_(std::move(found))
    {
    }

    std::vector<Finding> Run()
    {
        // The first pass must finish before any line check, because a jump may name a label that
        // is defined further down.
        targetLine_.assign(static_cast<size_t>(n_), 0);
        for (int i = 0; i < n_; ++i) {
            const std::string head = LineHead(Line(i));
            // The label name is everything after "**". Every defining line is kept, so duplicates
            // can be reported.
            if (head == "**") labels_[Line(i).substr(2)].push_back(i);
            // A ".?" is followed by three target lines and a ".!" by two. They are marked so that
            // a "..." target is not taken for text written as a command.
            const int targets = head == ".?" ? 3 : head == ".!" ? 2 : 0;
            // The bound i + k < n_ keeps a command near the end from marking past the last line.
            for (int k = 1; k <= targets && i + k < n_; ++k) targetLine_[static_cast<size_t>(i + k)] = 1;
        }
        CheckEncoding(0);
        for (int i = 1; i < n_; ++i) {
            CheckEncoding(i);
            CheckLine(i);
        }
        CheckLabels();
        CheckFlags();
        CheckFlow();
        // The sort is stable, so findings on one line keep the order in which the checks made
        // them; for example, sjis-invalid still comes before command-unknown.
        std::stable_sort(found_.begin(), found_.end(), [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
        return std::move(found_);
    }

private:
    std::string Line(int i) const { return std::string(script_->Lines[static_cast<size_t>(i)]); }
    // Findings name the author's line, not the index into the normalised lines.
    int At(int i) const { return script_->AuthorLine(i); }
    // Error and Warning differ only in the severity flag of the finding.
    void Error(int i, const char* code, std::string text) { found_.push_back({At(i), true, code, std::move(text)}); }
    void Warning(int i, const char* code, std::string text) { found_.push_back({At(i), false, code, std::move(text)}); }

    void CheckEncoding(int i)
    {
        const std::string line = Line(i);
        const std::string bad = InvalidSjis(line);
        if (bad.empty()) return;
        Error(i, "sjis-invalid", "bytes that are no Shift-JIS character (the window shows \uFFFD) " + bad);
    }

    void CheckLine(int i)
    {
        const std::string& line = Line(i);
        // A line that does not start with a dot is text, unless it is a "**" label definition;
        // only text lines are measured.
        if (line.empty() || line[0] != '.') {
            if (LineHead(line) != "**") CheckWidth(i, line);
            return;
        }
        // A lone "." names no command and is not reported.
        if (line.size() < 2) return;
        const TCommand* command = FindCommand(LineHead(line));
        // An unknown head is reported only when its second byte is a letter or digit; other
        // punctuation after a dot passes without a finding.
        if (!command) {
            if (std::isalpha(static_cast<unsigned char>(line[1])) || std::isdigit(static_cast<unsigned char>(line[1])))
                Error(i, "command-unknown", "unknown command " + Quote(line.substr(0, 2)));
            return;
        }
        // "..." is flagged only outside target lines, where a ".." line is expected anyway.
        if (command->Head == ".." && line.compare(0, 3, "...") == 0 && !targetLine_[static_cast<size_t>(i)])
            Warning(i, "text-as-command",
                    "a line that begins with \u201C...\u201D is the command \u201C..\u201D, which does nothing: the reader "
                    "never sees it (write \u201C\u2026\u201D for an ellipsis)");
        switch (command->Check) {
        case TCheck::Unset:  // a row the table test rejects
        case TCheck::Nothing: return;
        case TCheck::Argument: CheckArgument(i, *command, line); return;
        }
    }

    // Dispatches on the argument kind in the command table. Each case reports its own problems,
    // and a flag set is recorded for CheckFlags.
    void CheckArgument(int i, const TCommand& command, const std::string& line)
    {
        const std::string arg = LineArgument(line);
        switch (command.Argument) {
        case TArgument::None: return;
        case TArgument::Milliseconds: Number(i, arg, "pause"); return;
        case TArgument::Level: {
            int v = 0;
            // Number has already reported a non-number; the range warning is given only for a
            // parsed value, so "7" warns that Fallback is used.
            if (Number(i, arg, "level", &v) && (v < 1 || v > 5))
                Warning(i, "level-range", "level " + std::to_string(v) + " is outside 1 to 5 and is taken as " +
                                              std::to_string(command.Fallback));
            return;
        }
        case TArgument::ColourWord:
            if (arg != "black" && arg != "white")
                Warning(i, "word-unknown", "tint colour " + Quote(arg) + " is neither black nor white and is ignored");
            return;
        case TArgument::TransitionWord:
            if (arg != "normal" && arg != "fade")
                Warning(i, "word-unknown", "transition " + Quote(arg) + " is neither normal nor fade and is ignored");
            return;
        case TArgument::Picture: Picture(i, arg, command.Picture); return;
        case TArgument::Person: Person(i, arg); return;
        // The word "nothing" names no file and is not looked up.
        case TArgument::Music: if (arg != "nothing") Sound(i, arg, true); return;
        case TArgument::Sound: Sound(i, arg, false); return;
        // A plain jump searches from its own line.
        case TArgument::Label: Reference(i, arg, i); return;
        case TArgument::Choice: Choice(i, line); return;
        case TArgument::FlagSet: {
            const bool named = Flag(i, arg);
            // A flag set is recorded only when both the flag and the on/off word are good, so a
            // broken line neither counts as a set nor silences flag-never-set.
            const std::string word = ArgBytes(arg, 5, 3);
            if (word != "on" && word != "off")
                Error(i, "flag-word", "flag word " + Quote(word) + " is neither on nor off; the flag does not change");
            else if (named)
                set_[FlagKey(arg)].push_back(i);
            return;
        }
        case TArgument::FlagTest: FlagTest(i, arg); return;
        }
    }

    void NotANumber(int i, const char* what, const std::string& arg)
    {
        Error(i, "number-invalid", std::string(what) + " " + Quote(arg) + " is not a number");
    }

    // Parses with StrToInt. On EConvertError it reports number-invalid and returns false, and
    // *value is left unchanged.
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

    // Normalises a flag to its letter and at least two digits, so "f3" and "f03" are the same key;
    // "f12" stays "f12", and a missing number becomes 0.
    static std::string FlagKey(const std::string& arg)
    {
        const TFlagName name = ParseFlagName(arg);
        const std::string number = std::to_string(name.Number.value_or(0));
        return name.Letter + (number.size() < 2 ? "0" : "") + number;
    }

    // False when the flag names nothing the player can set or test.
    bool Flag(int i, const std::string& arg)
    {
        const TFlagName name = ParseFlagName(arg);
        if (name.Set == TFlagSet::None) {
            Error(i, "flag-name", "flag " + Quote(name.Letter + name.Digits) + " is neither a story flag (f) nor a global flag (g)");
            return false;
        }
        if (!name.Number) {
            NotANumber(i, "flag number", name.Digits);
            return false;
        }
        if (!name.Valid()) {
            const std::string& letter = name.Letter;
            // The range shown runs from 00 to Count - 1: with Count 100 it reads "f00 to f99".
            Error(i, "flag-range", "flag " + letter + std::to_string(*name.Number) + " is out of range (" + letter +
                                       "00 to " + letter + std::to_string(name.Count - 1) + ")");
            return false;
        }
        return true;
    }

    // Target line k of command i must exist and be a ".." line. Running past the end, meeting
    // ".e", or a ".w" as the second-to-last line all count as missing. A missing target is
    // reported on the command, and a wrong one on the target line itself.
    bool Target(int i, int k, const char* what)
    {
        if (k >= n_ || LineHead(Line(k)) == ".e" || (k == n_ - 2 && Line(k) == ".w")) {
            Error(i, "target-missing", std::string(what) + " is missing its target line");
            return false;
        }
        if (LineHead(Line(k)) != "..") {
            Error(k, "target-not-dots", std::string(what) + "'s target line is not a \u201C..\u201D line");
            return false;
        }
        return true;
    }

    void Choice(int i, const std::string& line)
    {
        // Each answer's label is searched from i + 4, the line after the three targets.
        for (int k = 1; k <= 3; ++k)
            if (Target(i, i + k, "choice")) Reference(i + k, LineArgument(Line(i + k)), i + 4);
        const std::string arg = LineArgument(line);
        // The argument occupies bytes 4 to 53, so a line longer than 53 bytes has lost everything
        // from byte 54 on, and that part is quoted.
        if (line.size() > 3 + kArgumentLimit)
            Warning(i, "answers-cut", "the answers are cut at " + std::to_string(kArgumentLimit) + " bytes; " +
                                          Quote(line.substr(3 + kArgumentLimit)) + " is lost");
        const std::array<std::string, 3> captions = AnswerCaptions(arg);
        // Answer C is offered unless the third target reads "nothing"; a missing third line still
        // counts as offered.
        const bool offersC = !(i + 3 < n_ && LineArgument(Line(i + 3)) == "nothing");
        const char* const names[3] = {"A", "B", "C"};
        const std::string comma = "\x81\x41";  // 、
        bool japaneseComma = false;
        for (size_t k = 0; k < 3; ++k) {
            const std::string& caption = captions[k];
            // When C is not offered, its caption is neither measured nor required.
            if (k == 2 && !offersC) break;
            if (caption.empty()) {
                std::string text = std::string("answer ") + names[k] + " has an empty caption: its button shows nothing";
                // The hint is added only after an earlier caption contained "、". A writer who
                // parted the answers with it put them all into one caption and left the later ones
                // empty.
                if (japaneseComma) text += " (answers are parted by \u201C,\u201D; \u201C\u3001\u201D is part of a caption)";
                Warning(i, "caption-empty", text);
            } else if (HasWindow()) {
                // Measured with the same font, text and draw flags as the answer button, so the
                // warning matches what is drawn.
                const QFont font = GothicFont(kTextPixelSize, true);
                const QString shown = LabelText(caption, true);
                if (!LabelShowsWhole(font, LabelDrawFlags(Qt::AlignHCenter, false, true), QSize(kAnswerWidth, kAnswerHeight), shown))
                    Warning(i, "caption-width", std::string("answer ") + names[k] + "'s caption " + Quote(caption) + " is " +
                                                    std::to_string(QFontMetrics(font).horizontalAdvance(shown)) +
                                                    " pixels wide; its button (" + std::to_string(kAnswerWidth) +
                                                    ") cuts it at both ends");
            }
            // Checked after the caption, so the comma hint applies to the answers that follow, not
            // to the one that contains the comma.
            for (const std::string& c : SjisCharacters(caption)) japaneseComma = japaneseComma || c == comma;
        }
    }

    void FlagTest(int i, const std::string& arg)
    {
        // A valid flag test is recorded for CheckFlags. The two target lines are checked even when
        // the flag itself is bad.
        if (Flag(i, arg)) tested_[FlagKey(arg)].push_back(i);
        for (int k = 1; k <= 2; ++k)
            if (Target(i, i + k, "flag test")) Reference(i + k, LineArgument(Line(i + k)), i + k);
    }

    // Marks the name as used even when it is missing. It then checks, in order, that the label is
    // defined at all, that the script's search from cursor finds it, and whether the name is
    // defined more than once. "nothing" is no jump.
    void Reference(int at, const std::string& name, int cursor)
    {
        if (name == "nothing") return;
        used_.insert(name);
        auto it = labels_.find(name);
        if (it == labels_.end()) {
            Error(at, "label-missing", "label " + Quote(name) + " does not exist");
            return;
        }
        // labels_ shows that the label exists somewhere; the script's own search from cursor
        // decides which definition, if any, this jump reaches.
        const int found = script_->FindLabel(name, cursor);
        if (found < 0) {
            Error(at, "label-not-found", "label " + Quote(name) + " is not found from here (the search passes over the line just before)");
            return;
        }
        if (it->second.size() > 1)
            Warning(at, "label-ambiguous", "label " + Quote(name) + " is defined " + std::to_string(it->second.size()) +
                                               " times; this jump finds the one at line " + std::to_string(At(found)));
    }

    void CheckLabels()
    {
        // Definitions are stored in line order, so where[0] is the first and each later one is a
        // duplicate.
        for (const auto& [name, where] : labels_) {
            for (size_t k = 1; k < where.size(); ++k)
                Warning(where[k], "label-duplicate",
                        "label " + Quote(name) + " is defined again (first at line " + std::to_string(At(where[0])) + ")");
            if (!used_.count(name) && where.front() > 0)
                for (int i : where) Warning(i, "label-unused", "label " + Quote(name) + " is never used");
        }
    }

    // A flag tested that nothing sets always takes the same way; one set that
    // nothing tests changes nothing. Global flags count too: they are set by
    // this story in an earlier reading.
    void CheckFlags()
    {
        // Both maps are keyed by FlagKey, so a set of "f3" answers a test of "f03". Every test of
        // an unset flag is warned about separately.
        for (const auto& [flag, where] : tested_)
            if (!set_.count(flag))
                for (int i : where)
                    Warning(i, "flag-never-set", "flag " + flag + " is tested but never set, so this test always finds it off");
        // An unused set is reported once, on its first line, with a count of the others: three
        // sets give "here and on 2 more lines".
        for (const auto& [flag, where] : set_)
            if (!tested_.count(flag))
                Warning(where.front(), "flag-never-tested",
                        "flag " + flag + " is set but never tested" +
                            (where.size() > 1 ? " (here and on " + std::to_string(where.size() - 1) + " more lines)" : ""));
    }

    // Scenario file names are relative to the scenario's folder, and ResolveScenarioFile maps the
    // joined name to the file that will be opened.
    std::string Resolve(const std::string& arg) const { return ResolveScenarioFile(folder_ + arg); }

    // A missing name is reported before the file is tried, so each bad argument gives one finding.
    bool Exists(int i, const std::string& arg, const char* what)
    {
        if (arg.empty()) {
            Error(i, "file-name-missing", std::string(what) + " has no file name");
            return false;
        }
        if (!FileExists(Resolve(arg))) {
            Error(i, "file-missing", std::string(what) + " file " + Quote(arg) + " cannot be opened");
            return false;
        }
        return true;
    }

    // Decoded by the mixer as the music player or the sound call would; each
    // file once.
    void Sound(int i, const std::string& arg, bool music)
    {
        const char* what = music ? "music" : "sound";
        if (!Exists(i, arg, what)) return;
        const std::string file = Resolve(arg);
        // Keyed by file and kind, because AudioFileProblem decodes differently for music. An empty
        // result means the file decoded.
        auto [it, fresh] = audio_.try_emplace(std::make_pair(file, music));
        if (fresh) it->second = AudioFileProblem(file, music);
        // A cached problem is reported again on every line that uses the file.
        if (!it->second.empty())
            Error(i, "audio-undecodable", std::string(what) + " " + Quote(arg) + " cannot be decoded: " + it->second);
    }

    // Decodes as the composition does; an invalid size when it cannot.
    QSize Decode(int i, const std::string& arg, const char* what)
    {
        if (!Exists(i, arg, what)) return {};
        // An empty file decodes to nothing, and the screen keeps the picture
        // it had: what the reader sees is not what the line says.
        struct stat st{};
        if (::stat(Resolve(arg).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
            Error(i, "picture-undecodable", std::string(what) + " " + Quote(arg) +
                                                " cannot be decoded: the file is empty, and the screen keeps the picture before it");
            return {};
        }
        try {
            // The shared pictures_ cache is passed to every load; the size of loader.Picture is
            // the decoded size that is returned.
            TJPEGImage loader;
            LoadPictureFile(pictures_, loader, folder_ + arg);
            return loader.Picture.size();
        } catch (const Exception& e) {
            Error(i, "picture-undecodable", std::string(what) + " " + Quote(arg) + " cannot be decoded: " + e.Message());
            return {};
        }
    }

    // Decodes every picture except "nothing", then checks its size against the command. Tall needs
    // a height over 480, wide needs a width over 640, and a sub picture should fit in 100x100; a
    // background takes any size.
    void Picture(int i, const std::string& arg, TPictureKind kind)
    {
        if (arg == "nothing") return;
        const char* what = kind == TPictureKind::Sub ? "sub picture" : "picture";
        const QSize s = Decode(i, arg, what);
        // An invalid size means Decode has already reported the problem.
        if (!s.isValid()) return;
        const std::string size = std::to_string(s.width()) + "x" + std::to_string(s.height());
        switch (kind) {
        case TPictureKind::None:
        case TPictureKind::Background: return;
        case TPictureKind::Tall:
            if (s.height() <= 480)
                Error(i, "picture-size", "picture " + Quote(arg) + " (" + size + ") is not taller than the screen (480), so it cannot pan up");
            return;
        case TPictureKind::Wide:
            if (s.width() <= 640)
                Error(i, "picture-size", "picture " + Quote(arg) + " (" + size + ") is not wider than the screen (640), so it cannot pan across");
            return;
        case TPictureKind::Sub:
            if (s.width() > 100 || s.height() > 100)
                Warning(i, "picture-size", "sub picture " + Quote(arg) + " (" + size + ") is larger than its 100x100 frame and is cut");
            return;
        }
    }

    // The slot, position and file are read at fixed places in the argument. A bad slot ends the
    // check, because the line changes nothing, while a bad position only warns.
    void Person(int i, const std::string& arg)
    {
        const std::string slot = ArgBytes(arg, 1, 1);
        if (slot.size() != 1 || slot[0] < '1' || slot[0] > '4') {
            Error(i, "person-slot", "person slot " + Quote(slot) + " is not 1 to 4; the line changes nothing");
            return;
        }
        const std::string pos = ArgBytes(arg, 2, 1);
        if (pos != "c" && pos != "r" && pos != "l")
            Warning(i, "person-position", "person position " + Quote(pos) + " is not c, r or l and is taken as c");
        const std::string file = ArgBytes(arg, 4, std::string::npos);
        // An empty name or "nothing" shows no person and is not decoded.
        if (file.empty() || file == "nothing") return;
        const QSize s = Decode(i, file, "person");
        // Only the width is limited; a person taller than the screen is accepted.
        if (s.isValid() && s.width() > 640)
            Error(i, "picture-size", "person " + Quote(file) + " (" + std::to_string(s.width()) + "x" +
                                         std::to_string(s.height()) + ") is wider than the screen (640)");
    }

    // Measured as the window's text line draws it: its font, with the
    // substitution that gives the face on this system, its draw flags.
    void CheckWidth(int i, const std::string& line)
    {
        // Without a window there are no font metrics. The font and flags are built once, on the
        // first line that is measured.
        if (!HasWindow() || line.empty()) return;
        static const QFont font = GothicFont(kTextPixelSize, true);
        static const int flags = LabelDrawFlags(Qt::AlignLeft, false, true);
        const QString shown = LabelText(line, true);
        // LabelShowsWhole decides; the pixel width is measured only for the message.
        if (LabelShowsWhole(font, flags, QSize(kTextLineWidth, kTextLineHeight), shown)) return;
        Warning(i, "text-width", "text is " + std::to_string(QFontMetrics(font).horizontalAdvance(shown)) +
                                     " pixels wide; the text line (" + std::to_string(kTextLineWidth) + ") cuts off its end");
    }

    // An inserted ".w": the wait the normaliser puts before a jump (".w",
    // ".d" and the jump, all of the jump's author line).
    bool AutomaticWait(int i) const
    {
        // Needs three lines: ".w", then ".d", then a ".j" or ".!".
        if (i + 2 >= n_ || Line(i) != ".w" || Line(i + 1) != ".d") return false;
        const std::string head = LineHead(Line(i + 2));
        // All three lines must come from one author line, so a ".w" the author wrote before a jump
        // is still a real stop.
        return (head == ".j" || head == ".!") && At(i) == At(i + 2) && At(i + 1) == At(i + 2);
    }

    // The lines from which the run can come to one of the lines marked.
    std::vector<char> LeadsTo(const std::vector<std::vector<int>>& into, std::vector<char> marked) const
    {
        // A breadth-first search over reversed edges: into[s] lists the lines that can step to s,
        // so the marks spread to every predecessor. With 3→4→5 and 5 marked, 4 and then 3 become
        // marked. marked is taken by value, so the caller's vector is unchanged.
        std::deque<int> work;
        for (int i = 0; i < n_; ++i)
            if (marked[static_cast<size_t>(i)]) work.push_back(i);
        while (!work.empty()) {
            const int s = work.front();
            work.pop_front();
            for (int p : into[static_cast<size_t>(s)])
                if (!marked[static_cast<size_t>(p)]) {
                    marked[static_cast<size_t>(p)] = 1;
                    work.push_back(p);
                }
        }
        return marked;
    }

    // Marks the lines reachable from i that are not marked yet. Everything
    // reachable from a marked line was marked with it, so each line is
    // visited once however many regions are reported.
    void MarkRegion(const FlowGraph& g, int i, std::vector<char>& reported) const
    {
        std::deque<int> work{i};
        reported[static_cast<size_t>(i)] = 1;
        while (!work.empty()) {
            const int k = work.front();
            work.pop_front();
            for (int s : g.Next[static_cast<size_t>(k)])
                if (!reported[static_cast<size_t>(s)]) {
                    reported[static_cast<size_t>(s)] = 1;
                    work.push_back(s);
                }
        }
    }

    void CheckFlow()
    {
        // into reverses the flow graph once, for the three LeadsTo searches.
        const FlowGraph g = BuildFlow(*script_);
        std::vector<std::vector<int>> into(static_cast<size_t>(n_));
        std::vector<char> waits(static_cast<size_t>(n_), 0), stops(static_cast<size_t>(n_), 0), ends(static_cast<size_t>(n_), 0);
        for (int i = 0; i < n_; ++i) {
            const auto k = static_cast<size_t>(i);
            for (int s : g.Next[k]) into[static_cast<size_t>(s)].push_back(i);
            const bool last = g.Next[k].empty();
            // A line with no successor counts as a wait and as an end, because the run stops
            // there.
            waits[k] = g.Waits[k] || last;
            // A stop is a wait that shows the reader a page. An automatic ".w" before a jump
            // waits, but a loop whose only wait is that one shows empty pages.
            stops[k] = waits[k] && !AutomaticWait(i);
            ends[k] = last || LineHead(Line(i)) == ".e";
        }
        // A line that waits stops the run there whatever follows, so a wait
        // is reached through any line; the marks spread backwards.
        const std::vector<char> canWait = LeadsTo(into, waits);
        const std::vector<char> canStop = LeadsTo(into, stops);
        // The lines the run takes up (target lines are read, never run).
        std::vector<char> runs(static_cast<size_t>(n_), 0);
        if (n_ > 1) MarkRegion(g, 1, runs);
        std::vector<char> reported(static_cast<size_t>(n_), 0);
        // Each running line that cannot reach a wait, or reaches only automatic waits, opens one
        // reported region. MarkRegion then marks everything reachable from it, so the rest of that
        // loop raises no second finding.
        for (int i = 1; i < n_; ++i) {
            const auto k = static_cast<size_t>(i);
            if (!runs[k] || reported[k]) continue;
            // No wait at all is tested first, so a loop with neither kind of wait gets the
            // stronger finding.
            if (!canWait[k])
                Error(i, "loop-no-wait", "from here the run can only repeat a loop that never waits for the reader");
            else if (!canStop[k])
                Error(i, "loop-empty-pages", "from here the run can only repeat a loop whose one stop is the wait before "
                                             "its jump: the reader clicks through empty pages without end");
            else
                continue;
            MarkRegion(g, i, reported);
        }
        // A loop reported above is not reported again as a place without an
        // ending: the run is taken to end there. The rest is reported where
        // the run enters it, from a line that could still end or at the start.
        for (int i = 0; i < n_; ++i) ends[static_cast<size_t>(i)] = ends[static_cast<size_t>(i)] || reported[static_cast<size_t>(i)];
        // Computed after the reported loops count as ends, so lines that only lead into such a
        // loop are not flagged again.
        const std::vector<char> canEnd = LeadsTo(into, ends);
        for (int i = 1; i < n_; ++i) {
            const auto k = static_cast<size_t>(i);
            if (!runs[k] || canEnd[k] || reported[k]) continue;
            const bool entry = i == 1 || std::any_of(into[k].begin(), into[k].end(), [&](int p) {
                                   return runs[static_cast<size_t>(p)] && canEnd[static_cast<size_t>(p)];
                               });
            if (!entry) continue;
            Error(i, "ending-unreachable", "from here no ending (\u201C.e\u201D) can be reached, whatever the answers and flags");
            MarkRegion(g, i, reported);
        }
        const std::vector<char> reached = g.Reachable(1);
        // Never reached: author lines none of whose lines is reached. An
        // empty line shows nothing; only lines with something in them are
        // reported. 0: no line comes from it (a comment), 1: never reached, 2: reached.
        std::vector<char> authorReached;
        for (int i = 1; i < n_; ++i) {
            const int a = At(i);
            // Lines with no author line (a <= 0) take no part in the report.
            if (a <= 0) continue;
            if (static_cast<size_t>(a) >= authorReached.size()) authorReached.resize(static_cast<size_t>(a) + 1, 0);
            char& seen = authorReached[static_cast<size_t>(a)];
            // max keeps 2 once any line of the author line is reached or empty, so the author line
            // counts as unreached only when each of its non-empty lines is unreached.
            seen = std::max<char>(seen, reached[static_cast<size_t>(i)] || Line(i).empty() ? 2 : 1);
        }
        int first = 0, last = 0;
        // Reports the open run of unreached author lines as one finding, either a single line or a
        // range, then closes it; first == 0 means no run is open.
        auto flush = [&] {
            if (!first) return;
            // Pushed directly rather than through Warning, because first and last are already
            // author lines.
            found_.push_back({first, false, "line-unreached",
                              first == last ? "line is never reached"
                                            : "lines " + std::to_string(first) + " to " + std::to_string(last) + " are never reached"});
            first = 0;
        };
        // Lines between that the normaliser dropped (comments) do not break a run.
        for (size_t a = 1; a < authorReached.size(); ++a) {
            if (authorReached[a] == 0) continue;
            if (authorReached[a] == 2) {
                flush();
                continue;
            }
            if (!first) first = static_cast<int>(a);
            last = static_cast<int>(a);
        }
        flush();
    }

    std::string path_, folder_;
    TScriptRef script_;
    int n_;
    // Starts with the reading findings and collects those of every check; Run sorts it and moves
    // it out.
    std::vector<Finding> found_;
    std::vector<char> targetLine_;  // the lines a ".?" or ".!" reads its labels from
    // Label name to defining line indices, ascending as Run fills them.
    std::unordered_map<std::string, std::vector<int>> labels_;
    // Every label name a jump, choice or flag test named, whether or not it is defined.
    std::unordered_set<std::string> used_;
    std::map<std::string, std::vector<int>> set_, tested_;  // flag ("f03") -> lines
    std::map<std::pair<std::string, bool>, std::string> audio_;  // (file, music) -> problem
    // Shared by every Decode of this scenario.
    TPictureCache pictures_;
};

void WriteJsonString(std::ostream& out, const std::string& text)
{
    out << '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\n': out << "\\n"; break;
        case '\r': out << "\\r"; break;
        case '\t': out << "\\t"; break;
        default:
            if (c < 0x20) {
                static const char digits[] = "0123456789abcdef";
                out << "\\u00" << digits[c >> 4] << digits[c & 15];
            } else {
                out << c;
            }
        }
    }
    out << '"';
}

} // namespace

// One entry for each code that the checks and CheckScenario emit, each with a one-line
// description.
const std::vector<FindingCode> kFindingCodes = {
    {"file-unreadable", "the scenario cannot be read"},
    {"char-unconvertible", "a character of a UTF-8 scenario has no Shift-JIS form"},
    {"sjis-invalid", "bytes that are no Shift-JIS character"},
    {"command-unknown", "a dot and a letter or digit that name no command"},
    {"text-as-command", "a text line beginning with \"...\", read as the command \"..\""},
    {"number-invalid", "a pause, level or flag number that is not a number"},
    {"level-range", "a level outside 1 to 5"},
    {"word-unknown", "a tint colour or transition word the command does not know"},
    {"flag-name", "a flag that is neither f nor g"},
    {"flag-range", "a flag number outside its set"},
    {"flag-word", "a flag word that is neither on nor off"},
    {"flag-never-set", "a flag tested but never set"},
    {"flag-never-tested", "a flag set but never tested"},
    {"target-missing", "a choice or flag test without its target lines"},
    {"target-not-dots", "a target line that is not a \"..\" line"},
    {"label-missing", "a jump to a label that does not exist"},
    {"label-not-found", "a label the search from the jump does not find"},
    {"label-ambiguous", "a jump to a label defined more than once"},
    {"label-duplicate", "a label defined again"},
    {"label-unused", "a label no jump names"},
    {"file-name-missing", "a picture, music or sound command without a file name"},
    {"file-missing", "a picture, music or sound file that cannot be opened"},
    {"picture-undecodable", "a picture file that cannot be decoded"},
    {"picture-size", "a picture whose size does not suit its command"},
    {"audio-undecodable", "a music or sound file the mixer cannot decode"},
    {"person-slot", "a person slot outside 1 to 4"},
    {"person-position", "a person position other than l, c or r"},
    {"text-width", "a text line the window cuts off"},
    {"answers-cut", "answers longer than the 50 bytes an argument holds"},
    {"caption-width", "an answer caption wider than its button"},
    {"caption-empty", "an answer offered with an empty caption"},
    {"loop-no-wait", "a loop that never waits for the reader"},
    {"loop-empty-pages", "a loop whose one stop is the automatic wait before its jump"},
    {"ending-unreachable", "lines from which no ending can be reached"},
    {"line-unreached", "lines the run never reaches"},
};

std::vector<Finding> CheckScenario(const std::string& path)
{
    TScriptRef script;
    std::vector<Finding> found;
    try {
        if (!FileExists(path)) return {{0, true, "file-unreadable", "the file does not exist"}};
        script = ReadScript(path, {}, [&](int line, const std::string& character) {
            found.push_back({line, true, "char-unconvertible", "character \u201C" + character + "\u201D has no Shift-JIS form"});
        });
    } catch (const Exception& e) {
        return {{0, true, "file-unreadable", e.Message()}};
    }
    return Checker(path, std::move(script), std::move(found)).Run();
}

// Text output is one "file:line: severity: message [code]" line per finding. JSON output is one
// object with each file's findings and the totals. The result is 1 when any error was found;
// warnings alone give 0.
int RunCheck(const std::vector<std::string>& files, std::ostream& out, CheckFormat format)
{
    int errors = 0, warnings = 0;
    const bool json = format == CheckFormat::Json;
    if (json) out << "{\"files\": [";
    // An archive stands for every scenario inside it.
    std::vector<TToolFile> named;
    // Arguments are expanded first. An archive that fails gives one entry, and its Error becomes a
    // file-unreadable finding.
    for (const std::string& f : files)
        for (TToolFile& t : ToolFiles(f, true)) named.push_back(std::move(t));
    for (size_t f = 0; f < named.size(); ++f) {
        const std::string& file = named[f].Shown;
        const std::vector<Finding> found = named[f].Error.empty()
                                               ? CheckScenario(named[f].Path)
                                               : std::vector<Finding>{{0, true, "file-unreadable", named[f].Error}};
        if (json) {
            // A comma goes before every entry but the first, which keeps the arrays valid JSON.
            out << (f ? ",\n" : "\n") << " {\"file\": ";
            WriteJsonString(out, file);
            out << ", \"findings\": [";
        }
        for (size_t k = 0; k < found.size(); ++k) {
            const Finding& x = found[k];
            (x.Error ? errors : warnings) += 1;
            const char* severity = x.Error ? "error" : "warning";
            if (json) {
                out << (k ? ",\n" : "\n") << "  {\"line\": " << x.Line << ", \"severity\": \"" << severity
                    << "\", \"code\": \"" << x.Code << "\", \"message\": ";
                WriteJsonString(out, x.Text);
                out << '}';
                continue;
            }
            out << file;
            if (x.Line > 0) out << ':' << x.Line;
            out << ": " << severity << ": " << x.Text << " [" << x.Code << "]\n";
        }
        if (json) out << "]}";
    }
    if (json) out << "\n], \"errors\": " << errors << ", \"warnings\": " << warnings << "}\n";
    return errors ? 1 : 0;
}
