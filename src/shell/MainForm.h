// The main window: the Qt stage of the player and the translation of the
// desktop's events into player calls. The player and its state live in
// Player; the components here show that state and nothing else.
#pragma once
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/FirstPictures.h"
#include "player/Player.h"
#include "base/Stage.h"
#include "shell/AccessibleStage.h"
#include "shell/Platform.h"
#include "widgets/Image.h"
#include "widgets/ShadowLabel.h"
#include "widgets/TextBackdrop.h"

class TChangeDisplay;
class TRunScheduler;
class TSelfVoice;
class TSaveScreen;
class TStageView;

class TMainForm : public QWidget, public Stage {
    // Declared first: the player is built on them.
    struct OwnServices {
        std::unique_ptr<IDialogs> Dialogs;
        std::unique_ptr<ISleeper> Sleeper;
        std::unique_ptr<IDisplayModes> DisplayModes;
        std::unique_ptr<IMusicPlayer> Music;
        std::unique_ptr<ISoundPlayer> Sound;
    };
    OwnServices own_;

public:
    // Runs the window's jobs; see Dispatch.
    TRunScheduler* Scheduler = nullptr;

private:
    Services services_;

public:
    explicit TMainForm(const Services& services = Services(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Components ---------------------------------------------------
    QWidget* MainPanel = nullptr;
    TImage* Gamen = nullptr;
    // The reader's band behind the text, over the picture and under the
    // labels; it paints nothing unless the reader chose a band.
    TTextBackdrop* TextBackdrop = nullptr;
    std::array<TShadowLabel*, 10> ShadowLabels{};  // ShadowLabel1 ... ShadowLabel10
    TShadowLabel* HitoNamaeLabel = nullptr;
    TShadowLabel* Mbtn = nullptr;
    TShadowLabel* Abtn = nullptr;
    TShadowLabel* Bbtn = nullptr;
    TShadowLabel* Cbtn = nullptr;
    QTimer* WaitTimer = nullptr;
    QTimer* BGMLoopTimer = nullptr;
    // Draws the panel scaled when the window is not 640 x 480; hidden at 1:1,
    // where the components above show themselves.
    TStageView* StageView = nullptr;

    // Pop-up menu. Submenus are reached through their menu action.
    QMenu* PopupMenu = nullptr;
    QAction *Rireki = nullptr, *Rireki1 = nullptr, *Rireki2 = nullptr, *Rireki3 = nullptr;
    QAction* SLoad = nullptr;
    QAction *Save = nullptr, *Save1 = nullptr, *Save2 = nullptr, *Save3 = nullptr;
    QAction *Load = nullptr, *Load1 = nullptr, *Load2 = nullptr, *Load3 = nullptr;
    QAction* MaeDoc = nullptr;
    QAction *Kaizoudo = nullptr, *KaizoudoHyoujun = nullptr, *Kaizoudo800 = nullptr, *Kaizoudo640 = nullptr;
    // Full screen by scaling the stage; the display mode stays as it is.
    QAction* KaizoudoFit = nullptr;
    QAction* AboutVer = nullptr;
    QAction* Exit = nullptr;
    // The reading comforts, after the items of old so that their places stay.
    QAction* Continue = nullptr;      // "続きから"
    QAction* SkipItem = nullptr;      // skip read text (Tab)
    QAction* AutoItem = nullptr;      // auto mode ("o")
    QAction* HideItem = nullptr;      // hide the text ("h")
    QAction* HistoryItem = nullptr;   // the history (wheel up, PageUp)
    QAction* ReloadItem = nullptr;    // reads the scenario again, keeping the place (F5)
    QAction* Settings = nullptr;      // submenu: skip unread too, auto speed, volumes
    QAction* SkipUnreadItem = nullptr;
    std::array<QAction*, 3> AutoSpeedItems{};
    std::array<QAction*, 6> MusicVolumeItems{};  // mute, 1 ... 5
    std::array<QAction*, 6> SoundVolumeItems{};
    // 文字の背景: none, light and dark band, then the outline.
    std::array<QAction*, 3> BackdropItems{};
    QAction* OutlineItem = nullptr;
    // Text for every reader (ReaderText.cpp): the text on screen to the
    // clipboard (Ctrl+C), each new text to the clipboard and to the voice
    // ("y") as it appears, and a screen reader told what changed.
    QAction* CopyItem = nullptr;     // "文章をコピー"
    QAction* CopyNewItem = nullptr;  // "新しい文をコピー"
    QAction* SpeakItem = nullptr;    // "読み上げ（Y）"
    void CreateTextItems(QMenu* settings);
    // What the reader sees (the page, the previous page, a history page)
    // goes to the clipboard.
    void CopyPage();
    void SetCopyingNewText(bool on);
    // Turns the voice on or off; turned on, it reads the page on screen, or
    // says why it cannot.
    void SetSpeaking(bool on);
    // After the jobs: a new stop's text goes where the reader asked, and a
    // screen reader hears what changed.
    void PassOnNewText();
    // Made when the reader first turns the voice on.
    std::unique_ptr<TSelfVoice> Voice;
    TStageAnnouncer Announcer;

    // The click-wait mark: blinks after the last text line while the story
    // waits for a click, once the reader has been given a moment.
    TShadowLabel* WaitMark = nullptr;
    QTimer* MarkTimer = nullptr;
    // Shown once the story has waited this long, so that a reader who clicks
    // on at once never sees it flash; "reading/markDelay" in the settings
    // changes it (the end-to-end tests, which compare screens with their
    // references, set an hour).
    int MarkDelayMs = 1000;
    // While skip or auto mode runs, a small mark says which; while the
    // history is open, where it is and the answer taken at the page's choice
    // (ReadingMarks.cpp).
    TShadowLabel* ModeMark = nullptr;
    TShadowLabel* HistoryPlaceLabel = nullptr;
    TShadowLabel* HistoryAnswerLabel = nullptr;
    // In the history: the mark after the line where the story stopped; a
    // click on it reads on from there ("g", the menu's ここから読み直す).
    TShadowLabel* HistoryStopMark = nullptr;
    QAction* ReadOnItem = nullptr;
    // The save screen over the stage (F6 to save, F7 to load), the quick save
    // and load (F8, F9), and the notice that may replace their boxes.
    TSaveScreen* SaveScreen = nullptr;
    QAction* SaveScreenItem = nullptr;
    QAction* LoadScreenItem = nullptr;
    QAction* QuickSaveItem = nullptr;
    QAction* QuickLoadItem = nullptr;
    QAction* NoticeItem = nullptr;  // in 設定
    TShadowLabel* NoticeLabel = nullptr;
    QTimer* NoticeTimer = nullptr;
    void OpenSaveScreen(bool load);
    // The saves' part of SyncView: the notice, the screen's tiles and place.
    void ShowSaves();
    // Where the stage is drawn in the window.
    QRect StageArea() const;
    void CreateReadingMarks();
    void ShowReadingMarks(const TView& view);
    // Every 500 ms: shows, blinks or hides the mark.
    void MarkTick();
    // Steps of skip and auto mode.
    QTimer* SelfAdvanceTimer = nullptr;
    // Ctrl held this long (with no other key) starts skipping.
    QTimer* CtrlHoldTimer = nullptr;

    // ---- The player -----------------------------------------------------
    TPlayer Player;
    TChangeDisplay* ChangeDisplay = nullptr;

    // What an event from the desktop is to a run in progress.
    enum class EventKind {
        Reader,   // a click or an answer key: dropped while a run is in progress
        Command,  // a menu command, a shortcut, a letter key, a drop: held until it ends
        Tick,     // the unlock tick: noted, and given once the run has ended
    };
    // Runs the handler of a desktop event as a job of the scheduler, guarded;
    // while another job is in progress the event is dropped or held as its
    // kind says. Held events run in order once the job has ended. The window
    // shows the player's state after every job.
    void Dispatch(EventKind kind, std::function<void()> handler);
    // A job is in progress (a run may be waiting in a pause or a transition).
    bool RunInProgress() const;

    // Shows the player's state in the components: captions, colours, what is
    // shown, the input lock, the menu. Draws nothing at once.
    void SyncView();

    // ---- Event handlers, by the names the form binds ----------------------
    // Each runs the player's operation and then shows the state it left.
    void FormCreate();
    // Opens the scenario named on the command line, if any.
    void OpenArgument();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void FormResize();
    void FormKeyPress(int ch) { Call([&] { Player.PressKey(ch); }); }
    void MbtnClick() { Call([this] { Player.Advance(); }); }
    void AbtnClick() { Call([this] { Player.Answer(1); }); }
    void BbtnClick() { Call([this] { Player.Answer(2); }); }
    void CbtnClick() { Call([this] { Player.Answer(3); }); }
    void MbtnMouseMove();
    void AbtnMouseMove();
    void BbtnMouseMove();
    void CbtnMouseMove();
    // The keyboard at a choice: Up and Down move the highlight among the
    // answers shown (false when none is), Enter takes the one highlighted
    // (0 when none is).
    bool MoveAnswerHighlight(int step);
    int HighlightedAnswer() const;
    void HighlightAnswer(int slot);
    // After a resize: the answer under the pointer lights, the others not.
    void FollowPointer();
    void WaitTimerTimer();
    void BGMLoopTimerTimer() { Player.RestartEndedMusic(); }
    void MaeDocClick() { Call([this] { Player.ShowPrevPage(); }); }
    void Save1Click() { Call([this] { Player.SaveBookmark(1); }); }
    void Save2Click() { Call([this] { Player.SaveBookmark(2); }); }
    void Save3Click() { Call([this] { Player.SaveBookmark(3); }); }
    void Load1Click() { Call([this] { Player.LoadBookmark(1); }); }
    void Load2Click() { Call([this] { Player.LoadBookmark(2); }); }
    void Load3Click() { Call([this] { Player.LoadBookmark(3); }); }
    void SLoadClick() { Call([this] { Player.ChooseScenario(); }); }
    void Rireki1Click() { Call([this] { Player.OpenRecent(1); }); }
    void Rireki2Click() { Call([this] { Player.OpenRecent(2); }); }
    void Rireki3Click() { Call([this] { Player.OpenRecent(3); }); }
    void DropFile(const std::string& path) { Call([&] { Player.DropFile(path); }); }
    void AboutVerClick();
    void ExitClick();
    void FullScreen(int width, int height);
    void StandardScreen();
    void KaizoudoHyoujunClick() { StandardScreen(); }
    void Kaizoudo800Click() { FullScreen(800, 600); }
    void Kaizoudo640Click() { FullScreen(640, 480); }
    // F11 and Alt+Enter: full screen by scaling, or back to the window.
    void KaizoudoFitClick();
    // Fills the screen with the scaled stage at the desktop's own resolution
    // (a mode switched earlier is put back first).
    void FitScreen();
    // Back to the window where and as large as it was before full screen.
    void LeaveFullScreen();
    // The screen mode in force, as the 画面変更 submenu marks it.
    enum class TScreenMode { Window, Full800, Full640, Fit };
    TScreenMode ScreenMode() const { return screenMode_; }
    // Counts the screen commands, so a late fix-up of one never undoes the next.
    int screenCommand_ = 0;
    // The stage is drawn scaled: the window is in neither the 1:1 size nor a
    // switched display mode.
    bool Scaled() const;
    // The window's size, place and full screen kept across runs in the
    // user's configuration folder. RestoreWindow turns this on and says
    // whether there was anything to restore; the accepted close saves.
    bool RememberWindow = false;
    bool RestoreWindow();
    void SaveWindow();
    // Preferences (auto delay, skip unread, volumes) kept in the user's
    // configuration; LoadPreferences turns keeping them on.
    bool RememberPreferences = false;
    void LoadPreferences();
    void SavePreferences();
    void ApplyVolumes();
    // The preferences' menu items show the player's values.
    void ShowPreferences();
    // An answer button takes the colour the pointer gives it (grey, silver or
    // white); on the reader's band it is shown lighter, and the colour given
    // comes back when the band goes.
    void SetAnswerColor(TShadowLabel* button, const QColor& color);
    // The reader's band and outline on the components.
    void ShowTextLook();
    // Auto mode's delays before a page's own time: fast, normal, slow.
    static constexpr int kAutoDelays[3] = {700, 1500, 3000};
    // Draws the title screen on Gamen.
    void DrawTitleScreen();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool argumentPending_ = false;  // the scenario named at start-up is not open yet
    TFirstPictures firstPictures_;  // its first page's pictures, decoded meanwhile
    TFirstPictures* aheadPictures_ = &firstPictures_;  // those, or main's (Services::FirstPictures)
    // A menu item's command runs from its shortcut only while the item and
    // every submenu above it are enabled.
    bool ItemUsable(QAction* item) const;

    // ---- The stage --------------------------------------------------------
    void PaintFrame(const std::string& step) override;
    void PaintText() override;
    void Changed() override { SyncView(); }
    void SetTitle(const std::string& sjis) override;
    void Sleep(int milliseconds) override { services_.Sleeper->Sleep(milliseconds); }
    void SleepStep(int step, int milliseconds) override { services_.Sleeper->SleepStep(step, milliseconds); }
    void ShowMessage(const std::string& utf8) override;
    bool AskYesNo(const std::string& utf8) override;
    int AskChoice(const std::string& utf8, const std::vector<std::string>& captions) override;
    int ChooseFromList(const std::string& utf8, const std::vector<std::string>& items) override;
    std::optional<std::string> ChooseScenarioFile() override { return services_.Dialogs->ChooseScenarioFile(); }
    void ShowAbout() override { services_.Dialogs->ShowAbout(); }
    // The reader's own close (the menu, the key, a held close box): the
    // question comes at once, from inside the job that asks.
    void RequestClose() override;
    // The close box, 終了 or Escape while a job is under way: a run ends at
    // its next pause or step, then the close question comes.
    void EndRunThenAskToClose();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is the skip key
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Fills the services left empty with the real ones.
    Services Complete(Services services);
    void CreateComponents();
    void CreateMenu();
    void CreateReadingMenu();
    // Going back and the saves: the save screen, the notice and their menu
    // items, after the reading comforts (Saves.cpp).
    void CreateSaves();
    // After the jobs: skip and auto mode take their next step, the mark its time.
    void AfterJobs();
    // With an event log (shell/EventLog.h): the story is at rest and takes
    // input again after something happened; the screen is drawn, then logged.
    void NoteRest();
    // Gives back what start-up let go, once the first page is shown.
    void ReturnStartUpMemory();
    bool startUpMemoryReturned_ = false;
    // Logs "first page" once the first story opened has shown its first page.
    void NoteFirstPage();
    bool restPending_ = true;
    bool readyLogged_ = false;
    unsigned stopsPassedOn_ = 0;  // the last stop whose text was passed on
    bool firstPageLogged_ = false;
    std::array<bool, 4> modesLogged_{};  // skip, auto, history, hidden as last logged
    void PopupAtCentre();
    void SetBorderless(bool on);
    // Shows the scaled view when the client area asks for it.
    void UpdateStageView();
    void RunHeldEvents();
    // Runs a player operation and shows the state it left.
    void Call(const std::function<void()>& operation)
    {
        operation();
        SyncView();
    }

    QElapsedTimer waitingSince_;  // the story has waited for a click since
    bool readerActed_ = false;    // an input or a command since the last jobs ended
    QElapsedTimer readLinesKept_;  // the read lines were last written
    std::deque<std::function<void()>> heldCommands_;
    bool tickHeld_ = false;
    bool draining_ = false;
    // Writes LINE to the event log once the window as drawn now is on screen.
    void LogShown(const QString& line);
    void WriteShownLines();
    // Nothing is under way that queued events and timers must not be
    // handled in the middle of: no run of the story (waiting, or on the
    // stack), no other hand-over. The two hand-overs (the tick's, in a job
    // of its own; LogShown's, outside any job) both ask this first.
    bool MayHandOverEvents() const;
    std::deque<QString> shownLater_;  // lines LogShown could not yet write
    bool flushing_ = false;           // LogShown hands queued events over
    bool heldWhileFlushing_ = false;  // and something was held meanwhile
    bool closing_ = false;
    bool ownClose_ = false;  // RequestClose is closing the window
    // Where the full-screen command put the panel; the window system answers
    // a maximize or a frame change later than the call, and the panel stays
    // where the command put it. Empty in the standard window.
    std::optional<QPoint> fullScreenPanel_;
    // The answer lit last, by the pointer or the arrow keys; 0 for none.
    int answerHighlight_ = 0;
    std::vector<int> AnswersShown() const;
    // The screen mode, and the window's client area on the screen before
    // full screen.
    TScreenMode screenMode_ = TScreenMode::Window;
    std::optional<QRect> windowPlace_;
    void KeepWindowPlace();
    void SetScreenMode(TScreenMode mode);
    void ShowScreenMode();
    // The window state and the sizeable frame, at this client size.
    void BackToWindow(QSize clientSize);
};
