// The player: the story (the interpreter, src/interp) composed with the screen
// (src/present), the save file, the recent list and the kept reading state
// (src/persist), and the reading comforts. It reaches the screen and the
// desktop only through a Stage and the music and sound services, so it runs
// the same in the window, in the headless runner and in tests. Its public
// operations are the reader's verbs; the window calls them.
#pragma once
#include <QImage>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "persist/Bookmark.h"
#include "persist/ReadingStore.h"
#include "persist/RecentList.h"
#include "persist/SaveFile.h"
#include "player/PlayerState.h"
#include "base/Services.h"
#include "base/Stage.h"
#include "interp/Story.h"
#include "present/Screen.h"
#include "widgets/JpegImage.h"
#include "widgets/SpriteStrip.h"

class TPlayer : public PlayerState, public TStory, private IStoryHost {
public:
    TPlayer(Stage& stage, IMusicPlayer& music, ISoundPlayer& sound);
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;


    // The save file of the open scenario, and the recent list.
    TSaveFile SaveFile;
    TRecentList Recent;
    // What the reading comforts keep across runs.
    TReadingStore Store;
    // The working copy could not be written once already: the reader has heard why.
    bool WorkingCopyFailureShown = false;


    // Runs an operation: an error it raises is shown in a message box with
    // its text, and the player goes on with the state reached so far.
    void Guarded(const std::function<void()>& operation);
    void ShowMessage(const std::string& utf8Text);
    // A message box that reports a failure; counted in ErrorsShown.
    void ShowError(const std::string& utf8Text) override;
    int ErrorsShown = 0;

    // What the reader sees of the text and what the menu offers now.
    TView View() const;
    // The text shown since the last stop, the speaker first (PageText.h);
    // empty when that stop showed no new line.
    QString NewText() const;

    // ---- Start and close ----------------------------------------------
    // The fixed values of the state and the recent list; programFolder ends in "/".
    void Start(const std::string& programFolder);
    // Writes the recent list; the lists are released.
    void Close();
    void ResetPlayer();

    // ---- The reader's input ----------------------------------------------
    // The reader clicks (or presses Space or Enter): the hidden text comes
    // back, the history closes or a mode ends; else the page read again
    // gives way to the present one, or the story goes on.
    void Advance();
    // Answer A, B or C (slot 1 to 3) of the choice on offer.
    void Answer(int slot);
    // The typed-character key map.
    void PressKey(int ch);
    void ShowAbout() { stage_.ShowAbout(); }
    // The reader asks to quit; the stage asks first.
    void AskToQuit() { stage_.RequestClose(); }

    // ---- Reading comforts (Comforts.cpp, ReadingKept.cpp) -----------------
    // The page on screen goes into the history; a page that grew since its
    // last record (text after ".w") replaces that record.
    void RecordHistory(bool newPage = false);
    bool HistoryOpen() const { return Reading.HistoryShown >= 0; }
    // A scenario is open: not the title screen, nor the state after a failed open.
    bool ScenarioOpen() const { return Script->Lines.Count() > 3 && ScenarioPath != BaseName; }
    // One page back (opens the history) and one page forward (closes it at
    // the present page); CloseHistory goes straight back to the present.
    void HistoryBack();
    void HistoryForward();
    // The last record is the page on screen (it is not when that page is
    // empty), and the number of records before the present page.
    bool HistoryEndsWithPresent() const;
    int HistoryPastPages() const;
    void CloseHistory();
    void ShowHistoryPage(int index);
    // The reader takes answer slot: the history keeps it with the page.
    void NoteAnswer(int slot);
    // ---- Going back (ReadOn.cpp) -------------------------------------------
    // The place the story is at goes with the history's newest page, unless
    // it is that page's last stop already; the oldest go past kMostStops.
    void KeepStop(const TStoryPosition& place);
    // The stop of a history page the reader reads on from unless he picks
    // another: the last one at which a choice waited, else the last one.
    static int DefaultStop(const THistoryPage& page);
    // Up and Down in the history: the previous or next stop of the page shown.
    void SelectHistoryStop(int step);
    // The stop of the page shown (-1: the one selected) is put back in force
    // as a bookmark load would (flags, page, pictures, music, the choice on
    // offer), and the story goes on from there; the global flags stay as
    // they are, and the pages after it leave the history. False when the
    // history is closed or the page keeps no place.
    bool ReadOnFromHistory(int stop = -1);
    // The history and its places go with the place at close, and come back
    // with 続きから (bounded as in the session).
    void KeepHistory();
    void TakeKeptHistory();
    // The text line of the page shown at which the selected stop ended; -1
    // when the history is closed or the page keeps no place.
    int HistoryStopLine() const;

