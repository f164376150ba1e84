#include "shell/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegion>
#include <QFontMetrics>
#include <QWheelEvent>
#include <malloc.h>

#include "base/Errors.h"
#include "base/Sjis.h"
#include "shell/ChangeDisplay.h"
#include "shell/EventLog.h"
#include "shell/RealPlatform.h"
#include "shell/RunScheduler.h"
#include "shell/SelfVoice.h"
#include "shell/StageView.h"

namespace {

TShadowLabel* MakeLabel(QWidget* parent, int l, int t, int w, int h)
{
    auto* label = new TShadowLabel(parent);
    label->setGeometry(l, t, w, h);
    return label;
}

} // namespace

TMainForm::TMainForm(const Services& services, QWidget* parent)
    : QWidget(parent), services_(Complete(services)), Player(*this, *services_.Music, *services_.Sound)
{
    Scheduler->OnJobEnded = [this] { RunHeldEvents(); };
    static const bool accessibleStage = (InstallAccessibleStage(), true);
    (void)accessibleStage;
    CreateComponents();
    CreateMenu();
    if (EventLogOn()) {
        LogShownAndHidden(PopupMenu, QStringLiteral("menu"));
        for (QMenu* m : PopupMenu->findChildren<QMenu*>()) LogShownAndHidden(m, QStringLiteral("menu"));
    }
    SyncView();
    // Start-up may open a scenario whose first lines fade or pause: as a job,
    // its waits let the window be shown meanwhile.
    Dispatch(EventKind::Command, [this] { FormCreate(); });
}

