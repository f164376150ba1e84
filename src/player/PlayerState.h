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
#include "base/LineStore.h"
#include "scenario/Script.h"
#include "scenario/StoryPosition.h"
#include "present/Masks.h"

// A text label as the reader sees it.
struct TLabelState {
    std::string Caption;
    QRgb Color = qRgb(255, 255, 255);
    bool Visible = true;
    bool Enabled = true;  // takes clicks (the answer buttons)
};

// A page as the reader saw it when the story stopped, kept for the history.
struct THistoryPage {
    std::array<std::string, 10> Lines;
    std::string Speaker;
    bool operator==(const THistoryPage&) const = default;
};

// The reading comforts: the history, the read lines, the skip and auto
// modes, the hidden text. None of it goes into the save file; what is kept
// across runs lives in StateFolder.
struct TReadingState {
    static constexpr size_t kMostHistoryPages = 1000;
    std::deque<THistoryPage> History;  // oldest first; the last is the page on screen
    bool PageTurnedSinceRecord = true;  // the next record starts a new history page
    int HistoryShown = -1;              // the history page on screen; -1 while closed
    // What the screen showed when the history opened, put back when it closes.
    std::array<TLabelState, 10> HeldLines;
    TLabelState HeldSpeaker;
    std::array<TLabelState, 3> HeldAnswers;
    bool HeldSave = false, HeldLoad = false, HeldMaeDoc = false;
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
    // The folder of the read lines, the continue places and the bookmark
    // notes, with its trailing "/"; empty keeps nothing.
    std::string StateFolder;
    // The open scenario's name in that folder: its absolute path and content.
    std::string Key;
    // The bookmark notes of the open scenario, slots 1 to 3: "" when none.
    std::array<std::string, 3> BookmarkNotes;
    bool PlaceKept = false;  // a continue place exists for the open scenario
    // Music and sound volume, 0 (mute) to 5 (full).
    int MusicVolume = 5;
    int SoundVolume = 5;
};

struct PlayerState {
    int TextLineCount = 0;
    int CenterDivisor = 0;
    std::string ProductName;
    std::string BaseName;
    std::string SaveExt;
    int ScreenWidth = 0, ScreenHeight = 0;
    bool CanAdvance = false;
    std::array<unsigned char, 50> StoryFlags{};
    TGlobalFlags GlobalFlags{};
    bool InputLocked = false;
    // ShadowLabel1 ... ShadowLabel10, top to bottom.
    std::array<TLabelState, 10> TextLines;
    std::array<std::string, 11> PageText;
    std::array<std::string, 11> PrevPageText;
    std::string PageSpeaker;
    std::string PrevPageSpeaker;
    bool PrevShown = false;
    TMaskPictures MaskPics;  // levels 1 to 5
    std::string FadeColor;
    std::string TransitionMode;
    bool BackChanged = false;
    int TextLineIndex = 0;
    int FadeLevel = 0;
    int ShadeLevel = 0;
    std::string ScenarioPath;
    std::string ScenarioFolder;
    // The open scenario's lines, shared with whatever else holds it.
    TScriptRef Script = TScript::FromLines({"", "", ""});
    int LineCursor = 0;
    std::string ProgramFolder;
    std::string BackPicName;
    std::string SubPicName;
    std::array<std::string, 5> PersonPicName;  // slots 1 to 4; [0] unused
    std::array<std::string, 5> PersonPos;      // slots 1 to 4; [0] unused
    std::string AnswerLabelA, AnswerLabelB, AnswerLabelC;

    // What the window's components show.
    QImage Gamen;                    // the screen picture
    QImage BufPic, TmpPic, RollPic;  // work pictures of the composition
    // The speaker's name; hidden until the first composition.
    TLabelState HitoNamaeLabel{"      ", qRgb(255, 255, 255), false};
    // The answer buttons A, B and C: a shown button is also enabled.
    TLabelState Abtn{"\x82\x60\x83\x7b\x83\x5e\x83\x93", qRgb(128, 128, 128), false};  // "Ａボタン"
    TLabelState Bbtn{"\x82\x61\x83\x7b\x83\x5e\x83\x93", qRgb(128, 128, 128), false};  // "Ｂボタン"
    TLabelState Cbtn{"\x82\x62\x83\x7b\x83\x5e\x83\x93", qRgb(128, 128, 128), false};  // "Ｃボタン"
    // The menu commands the key map and the shortcuts ask about. Only the
    // first three ever change.
    bool SaveEnabled = false;
    bool LoadEnabled = false;
    bool MaeDocEnabled = false;
    bool SLoadEnabled = true;
    bool AboutVerEnabled = true;
    bool ExitEnabled = true;

    TReadingState Reading;
};