    // "h" and the middle button: hides the text, the speaker and the answers,
    // or brings them back.
    void ToggleText();
    void ShowHiddenText();
    bool Skipping() const override { return Reading.SkipOn || Reading.SkipHeld; }
    void SetSkip(bool on);
    void SetSkipHeld(bool on);
    // Skipping passes unread lines too: the preference, and this reading's
    // answer to the question (or no question asked).
    bool SkipsUnread() const;
    // Turning skip on with unread lines skipped asks once per reading.
    void AskAboutUnreadSkip();
    void SetAuto(bool on);
    // Skip and auto mode end (a click, a key, a choice, the end).
    void StopSelfAdvance();
    // The story waits for a click and nothing covers it: the click-wait mark's time.
    bool WaitingForClick() const;
    // One step of skip or auto mode: continues the story as a click would,
    // without the input lock (no reader's click is being taken). Returns
    // false, ending the mode, when it could not.
    bool SelfAdvance();
    // How long auto mode lets the page just shown stay: a time for each
    // character shown since the last stop, never less than AutoDelay.
    int AutoDelayForPage() const;
    // Auto mode's time per character at a speed (AutoDelay).
    static int AutoTimePerCharacter(int autoDelay);
    // A text line is on the page: it counts as read from now on. Skipping
    // stops at the first line never read (unless unread lines are skipped too).
    void MarkLineRead(int line);
    // The kept reading state of the open scenario: its read lines, bookmark
    // notes and continue place (src/persist/ReadingStore.cpp).
    void OpenReadingState();
    void SaveReadLines();
    // The place at close, kept as a bookmark record; "続きから" restores it.
    void KeepPlace();
    void ContinueReading();
    // At close: the global flags go to the save file when the reading changed
    // them since they were last read or written there.
    void KeepGlobalFlags();
    // After a bookmark save: when, and the newest text on its page.
    void NoteBookmark(int slot);
    // When, and the newest words of the page on screen (UTF-8).
    std::string PlaceNote() const;
    // The menu caption of a bookmark: the fixed caption, then its note.
    std::string BookmarkCaption(int slot) const;  // UTF-8

    // ---- The save screen and the quick save (Saves.cpp) -------------------
    // Told after a save or a load: a box, or a short notice on the stage when
    // the reader prefers it (Reading.NoticeInsteadOfBox).
    void Tell(const std::string& utf8Text);
    // The save screen's places, in its order: bookmarks い, ろ and は, the
    // quick save, then slots 1 to TReadingStore::kSlots.
    struct TSaveTile {
        std::string Caption;  // UTF-8
        std::string Note;     // when, and the newest words; "" when empty
        QImage Thumbnail;     // null when none is kept
        bool Used = false;
        bool Deletable = false;  // the save file's bookmarks stay as it keeps them
    };
    static constexpr int kSaveTiles = 4 + TReadingStore::kSlots;
    std::vector<TSaveTile> SaveTiles() const;
    // Save, load or delete the place of tile index (0 to kSaveTiles - 1);
    // a bookmark tile saves and loads as the bookmark's menu item does.
    void SaveTile(int index);
    // True when a place was put in force (or a bookmark's own load ran).
    bool LoadTile(int index);
    void DeleteTile(int index);
    // A slot of the reading state (TReadingStore::kQuickSlot for the quick
    // save): the place on screen kept with its note and thumbnail, or put
    // back in force as a bookmark load puts one. False when nothing was done.
    bool SaveToSlot(int slot);
    bool LoadFromSlot(int slot);
    static std::string SlotCaption(int slot);  // UTF-8

    // ---- Music ------------------------------------------------------------
    // The loop timer's tick: a track played to its end starts again.
    void RestartEndedMusic();