Services TMainForm::Complete(Services s)
{
    Scheduler = new TRunScheduler(this);
    if (!s.Dialogs) {
        own_.Dialogs = CreateRealDialogs(this);
        s.Dialogs = own_.Dialogs.get();
    }
    if (!s.Sleeper) {
        own_.Sleeper = CreateRealSleeper(*Scheduler);
        s.Sleeper = own_.Sleeper.get();
    }
    if (!s.DisplayModes) {
        own_.DisplayModes = CreateDisplayModes(this);
        s.DisplayModes = own_.DisplayModes.get();
    }
    if (!s.Music) {
        own_.Music = CreateMusicPlayer();
        s.Music = own_.Music.get();
    }
    if (!s.Sound) {
        own_.Sound = CreateSoundPlayer();
        s.Sound = own_.Sound.get();
    }
    return s;
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::CreateComponents()
{
    // As the form lays them out; start-up then sizes the picture and the click surface.
    setWindowTitle(QStringLiteral("Qorix"));
    setFont(GothicFont(12, false));
    resize(674, 480);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 0, 0));
    setPalette(pal);
    setMouseTracking(true);

    MainPanel = new QWidget(this);
    MainPanel->setGeometry(0, 0, 640, 480);
    MainPanel->setMouseTracking(true);

    // Children of the panel in stacking order, bottom first.
    Gamen = new TImage(MainPanel);
    Gamen->setGeometry(0, 0, 480, 360);
    Gamen->setMouseTracking(true);
    TextBackdrop = new TTextBackdrop(MainPanel);
    TextBackdrop->setGeometry(0, 0, 640, 480);

    auto textLine = [this](int n) {
        auto* l = MakeLabel(MainPanel, 60, 50 + 35 * (n - 1), kTextLineWidth, kTextLineHeight);
        l->setFont(GothicFont(kTextPixelSize, true));
        l->SetFontColor(Qt::white);
        l->SetTransparent(true);
        l->Highlight()->SetVisible(false);
        l->Shadow()->SetColor(Qt::black);
        l->Shadow()->SetOffsetLeft(2);
        l->Shadow()->SetOffsetTop(2);
        return l;
    };
    ShadowLabels[0] = textLine(1);

    HitoNamaeLabel = MakeLabel(MainPanel, 626, 420, 7, 20);
    HitoNamaeLabel->setFont(GothicFont(20, true));
    HitoNamaeLabel->SetFontColor(Qt::white);
    HitoNamaeLabel->SetTransparent(true);
    HitoNamaeLabel->SetCaption("      ");
    HitoNamaeLabel->Highlight()->SetColor(QColor(128, 128, 128));
    HitoNamaeLabel->Shadow()->SetColor(Qt::black);
    HitoNamaeLabel->Shadow()->SetOffsetLeft(2);
    HitoNamaeLabel->setVisible(false);

    for (int n = 2; n <= 10; ++n) ShadowLabels[n - 1] = textLine(n);

    // Under the click surface: it takes no click of its own, and is painted
    // by the scaled view as the text lines are.
    WaitMark = MakeLabel(MainPanel, 600, 440, 24, 24);
    WaitMark->setFont(GothicFont(20, true));
    WaitMark->SetFontColor(Qt::white);
    WaitMark->SetTransparent(true);
    WaitMark->Highlight()->SetVisible(false);
    WaitMark->Shadow()->SetColor(Qt::black);
    WaitMark->Shadow()->SetOffsetLeft(2);
    WaitMark->Shadow()->SetOffsetTop(2);
    WaitMark->SetCaption(Utf8ToSjis("▼"));
    WaitMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    WaitMark->setVisible(false);
    CreateReadingMarks();

    Mbtn = MakeLabel(MainPanel, 304, 8, 173, 465);
    Mbtn->SetTransparent(true);
    Mbtn->SetAlignment(Qt::AlignHCenter);
    Mbtn->setFont(GothicFont(30, true));
    Mbtn->SetFontColor(QColor(128, 128, 128));
    Mbtn->Shadow()->SetVisible(false);
    Mbtn->Highlight()->SetVisible(false);
    Mbtn->SetCaption(Utf8ToSjis("Ｍボタン"));
    Mbtn->OnClick = [this] { Dispatch(EventKind::Reader, [this] { MbtnClick(); }); };
    Mbtn->OnMouseMove = [this] { MbtnMouseMove(); };

    auto answer = [this](int left, const char* caption) {
        auto* b = MakeLabel(MainPanel, left, 411, kAnswerWidth, kAnswerHeight);
        b->SetTransparent(true);
        b->SetAlignment(Qt::AlignHCenter);
        b->setFont(GothicFont(kTextPixelSize, true));
        SetAnswerColor(b, QColor(128, 128, 128));
        b->Highlight()->SetVisible(false);
        b->Shadow()->SetColor(Qt::black);
        b->SetCaption(Utf8ToSjis(caption));
        b->setVisible(false);
        return b;
    };
    Bbtn = answer(235, "Ｂボタン");
    Cbtn = answer(415, "Ｃボタン");
    Abtn = answer(55, "Ａボタン");
    Abtn->OnClick = [this] { Dispatch(EventKind::Reader, [this] { AbtnClick(); }); };
    Bbtn->OnClick = [this] { Dispatch(EventKind::Reader, [this] { BbtnClick(); }); };
    Cbtn->OnClick = [this] { Dispatch(EventKind::Reader, [this] { CbtnClick(); }); };
    Abtn->OnMouseMove = [this] { AbtnMouseMove(); };
    Bbtn->OnMouseMove = [this] { BbtnMouseMove(); };
    Cbtn->OnMouseMove = [this] { CbtnMouseMove(); };
    TextBackdrop->SetLabels({ShadowLabels.begin(), ShadowLabels.end()}, {HitoNamaeLabel, Abtn, Bbtn, Cbtn});
    HistoryStopMark->raise();  // over the click surface: it takes its own click

    // Above the panel, shown only while the window is not 1:1.
    StageView = new TStageView(this, MainPanel, Gamen);
    StageView->OnBackgroundClick = [this] { Dispatch(EventKind::Reader, [this] { MbtnClick(); }); };
    StageView->OnBackgroundMove = [this] { MbtnMouseMove(); };
    StageView->hide();

    WaitTimer = new QTimer(this);
    WaitTimer->setInterval(800);
    connect(WaitTimer, &QTimer::timeout, this, [this] { Dispatch(EventKind::Tick, [this] { WaitTimerTimer(); }); });
    WaitTimer->start();
    BGMLoopTimer = new QTimer(this);
    BGMLoopTimer->setInterval(300);
    BGMLoopTimer->setTimerType(Qt::PreciseTimer);  // a repeat must follow a track's end within 300 ms
    // The music repeats on time also while a run waits: the player keeps no
    // other state that a restart could disturb.
    connect(BGMLoopTimer, &QTimer::timeout, this, [this] { Player.Guarded([this] { BGMLoopTimerTimer(); }); });
    BGMLoopTimer->start();

    MarkTimer = new QTimer(this);
    MarkTimer->setInterval(500);
    connect(MarkTimer, &QTimer::timeout, this, [this] { MarkTick(); });
    MarkTimer->start();
    waitingSince_.start();
    SelfAdvanceTimer = new QTimer(this);
    SelfAdvanceTimer->setSingleShot(true);
    connect(SelfAdvanceTimer, &QTimer::timeout, this,
            [this] { Dispatch(EventKind::Reader, [this] { Call([this] { Player.SelfAdvance(); }); }); });
    CtrlHoldTimer = new QTimer(this);
    CtrlHoldTimer->setSingleShot(true);
    CtrlHoldTimer->setInterval(300);
    connect(CtrlHoldTimer, &QTimer::timeout, this, [this] {
        if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) return;
        Dispatch(EventKind::Command, [this] { Call([this] { Player.SetSkipHeld(true); }); });
    });
}

