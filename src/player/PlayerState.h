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
#include "widgets/TextBackdrop.h"

// A page as the reader saw it when the story stopped, kept for the history.
struct THistoryPage {
    std::array<std::string, 10> Lines;
    std::string Speaker;
    std::string Answer;  // the caption of the answer taken at this page's choice
    // Where the story stopped while this page was on screen, oldest first
    // (a page that grows after ".w" or an answer stops more than once): the
    // reader may read on from any of them.
    std::vector<TStoryPosition> Stops;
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
    // The places kept with the history's pages, at most kMostStops in all
    // (the oldest go first), and the one of the shown page the reader would
    // read on from.
    static constexpr size_t kMostStops = 1000;
    size_t StopsKept = 0;
    int HistoryStop = -1;
    // The text lines, the speaker and the answers are hidden by the reader.
    bool TextHidden = false;
    // Skipping: by the toggle, or while Ctrl is held.
    bool SkipOn = false;
    bool SkipHeld = false;
    bool SkipUnread = false;  // preference: unread lines are skipped too
    // Preference: skipping unread lines is asked once per reading first.
    bool AskBeforeSkippingUnread = true;
    // This reading's answer to that question: not asked yet, yes, or no.
    enum class TUnreadSkip { NotAsked, Yes, No };
    TUnreadSkip UnreadSkip = TUnreadSkip::NotAsked;
    // A preference changed by the player itself (the window keeps it).
    bool PreferencesChanged = false;
    bool AutoOn = false;
    // Auto mode's speed: the least time a stop is shown, in milliseconds;
    // the time per character of new text grows with it (see AutoDelayForPage).
    int AutoDelay = 1500;
    // Characters of text shown since the last stop, and at the last stop.
    int CharactersShown = 0;
    int CharactersAtStop = 0;
    // The text lines shown since the last stop (Shift-JIS), and at the last
    // stop those lines and the speaker then shown; Stops counts the stops, so
    // the window tells a new stop from the one it has seen.
    static constexpr size_t kMostNewLines = 100;
    std::vector<std::string> LinesSinceStop;
    std::vector<std::string> NewLines;
    std::string NewSpeaker;
    unsigned Stops = 0;
    // One mark per scenario line: 1 when the line was shown as text.
    std::vector<unsigned char> ReadLines;
    bool ReadLinesChanged = false;
    // The bookmark notes of the open scenario, slots 1 to 3: "" when none.
    std::array<std::string, 3> BookmarkNotes;
    bool PlaceKept = false;  // a continue place exists for the open scenario
    // Preference: a save or load is told by a short notice on the stage
    // instead of a box; the notice shown now (UTF-8, "" for none).
    bool NoticeInsteadOfBox = false;
    std::string Notice;
    // Music and sound volume, 0 (mute) to 5 (full).
    int MusicVolume = 5;
    int SoundVolume = 5;
    // Preferences: how the text stands out from the picture. A band behind
    // it (drawn by the window, never into the picture) and an outline
    // instead of the one-sided shadow; by default the screen as the author
    // drew it.
    TBackdrop Backdrop = TBackdrop::None;
    bool Outline = false;
    // Preferences: each new text goes to the clipboard, and is read aloud.
    bool CopyNewText = false;
    bool SpeakNewText = false;
};

// What the player holds beside the story: its names, its program folder, the
// menu commands that are always on offer, and the reading comforts.
struct PlayerState {
    std::string ProductName;
    std::string BaseName;
    std::string SaveExt;
    std::string ProgramFolder;
    bool SLoadEnabled = true;
    bool AboutVerEnabled = true;
    bool ExitEnabled = true;

    TReadingState Reading;
};
