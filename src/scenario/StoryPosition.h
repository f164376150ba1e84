// Where the story is: everything that decides what the reader sees now and
// where the story goes from here, and nothing of how it is drawn. A bookmark
// stores one (its record keeps these fields in this order), 続きから keeps
// one, the run watch compares them, and the explorer tells its states apart
// by them.
#pragma once
#include <array>
#include <string>

struct TStoryPosition {
    std::array<unsigned char, 50> StoryFlags{};
    // The page: the ten text lines, top to bottom.
    std::array<std::string, 10> TextCaptions;
    int ShadeLevel = 0;
    int FadeLevel = 0;
    std::string FadeColor;
    // The picture layers, by file name ("nothing" for none).
    std::string BackPicName;
    std::string SubPicName;
    std::array<std::string, 4> PersonPicName;  // slots 1 to 4
    std::array<std::string, 4> PersonPos;
    std::string TransitionMode;
    std::string MusicName;
    int LineCursor = 0;
    int TextLineIndex = 0;  // the next free text line of the page
    bool CanAdvance = true;  // false: a choice is on screen
    std::string AnswerLabelA, AnswerLabelB, AnswerLabelC;
    std::string AbtnCaption, BbtnCaption, CbtnCaption;
    std::string SpeakerCaption;

    bool operator==(const TStoryPosition&) const = default;
};

// The two places lead the same way: the same line, page line, story flags,
// pictures and music. What the page shows and how the pictures are tinted
// never change which line comes next, whether a line stops, or whether it fails.
inline bool SameCourse(const TStoryPosition& a, const TStoryPosition& b)
{
    return a.LineCursor == b.LineCursor && a.TextLineIndex == b.TextLineIndex && a.StoryFlags == b.StoryFlags &&
           a.BackPicName == b.BackPicName && a.SubPicName == b.SubPicName && a.PersonPicName == b.PersonPicName &&
           a.MusicName == b.MusicName;
}

// The global flags g00 to g29: kept in the save file across readings, never
// in a bookmark.
using TGlobalFlags = std::array<unsigned char, 30>;