void TMainForm::Dispatch(EventKind kind, std::function<void()> handler)
{
    // The reader did something (the lock's tick is no input): the mark waits anew.
    if (kind != EventKind::Tick) readerActed_ = restPending_ = true;
    if (Scheduler->Busy()) {
        // The one thread is in the middle of a run that waits: a second run
        // must not start inside it. The reader's clicks fall under the input
        // lock that every wait of a run holds; commands wait their turn.
        if (kind == EventKind::Command) heldCommands_.push_back(std::move(handler));
        else if (kind == EventKind::Tick) tickHeld_ = true;
        return;
    }
    if (flushing_) {
        // LogShown is handing queued events over: nothing starts inside it;
        // all of it, the reader's clicks too, runs once it is done.
        if (kind == EventKind::Tick) tickHeld_ = true;
        else heldCommands_.push_back(std::move(handler));
        heldWhileFlushing_ = true;
        return;
    }
    Scheduler->Start([this, handler = std::move(handler)] {
        Player.Guarded(handler);
        SyncView();
    });
    if (!Scheduler->Busy()) RunHeldEvents();
}

bool TMainForm::RunInProgress() const
{
    return Scheduler->Busy();
}

void TMainForm::RunHeldEvents()
{
    // Commands first, in the order given, then the tick that came meanwhile:
    // the lock lifts after what the reader asked for has been done.
    while (!Scheduler->Busy()) {
        std::function<void()> next;
        if (!heldCommands_.empty()) {
            next = std::move(heldCommands_.front());
            heldCommands_.pop_front();
        } else if (tickHeld_) {
            tickHeld_ = false;
            next = [this] { WaitTimerTimer(); };
        } else {
            AfterJobs();
            return;
        }
        Scheduler->Start([this, next = std::move(next)] {
            Player.Guarded(next);
            SyncView();
        });
    }
}

void TMainForm::ShowMessage(const std::string& utf8)
{
    services_.Dialogs->ShowMessage(QString::fromStdString(utf8));
}

bool TMainForm::AskYesNo(const std::string& utf8)
{
    return services_.Dialogs->AskYesNo(QString::fromStdString(utf8));
}

int TMainForm::AskChoice(const std::string& utf8, const std::vector<std::string>& captions)
{
    QStringList list;
    for (const std::string& c : captions) list << QString::fromStdString(c);
    return services_.Dialogs->AskChoice(QString::fromStdString(utf8), list);
}

int TMainForm::ChooseFromList(const std::string& utf8, const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& c : items) list << QString::fromStdString(c);
    return services_.Dialogs->ChooseFromList(QString::fromStdString(utf8), list);
}

void TMainForm::SetTitle(const std::string& bytes)
{
    QString title = SjisToQString(bytes);
    setWindowTitle(title);
    QApplication::setApplicationDisplayName(QString());
    if (qApp) qApp->setProperty("qorixTitle", title);
}