    // ---- Persistence (src/persist) --------------------------------------
    std::string SavePath() const;
    void OpenSaveFile();
    void CreateSaveFile();
    void WriteGlobalFlags();
    // A bookmark written or put in force with no box and no note.
    void StoreBookmark(int slot);
    void RestoreBookmark(int slot);
    // Puts the record after header in lines in force, as a bookmark load does.
    void ApplyBookmarkRecord(const TStringList& lines, int header);
    // The record after header leads to a line of the open script.
    bool RecordInScript(const TStringList& lines, int header) const;
    // Puts a place in force as a bookmark load does: flags, page, pictures,
    // music, cursor and answers. A record read only in part is put in force
    // as far as it was read, and its failure then raised.
    void PutInForce(const TStoryPosition& position);
    void PutInForce(const DecodedBookmark& record);
    // The reader saves bookmark slot (1 to 3) here, or goes to it; a box
    // confirms either.
    void SaveBookmark(int slot);
    void LoadBookmark(int slot);
    // The bookmarks as the save file holds them now (another window on the
    // same story may have saved one): when the bookmark menu opens, and
    // before a load.
    void RefreshBookmarks();
    std::string RecentFilePath() const;
    void LoadRecentFile();
    void SaveRecentFile();

    // ---- Scenario files (src/scenario) ----------------------------------
    void OpenScenario();
    // Where the next OpenScenario starts the story instead of its first line.
    struct TStartPlace {
        // An author's line or a label (UTF-8); empty: the first line.
        std::string At;
        // Flags set before the story starts there ("f01", on).
        std::vector<std::pair<std::string, bool>> Flags;
        // Reading the scenario again: the place on screen, put back in force,
        // with its global flags; the page shown again from its first text
        // line (or, when that is not known, the cursor) found by its anchor.
        std::optional<TStoryPosition> Kept;
        TGlobalFlags Global{};
        TLineAnchor Anchor;
        bool FromPageStart = false;
    };
    std::optional<TStartPlace> StartPlace;
    // F5: reads the open scenario again from its file, as an author edits it
    // beside the window, and shows the page on screen again from its first
    // text line, with the flags, pictures and music as they are.
    void ReloadScenario();
    void LoadScenario();
    // The open dialog; the chosen file opens.
    void ChooseScenario();
    // Recent entry n (1 to 3) opens.
    void OpenRecent(int n);
    // A dropped file; only the first of several counts.
    void DropFile(const std::string& path);
    void SetTitle(const std::string& bytes) { stage_.SetTitle(bytes); }

    // ---- Archives (OpenArchive.cpp) -------------------------------------
    // A story opened from an archive plays from the archive's files unpacked
    // in the cache; what the reader keeps belongs to the archive. ArchiveMember
    // is the scenario's name through the archive file ("/dl/story.lzh/main.snr"),
    // which the recent list keeps and the reading state is known by;
    // ArchiveSaveFile its save file; ArchiveCachedPath the file played.
    // All empty for a scenario opened from its own file.
    std::string ArchiveMember, ArchiveSaveFile, ArchiveCachedPath;
    // The scenario on screen, which an archive refused or left unchosen
    // gives back to ScenarioPath (the entry points set it before the open).
    std::string ScenarioOnScreen;
    // The cache and the data folder for archives ("": the user's own).
    std::string ArchiveCacheFolder, ArchiveDataFolder;
    // Called first by OpenScenario: when ScenarioPath is an archive, or goes
    // through one, unpacks it, lets the reader choose among its scenarios and
    // points ScenarioPath at the chosen one. False when nothing is to be
    // opened (a refused archive, none chosen): the story on screen goes on.
    bool OpenFromArchive();

private:
    // What the story asks of the player.
    void StoryEnded() override;
    void LineShown(int line) override;
    void PageCleared() override { Reading.PageTurnedSinceRecord = true; }
    void StoryStopped() override;

    void StartAt(const TStartPlace& place);
    bool OpenArchiveMember();

    // The pictures; the story reaches them as Screen.
    TScreen screen_;
};

// ".txt", ".TXT", ".snr" or ".SNR": what the command line and a drop take.
bool IsScenarioFileName(const std::string& path);
// A scenario's name or an archive's: what the command line and a drop open.
bool IsOpenableFileName(const std::string& path);
