// The interpreter: the story's own state (where it is in the script, the page
// it has written, its flags, the choice it offers, the previous page the
// reader may read again, the input lock) and the run that takes it from one
// stop for the reader to the next. It draws through the screen and the stage,
// plays through the music and sound services, and asks its host for what lies
// above it: the end of a reading, the reading comforts.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/Services.h"
#include "base/Stage.h"
#include "present/Screen.h"
#include "scenario/Script.h"
#include "scenario/StoryPosition.h"

// What the story asks of whoever runs it.
class IStoryHost {
public:
    virtual ~IStoryHost() = default;
    // ".e" has run: the global flags and the read lines are kept, and the
    // player starts afresh (the story then reads on from its first line).
    virtual void StoryEnded() = 0;
    // A text line is on the page.
    virtual void LineShown(int line) = 0;
    // The page was cleared: the next record of the history starts a new page.
    virtual void PageCleared() = 0;
    // The run has stopped for the reader.
    virtual void StoryStopped() = 0;
    // A failure the reader is told of in the error box while the run goes on.
    virtual void ShowError(const std::string& utf8Text) = 0;
};

// The story is the screen's host for the input lock; whoever composes the
// story says whether the reader skips (IScreenHost::Skipping).

class TStory : public IScreenHost {
public:
    TStory(Stage& stage, TScreen& screen, IMusicPlayer& music, ISoundPlayer& sound, IStoryHost& host);
    TStory(const TStory&) = delete;
    TStory& operator=(const TStory&) = delete;

    // The pictures, their layers and the pacing of transitions.
    TScreen& Screen;

    // ---- The scenario -------------------------------------------------
    std::string ScenarioPath;
    std::string ScenarioFolder;
    // The open scenario's lines, shared with whatever else holds it.
    TScriptRef Script = TScript::FromLines({"", "", ""});

    // ---- Where the story is ---------------------------------------------
    int LineCursor = 0;
    int TextLineIndex = 0;  // the next free line of the page
    int TextLineCount = 0;  // lines on a page
    // The line of the first text on the page; -1 when not known (a place put
    // in force). Reading the scenario again shows the page again from there.
    int PageStartCursor = -1;
    bool CanAdvance = false;  // a click reads on; false while a choice waits
    std::array<unsigned char, 50> StoryFlags{};
    TGlobalFlags GlobalFlags{};
    int ShadeLevel = 0;  // kept in bookmarks; it changes no picture
    // The page the story has written, top to bottom, and its speaker: what
    // the text lines show unless the previous page or the history is shown
    // in their place (see TPlayer::View).
    std::array<std::string, 10> Page;
    std::string Speaker = "      ";
    // The labels the answers lead to, their captions, and whether the story
    // offers them: a choice waits for its answer (C only when its label
    // names one).
    std::string AnswerLabelA, AnswerLabelB, AnswerLabelC;
    std::array<std::string, 3> AnswerCaptions{"\x82\x60\x83\x7b\x83\x5e\x83\x93",   // "Ａボタン"
                                              "\x82\x61\x83\x7b\x83\x5e\x83\x93",   // "Ｂボタン"
                                              "\x82\x62\x83\x7b\x83\x5e\x83\x93"};  // "Ｃボタン"
    bool AnswersOffered = false;

    // ---- The page read again ------------------------------------------------
    // The page as last held (at a wait, a full page, a page turn), and the
    // one before it, which the reader may read again.
    std::array<std::string, 11> PageText;
    std::array<std::string, 11> PrevPageText;
    std::string PageSpeaker;
    std::string PrevPageSpeaker;
    bool PrevShown = false;
    // An answer given while the previous page is shown runs the story on:
    // its new page then shows, still in silver, until the next click.
    bool PrevPageCovered = false;
    // A previous page is kept that the reader may read again.
    bool PrevPageKept = false;
    // Bookmarks may be saved and loaded: a scenario is open (or a place was
    // put in force).
    bool BookmarksOn = false;

    // ---- The input gate -------------------------------------------------
    // Every wait of a run holds the lock; clicks meanwhile are dropped.
    bool InputLocked = false;
    void LockInput() override;
    void UnlockInput();

    // Where the story is now, as a bookmark records it.
    TStoryPosition Position() const;

    // ---- The run ----------------------------------------------------------
    // Runs from the cursor to the next stop for the reader (a wait, a full
    // page, a choice, the end). A run that is already under way (waiting in
    // a pause or a transition) is not entered again.
    void RunScenario();
    bool Running() const { return running_; }
    // The line a run failed at (the error has been raised, and the cursor
    // moved on past it); -1 after a run that did not fail.
    int FailedLine = -1;
    // Called with the index of every line the run loop takes up (the explorer's record).
    std::function<void(int)> OnLine;
    // Executes one command line; returns true when the run stops after it.
    bool ExecuteCommand(const std::string& head, const std::string& argument);
    // How far one run may go without stopping for the reader. A page holds
    // ten lines and a scene is set in a few dozen commands; ten million lines
    // take well under a second when they do nothing, and ten seconds of work
    // (waits not counted) is longer than any scene takes to compose.
    long long MostLinesPerRun = 10'000'000;
    long long MostWorkPerRun = 10'000;  // milliseconds
    // How long a run may go on without stopping for the reader, its pauses
    // and transitions counted: a loop with a short pause in it would
    // otherwise hold the window for hours.
    long long MostTimePerRun = 600'000;  // milliseconds
    // The reader asked to leave while a run is under way (the close box,
    // 終了, Escape): its waits end at once and it stops before its next line,
    // as at a stop for the reader. Nothing happens while no run is under way.
    void EndRunSoon()
    {
        if (running_) endRun_ = true;
    }
    bool RunEnding() const override { return endRun_; }

    // ---- The page ---------------------------------------------------------
    void HoldPage();
    void TurnPage();
    void ClearPage();
    void ShowPrevPage();
    void RestorePage();

    // ---- Choices and jumps ------------------------------------------------
    void JumpToLabel(const std::string& name);
    void ShowAnswers();
    void HideAnswers();
    // The story goes on from the label of the answer taken.
    void TakeAnswer(const std::string& label);

    // ---- Music and sound, by the scenario's names ---------------------------
    void ChangeMusic(const std::string& argument);
    void StopMusic();
    void PlaySoundEffect(const std::string& argument);

    Stage& GetStage() { return stage_; }
    IMusicPlayer& BGMPlayer() { return music_; }
    ISoundPlayer& SoundPlayer() { return sound_; }
    IStoryHost& Host() { return host_; }
    void RepaintText() { stage_.PaintText(); }

protected:
    Stage& stage_;
    IMusicPlayer& music_;
    ISoundPlayer& sound_;

private:
    void RunLines();
    void PassFailedLine();
    IStoryHost& host_;
    bool running_ = false;  // RunScenario is executing
    bool endRun_ = false;   // EndRunSoon was asked during this run
    // The sounds that could not be played and have been reported, for the
    // script they were reported in.
    std::weak_ptr<const TScript> soundsReportedIn_;
    std::set<std::string> soundsReported_;
};