void TMainForm::SyncView()
{
    // The reader's "h" hides the text, the speaker and the answers.
    const bool hidden = Player.Reading.TextHidden;
    auto show = [hidden](TShadowLabel* label, const TLabelState& state) {
        label->SetCaption(state.Caption);
        label->SetFontColor(QColor::fromRgb(state.Color));
        label->setVisible(state.Visible && !hidden);
    };
    const TView view = Player.View();
    for (size_t i = 0; i < ShadowLabels.size(); ++i) show(ShadowLabels[i], view.Lines[i]);
    show(HitoNamaeLabel, view.Speaker);
    // The answers keep the colour the pointer gave them.
    const std::pair<TShadowLabel*, const TLabelState*> answers[] = {
        {Abtn, &view.Answers[0]}, {Bbtn, &view.Answers[1]}, {Cbtn, &view.Answers[2]}};
    int slot = 0;
    for (const auto& [button, state] : answers) {
        // Each answer shows the number key that takes it.
        ++slot;
        button->SetCaption(state->Visible ? std::to_string(slot) + " " + state->Caption : state->Caption);
        button->setVisible(state->Visible && !hidden);
        // A hidden button takes no input; it stays enabled so that the
        // pointer's highlight keeps working as the buttons come and go.
        button->setEnabled(state->Enabled || !state->Visible);
    }
    // A choice that has gone takes its highlight with it: Enter at the next
    // one takes nothing until an answer is lit again.
    if (Abtn->isHidden()) answerHighlight_ = 0;
    ShowTextLook();
    if ((!Player.WaitingForClick() || Scheduler->Busy()) && !WaitMark->isHidden()) {
        WaitMark->setVisible(false);
        LogEvent(QStringLiteral("mark off"));
    }
    ShowReadingMarks(view);
    if (Gamen->Picture.cacheKey() != Player.Screen.Gamen.cacheKey()) {
        Gamen->Picture = Player.Screen.Gamen;
        Gamen->update();
    }
    Mbtn->setEnabled(!Player.InputLocked);
    MainPanel->setEnabled(!Player.InputLocked);
    Save->setEnabled(view.SaveEnabled);
    Load->setEnabled(view.LoadEnabled);
    MaeDoc->setEnabled(view.MaeDocEnabled);
    SLoad->setEnabled(Player.SLoadEnabled);
    AboutVer->setEnabled(Player.AboutVerEnabled);
    Exit->setEnabled(Player.ExitEnabled);
    const bool open = Player.ScenarioOpen();
    Continue->setEnabled(open && Player.Reading.PlaceKept);
    SkipItem->setEnabled(open);
    SkipItem->setChecked(Player.Skipping());
    AutoItem->setEnabled(open);
    AutoItem->setChecked(Player.Reading.AutoOn);
    HideItem->setEnabled(open);
    ReloadItem->setEnabled(open);
    HistoryItem->setEnabled(Player.HistoryPastPages() > 0 && !Player.PrevShown);
    ShowScreenMode();
    QAction* const saves[] = {Save1, Save2, Save3};
    QAction* const loads[] = {Load1, Load2, Load3};
    for (int n = 1; n <= 3; ++n) {
        QString caption = QString::fromStdString(Player.BookmarkCaption(n));
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        for (QAction* a : {saves[n - 1], loads[n - 1]})
            if (a->text() != caption) a->setText(caption);
    }
    QAction* const recent[] = {Rireki1, Rireki2, Rireki3};
    for (size_t n = 0; n < 3; ++n) {
        const QByteArray bytes = QByteArray::fromStdString(Player.Recent.Entries[n]);
        if (recent[n]->data().toByteArray() == bytes && !recent[n]->text().isNull()) continue;
        recent[n]->setData(bytes);
        QString shown = DisplayName(Player.Recent.Entries[n]);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        recent[n]->setText(shown);
    }
    ShowSaves();
    if (Scaled()) StageView->update();
    if (EventLogOn()) {
        const std::pair<const char*, bool> modes[] = {{"skip", Player.Skipping()},
                                                      {"auto", Player.Reading.AutoOn},
                                                      {"history", Player.HistoryOpen()},
                                                      {"hidden", hidden}};
        for (size_t i = 0; i < std::size(modes); ++i) {
            if (modesLogged_[i] == modes[i].second) continue;
            modesLogged_[i] = modes[i].second;
            LogEvent(QStringLiteral("mode %1 %2").arg(QLatin1String(modes[i].first),
                                                       modes[i].second ? QStringLiteral("on") : QStringLiteral("off")));
        }
    }
}

void TMainForm::PaintFrame(const std::string&)
{
    SyncView();
    if (Scaled()) StageView->repaint();
    else Gamen->repaint();
}

