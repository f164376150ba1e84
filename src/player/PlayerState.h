// Everything the player is at a moment, as one plain record: the fields of the
// running scenario under their own names, and what the reader sees (the page,
// the speaker, the answers, the screen picture, which commands are on offer).
// The window shows this record; it holds no state of the story itself.
#pragma once
#include <QImage>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "base/LineList.h"
#include "player/View.h"
#include "base/LineStore.h"
#include "scenario/Script.h"
#include "scenario/StoryPosition.h"

// A page as the reader saw it when the story stopped, kept for the history.
struct THistoryPage {
    std::array<std::string, 10> Lines;
    std::string Speaker;
    bool operator==(const THistoryPage&) const = default;
};

// The reading comforts: the history, the read lines, the skip and auto
// modes, the hidden text. None of it goes into the save file; what is kept
// across runs is kept through the reading store (TPlayer::Store).
struct TReadingState {
    static constexpr size_t kMostHistoryPages = 1000;
    std::deque<THistoryPage> History;  // oldest first; the last is the page on screen
    bool PageTurnedSinceRecord = true;  // the next record starts a new history page
    int HistoryShown = -1;              // the history page on screen; -1 while closed
    // The text lines, the speaker and the answers are hidden by the reader.
    bool TextHidden = false;
    // Skipping: by the toggle, or while Ctrl is held.
    bool SkipOn = false;
    bool SkipHeld = false;
    bool SkipUnread = false;  // preference: unread lines are skipped too
    bool AutoOn = false;
    int AutoDelay = 1500;  // milliseconds, before a page's own time per character
    // One mark per scenario line: 1 when the line was shown as text.
    std::vector<unsigned char> ReadLines;
    bool ReadLinesChanged = false;
    // The bookmark notes of the open scenario, slots 1 to 3: "" when none.
    std::array<std::string, 3> BookmarkNotes;
    bool PlaceKept = false;  // a continue place exists for the open scenario
    // Music and sound volume, 0 (mute) to 5 (full).
    int MusicVolume = 5;
    int SoundVolume = 5;
};

struct PlayerState {
    int TextLineCount = 0;
    std::string ProductName;
    std::string BaseName;
    std::string SaveExt;
    bool CanAdvance = false;
    std::array<unsigned char, 50> StoryFlags{};
    TGlobalFlags GlobalFlags{};
    bool InputLocked = false;
    // The page the story has written, top to bottom, and its speaker: what
    // the text lines show unless the previous page or the history is shown
    // in their place (see TPlayer::View).
    std::array<std::string, 10> Page;
    std::string Speaker = "      ";
    std::array<std::string, 11> PageText;
    std::array<std::string, 11> PrevPageText;
    std::string PageSpeaker;
    std::string PrevPageSpeaker;
    bool PrevShown = false;
    // An answer given while the previous page is shown runs the story on:
    // its new page then shows, still in silver, until the next click.
    bool PrevPageCovered = false;
    int TextLineIndex = 0;
    int ShadeLevel = 0;
    std::string ScenarioPath;
    std::string ScenarioFolder;
    // The open scenario's lines, shared with whatever else holds it.
    TScriptRef Script = TScript::FromLines({"", "", ""});
    int LineCursor = 0;
    std::string ProgramFolder;
    std::string AnswerLabelA, AnswerLabelB, AnswerLabelC;

    // The captions of answers A, B and C, and whether the story offers them:
    // a choice waits for its answer (C only when its label names one).
    std::array<std::string, 3> AnswerCaptions{"\x82\x60\x83\x7b\x83\x5e\x83\x93",   // "Ａボタン"
                                              "\x82\x61\x83\x7b\x83\x5e\x83\x93",   // "Ｂボタン"
                                              "\x82\x62\x83\x7b\x83\x5e\x83\x93"};  // "Ｃボタン"
    bool AnswersOffered = false;
    // Bookmarks may be saved and loaded: a scenario is open (or a place was
    // put in force).
    bool BookmarksOn = false;
    // A previous page is kept that the reader may read again.
    bool PrevPageKept = false;
    // The menu commands that are always on offer.
    bool SLoadEnabled = true;
    bool AboutVerEnabled = true;
    bool ExitEnabled = true;

    TReadingState Reading;
};
