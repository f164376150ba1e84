/*
 * Converts between a reading position and the text lines of a save file. It covers flag lines of
 * "0"/"1", a case-blind header search, and encoding and decoding the 36-line bookmark record in a
 * fixed order. It also builds the blank save file layout and clamps hand-edited values.
 * DecodeBookmark reads lines in the same order EncodeBookmark writes them, so the two must change
 * together.
 */
#include "persist/Bookmark.h"

#include "base/Convert.h"
#include "base/Paths.h"

std::string FlagLine(const unsigned char* flags, int count)
{
    // Starts as all "0" and sets only nonzero flags, so flags {0,3,1} give "011".
    std::string s(static_cast<size_t>(count), '0');
    for (int i = 0; i < count; ++i)
        if (flags[i]) s[static_cast<size_t>(i)] = '1';
    return s;
}

void ReadFlagLine(const std::string& line, unsigned char* flags, int count)
{
    // Stops at whichever is shorter, count or the line, so a short line leaves the remaining flags
    // untouched.
    for (int i = 0; i < count && static_cast<size_t>(i) < line.size(); ++i) {
        if (line[static_cast<size_t>(i)] == '0') flags[i] = 0;
        else if (line[static_cast<size_t>(i)] == '1') flags[i] = 1;
    }
}

int FindHeader(const TStringList& lines, const std::string& header)
{
    const std::string want = LowerAscii(header);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& l = lines.Get(i);
        // The cheap length test skips lowering lines that cannot match.
        if (l.size() == want.size() && LowerAscii(l) == want) return i;
    }
    return -1;
}

std::vector<std::string> EncodeBookmark(const TStoryPosition& r)
{
    std::vector<std::string> out;
    out.reserve(kRecordLines);
    out.push_back(FlagLine(r.StoryFlags.data(), 50));
    for (const auto& c : r.TextCaptions) out.push_back(c);
    out.push_back(IntToStr(r.ShadeLevel));
    out.push_back(IntToStr(r.FadeLevel));
    out.push_back(r.FadeColor);
    out.push_back(r.BackPicName);
    out.push_back(r.SubPicName);
    for (int s = 0; s < 4; ++s) {
        out.push_back(r.PersonPicName[static_cast<size_t>(s)]);
        out.push_back(r.PersonPos[static_cast<size_t>(s)]);
    }
    out.push_back(r.TransitionMode);
    out.push_back(r.MusicName);
    out.push_back(IntToStr(r.LineCursor));
    out.push_back(IntToStr(r.TextLineIndex));
    // DecodeBookmark reads anything but "ABC" as true, so "M" is only one spelling of advancing.
    out.push_back(r.CanAdvance ? "M" : "ABC");
    out.push_back(r.AnswerLabelA);
    out.push_back(r.AnswerLabelB);
    out.push_back(r.AnswerLabelC);
    out.push_back(r.AbtnCaption);
    out.push_back(r.BbtnCaption);
    out.push_back(r.CbtnCaption);
    out.push_back(r.SpeakerCaption);
    return out;
}

DecodedBookmark DecodeBookmark(const TStringList& lines, int header)
{
    DecodedBookmark d;
    TStoryPosition& r = d.Record;
    int at = header;
    // Pre-increments, so the first line read is the one after the header; a missing line raises
    // from Get.
    auto next = [&]() -> const std::string& { return lines.Get(++at); };
    try {
        d.StoryFlagLine = next();
        for (auto& c : r.TextCaptions) c = next();
        r.ShadeLevel = StrToInt(next());
        r.FadeLevel = StrToInt(next());
        r.FadeColor = next();
        r.BackPicName = next();
        r.SubPicName = next();
        for (size_t s = 0; s < 4; ++s) {
            r.PersonPicName[s] = next();
            r.PersonPos[s] = next();
        }
        r.TransitionMode = next();
        r.MusicName = next();
        r.LineCursor = StrToInt(next());
        r.TextLineIndex = StrToInt(next());
        r.CanAdvance = next() != "ABC";
        r.AnswerLabelA = next();
        r.AnswerLabelB = next();
        r.AnswerLabelC = next();
        r.AbtnCaption = next();
        r.BbtnCaption = next();
        r.CbtnCaption = next();
        r.SpeakerCaption = next();
        d.LinesRead = at - header;
    } catch (...) {
        // The line that failed was reached (a missing one too) but not read.
        d.LinesRead = at - header - 1;
        d.Failure = std::current_exception();
    }
    return d;
}

std::vector<std::string> EmptySaveFileLines()
{
    std::vector<std::string> lines;
    lines.reserve(kSaveFileLines);
    lines.emplace_back(52, '0');
    for (const char* header : {"sav_1", "sav_2", "sav_3"}) {
        lines.emplace_back(header);
        lines.resize(lines.size() + 45);
    }
    return lines;
}

int ClampTextLineIndex(int index, int textLineCount)
{
    // Equal to textLineCount is allowed; with 5 lines, 7 becomes 5 and -2 becomes 0.
    return index < 0 ? 0 : index > textLineCount ? textLineCount : index;
}

int ClampLevel(int level)
{
    return level < 1 ? 1 : level > 5 ? 5 : level;
}