void TMainForm::PaintText()
{
    SyncView();
    if (Scaled()) {
        StageView->repaint();
        return;
    }
    TextBackdrop->RepaintChanged();
    // A hidden label paints nothing; what lay under it must be drawn now.
    if (!Player.Screen.TextShown || Player.Reading.TextHidden) {
        MainPanel->repaint();
        return;
    }
    // The speaker's label and the ten lines in one repaint: they reach the
    // screen together, in one update of the window instead of eleven (each
    // a round of painting and of sending the pixels to the display).
    QRegion labels(HitoNamaeLabel->geometry());
    for (TShadowLabel* l : ShadowLabels) labels += l->geometry();
    MainPanel->repaint(labels);
}

void TMainForm::WaitTimerTimer()
{
    if (draining_) return;
    // Never in the middle of a run: a run that waits keeps its lock, and the
    // tick is given when it has ended (Dispatch holds it).
    if (Scheduler->Busy() && !Scheduler->Inside()) {
        tickHeld_ = true;
        return;
    }
    // Only the tick's own job hands queued events over, never a run.
    if (Player.InputLocked && MayHandOverEvents()) {
        // Input given during the locked run may still wait in the queue, and
        // the toolkit does not promise to hand it over before this tick: hand
        // it over now, while still locked, so it is dropped. This runs as a
        // job of its own, so everything the hand-over delivers meets a busy
        // window: clicks are dropped, commands and the close box held.
        draining_ = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        draining_ = false;
        restPending_ = true;
    }
    Player.UnlockInput();
    SyncView();
}

void TMainForm::NoteRest()
{
    if (!restPending_ || !EventLogOn() || Scheduler->Busy() || Player.InputLocked || argumentPending_ ||
        !isVisible())
        return;
    restPending_ = false;
    if (!readyLogged_) LogShown(QStringLiteral("ready"));
    readyLogged_ = true;
    LogShown(QStringLiteral("stopped"));
}

void TMainForm::LogShown(const QString& line)
{
    // Taking the screen to the display server hands the queued events and
    // timers over. During a job (a run waiting, or anything on its stack)
    // they would be handled in the middle of it, and inside another such
    // hand-over they would nest: the line waits until the job has ended or
    // the hand-over is done (WriteShownLines), in order.
    shownLater_.push_back(line);
    WriteShownLines();
}

bool TMainForm::MayHandOverEvents() const
{
    // A run of the story may be on the stack outside any job too (one
    // started by a direct call, before the event loop): it counts as much.
    return !Player.Running() && !flushing_ && !draining_;
}

void TMainForm::WriteShownLines()
{
    while (!shownLater_.empty() && !Scheduler->Busy() && MayHandOverEvents()) {
        const QString line = shownLater_.front();
        shownLater_.pop_front();
        // What the line announces is on the screen: drawn now, and the
        // display server has taken it before the line is written. Dispatch
        // holds what the handed-over events ask for until the line is
        // written, so no job starts in the middle of this.
        repaint();
        flushing_ = true;
        QGuiApplication::sync();
        flushing_ = false;
        LogEvent(line);
        if (heldWhileFlushing_) {
            heldWhileFlushing_ = false;
            QTimer::singleShot(0, this, [this] {
                if (!Scheduler->Busy()) RunHeldEvents();
            });
        }
    }
}

void TMainForm::EndRunThenAskToClose()
{
    if (!Scheduler->Busy()) {
        RequestClose();
        return;
    }
    Player.EndRunSoon();
    Scheduler->Wake();
    heldCommands_.push_back([this] { RequestClose(); });
}

void TMainForm::RequestClose()
{
    ownClose_ = true;
    close();
    ownClose_ = false;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    if (closing_) {
        e->accept();
        return;
    }
    if (Scheduler->Busy() && !ownClose_) {
        // The close box, or a close that a nested event loop (a message box,
        // the tick's hand-over of input) delivers inside a job: the question
        // comes once the job has ended, and a run under way ends at its next
        // pause or step so that the reader is never held.
        e->ignore();
        EndRunThenAskToClose();
        return;
    }
    bool ok = false;
    Player.Guarded([&] { ok = FormCloseQuery(); });
    if (!ok) {
        e->ignore();
        return;
    }
    closing_ = true;
    if (RememberWindow) SaveWindow();
    Player.Guarded([this] { FormClose(); });
    e->accept();
}

void TMainForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
    if (fullScreenPanel_) MainPanel->move(*fullScreenPanel_);
    UpdateStageView();
    ShowSaves();
    FollowPointer();
    // Once drawn at the new size.
    if (EventLogOn())
        QTimer::singleShot(0, this, [this] { LogShown(QStringLiteral("size %1x%2").arg(width()).arg(height())); });
}

void TMainForm::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Control) {
        // Held for a moment with no other key: skipping (Ctrl+S and the
        // other shortcuts are let through first).
        if (!e->isAutoRepeat() && !Player.Reading.SkipHeld) CtrlHoldTimer->start();
        return;
    }
    CtrlHoldTimer->stop();
    if (key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
    // Any key brings the hidden text back and does nothing more.
    if (Player.Reading.TextHidden) {
        Dispatch(EventKind::Command, [this] { Call([this] { Player.ShowHiddenText(); }); });
        return;
    }
    switch (key) {
    case Qt::Key_Tab:
        Dispatch(EventKind::Command, [this] { Call([this] { Player.SetSkip(!Player.Reading.SkipOn); }); });
        return;
    case Qt::Key_PageUp:
        Dispatch(EventKind::Command, [this] { Call([this] { Player.HistoryBack(); }); });
        return;
    case Qt::Key_PageDown:
        Dispatch(EventKind::Command, [this] { Call([this] { Player.HistoryForward(); }); });
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // In the history: the stop of the page to read on from.
        if (Player.HistoryOpen()) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            Dispatch(EventKind::Command, [this, step] { Call([this, step] { Player.SelectHistoryStop(step); }); });
            return;
        }
        if (MoveAnswerHighlight(key == Qt::Key_Down ? 1 : -1)) return;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // At a choice Enter takes the answer lit; else it is the reader's click.
        if (const int slot = e->modifiers() & Qt::AltModifier ? 0 : HighlightedAnswer()) {
            Dispatch(EventKind::Reader, [this, slot] { Call([this, slot] { Player.Answer(slot); }); });
            return;
        }
        break;
    case Qt::Key_Escape:
        // During a run: the way out, as the close box.
        if (Scheduler->Busy() && Player.Running()) {
            EndRunThenAskToClose();
            return;
        }
        Dispatch(EventKind::Command, [this] {
            if (Player.HistoryOpen() || Player.Skipping() || Player.Reading.AutoOn) {
                Call([this] {
                    Player.CloseHistory();
                    Player.StopSelfAdvance();
                });
            } else {
                PopupAtCentre();
            }
        });
        return;
    default:
        break;
    }
    const QString text = e->text();
    int ch = 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = 13;
    else if (text.size() == 1 && text[0].unicode() < 128 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        ch = text[0].unicode();
    if (ch == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // "y" turns the voice on or off (a setting of the window's, not the story's).
    if (ch == 'y' || ch == 'Y') {
        Dispatch(EventKind::Command, [this] { SetSpeaking(!Player.Reading.SpeakNewText); });
        return;
    }
    // "d" asks to quit: during a run, the way out, as the close box.
    if ((ch == 'd' || ch == 'D') && Scheduler->Busy() && Player.Running()) {
        EndRunThenAskToClose();
        return;
    }
    // Space, Enter and the answer keys are the reader's clicks; the letters
    // are menu commands.
    const bool reader = ch == ' ' || ch == 13 || std::string("123aAbBcC").find(static_cast<char>(ch)) != std::string::npos;
    Dispatch(reader ? EventKind::Reader : EventKind::Command, [this, ch] { FormKeyPress(ch); });
}

void TMainForm::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) Dispatch(EventKind::Reader, [this] { MbtnClick(); });
    else if (e->button() == Qt::MiddleButton)
        Dispatch(EventKind::Command, [this] { Call([this] { Player.ToggleText(); }); });
    else QWidget::mouseReleaseEvent(e);
}

void TMainForm::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control && !e->isAutoRepeat()) {
        CtrlHoldTimer->stop();
        if (Player.Reading.SkipHeld) Dispatch(EventKind::Command, [this] { Call([this] { Player.SetSkipHeld(false); }); });
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TMainForm::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy > 0) Dispatch(EventKind::Command, [this] { Call([this] { Player.HistoryBack(); }); });
    else if (dy < 0) Dispatch(EventKind::Command, [this] { Call([this] { Player.HistoryForward(); }); });
    e->accept();
}

void TMainForm::PopupAtCentre()
{
    const QPoint at = MainPanel->geometry().center();
    PopupMenu->popup(mapToGlobal(at));
}

void TMainForm::AfterJobs()
{
    // What was shown while the jobs ran is told first.
    WriteShownLines();
    // The story has stopped: the mark's moment starts again, and skip and
    // auto mode take their next step after their own delay.
    if (readerActed_ || !Player.WaitingForClick()) waitingSince_.restart();
    readerActed_ = false;
    if (Player.Reading.PreferencesChanged) {
        Player.Reading.PreferencesChanged = false;
        SavePreferences();
    }
    // The read lines are kept now and then too, so a reading that ends
    // without the close (a crash, a kill) keeps most of them: every 30
    // seconds of reading, the first time 30 seconds after the first stop (a
    // write at the first page would only delay it).
    if (!readLinesKept_.isValid()) {
        readLinesKept_.start();
    } else if (Player.Reading.ReadLinesChanged && readLinesKept_.elapsed() > 30000) {
        readLinesKept_.start();
        Player.Guarded([this] { Player.SaveReadLines(); });
    }
    if (Player.WaitingForClick() && !SelfAdvanceTimer->isActive()) {
        if (Player.Skipping()) SelfAdvanceTimer->start(40);
        else if (Player.Reading.AutoOn) SelfAdvanceTimer->start(Player.AutoDelayForPage());
    }
    PassOnNewText();
    ReturnStartUpMemory();
    NoteFirstPage();
    NoteRest();
}

void TMainForm::ReturnStartUpMemory()
{
    // Once the first story has stopped on its first page, what start-up and
    // the opening took and let go (the scenario's pieces, the decoder's
    // buffers, the title) goes back to the system: about a megabyte that
    // the allocator would otherwise keep for the whole reading.
    if (startUpMemoryReturned_ || argumentPending_ || Scheduler->Busy() || Player.Running() || !Player.ScenarioOpen())
        return;
    startUpMemoryReturned_ = true;
    malloc_trim(0);
}

void TMainForm::NoteFirstPage()
{
    // The first story opened has stopped on its first page: a click wait, a
    // choice or its end, whether or not the input is still locked.
    if (firstPageLogged_ || !EventLogOn() || argumentPending_ || Scheduler->Busy() || !isVisible() ||
        Player.Running() || !Player.ScenarioOpen())
        return;
    firstPageLogged_ = true;
    LogShown(QStringLiteral("first page"));
}

void TMainForm::MarkTick()
{
    // Once the story has waited long enough: shown at one tick, hidden at
    // the next.
    const bool due = Player.WaitingForClick() && !Scheduler->Busy() && waitingSince_.elapsed() >= MarkDelayMs;
    const bool want = due && WaitMark->isHidden();
    if (want) {
        // After the last text line; at the lower right on an empty page.
        const TView view = Player.View();
        int line = -1;
        for (int i = 9; i >= 0 && line < 0; --i)
            if (!view.Lines[static_cast<size_t>(i)].Caption.empty()) line = i;
        QRect at(600, 440, 24, 24);
        if (line >= 0) {
            const int width = QFontMetrics(ShadowLabels[0]->font())
                                  .horizontalAdvance(SjisToQString(view.Lines[static_cast<size_t>(line)].Caption));
            at = QRect(std::min(60 + width + 6, 616), 50 + 35 * line + 4, 24, 24);
        }
        if (WaitMark->geometry() != at) WaitMark->setGeometry(at);
    }
    if (WaitMark->isHidden() == want) {
        WaitMark->setVisible(want);
        if (Scaled()) StageView->update();
        if (EventLogOn()) LogShown(want ? QStringLiteral("mark on") : QStringLiteral("mark off"));
    }
}

void TMainForm::mouseMoveEvent(QMouseEvent*)
{
    MbtnMouseMove();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* e)
{
    PopupMenu->popup(e->globalPos());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (urls.isEmpty()) return;
    const QByteArray name = QFile::encodeName(urls.first().toLocalFile());
    e->acceptProposedAction();
    Dispatch(EventKind::Command, [this, file = name.toStdString()] { DropFile(file); });
}
