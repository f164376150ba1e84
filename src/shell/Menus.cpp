// The pop-up menu, its shortcuts, the key map and the answer highlight.
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <algorithm>

#include "shell/MainForm.h"
#include "shell/StageView.h"
#include "shell/RunScheduler.h"

namespace {

// Adds a captioned action to menu and connects it to command, with owner as the connection's
// context object so the connection ends with owner. A shortcut is set only for a non-empty key.
// Only then is the action also added to owner.
QAction* Item(QWidget* owner, QMenu* menu, const char* caption, const QKeySequence& key,
              const std::function<void()>& command)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        owner->addAction(a);  // shortcuts work while the menu is closed
    }
    QObject::connect(a, &QAction::triggered, owner, command);
    return a;
}

} // namespace

// Builds the pop-up menu and fills in each QAction* member it holds. Commands go through Dispatch
// as EventKind::Command. The reading items and settings from CreateReadingMenu and CreateSaves
// follow after 終了.
void TMainForm::CreateMenu()
{
    PopupMenu = new QMenu(this);
    // The wrapper takes the address of the member, not its value, because the member such as
    // Rireki1 is assigned only after Item returns. The inner lambda reads *item when it fires, so
    // it sees the stored action.
    auto run = [this](void (TMainForm::*handler)(), QAction** item) {
        return [this, handler, item] {
            // Whether the item may run is asked when it runs: a command held
            // during a run sees the state the run left.
            // A shortcut with Ctrl is no held Ctrl for skipping.
            CtrlHoldTimer->stop();
            Dispatch(EventKind::Command, [this, handler, item] {
                if (ItemUsable(*item)) (this->*handler)();
            });
        };
    };

    // Only the submenu's menuAction is kept in Rireki. Its enabled state still gates the three
    // history items through ItemUsable, even though their own actions stay enabled.
    QMenu* rireki = PopupMenu->addMenu(QStringLiteral("▼"));
    Rireki = rireki->menuAction();
    Rireki1 = Item(this, rireki, "", {}, run(&TMainForm::Rireki1Click, &Rireki1));
    Rireki2 = Item(this, rireki, "", {}, run(&TMainForm::Rireki2Click, &Rireki2));
    Rireki3 = Item(this, rireki, "", {}, run(&TMainForm::Rireki3Click, &Rireki3));
    SLoad = Item(this, PopupMenu, "Scenario&File読み込み", QKeySequence(Qt::CTRL | Qt::Key_F),
                 run(&TMainForm::SLoadClick, &SLoad));

    QMenu* save = PopupMenu->addMenu(QStringLiteral("セーブ"));
    Save = save->menuAction();
    Save1 = Item(this, save, "しおり　「い」", {}, run(&TMainForm::Save1Click, &Save1));
    Save2 = Item(this, save, "しおり　「ろ」", {}, run(&TMainForm::Save2Click, &Save2));
    Save3 = Item(this, save, "しおり　「は」", QKeySequence(Qt::CTRL | Qt::Key_S), run(&TMainForm::Save3Click, &Save3));
    // Disabling the submenu's action does not disable Save3 itself. Its Ctrl+S shortcut still
    // fires, but ItemUsable then finds the disabled parent and the handler does not run.
    Save->setEnabled(false);

    QMenu* load = PopupMenu->addMenu(QStringLiteral("ロード"));
    Load = load->menuAction();
    Load1 = Item(this, load, "しおり　「い」", {}, run(&TMainForm::Load1Click, &Load1));
    Load2 = Item(this, load, "しおり　「ろ」", {}, run(&TMainForm::Load2Click, &Load2));
    Load3 = Item(this, load, "しおり　「は」", QKeySequence(Qt::CTRL | Qt::Key_L), run(&TMainForm::Load3Click, &Load3));
    Load->setEnabled(false);
    // Another window on the same story may have saved a bookmark since.
    connect(load, &QMenu::aboutToShow, this, [this] { Player.Guarded([this] { Player.RefreshBookmarks(); }); });

    MaeDoc = Item(this, PopupMenu, "前文章を読み返す", QKeySequence(Qt::CTRL | Qt::Key_R), run(&TMainForm::MaeDocClick, &MaeDoc));
    MaeDoc->setEnabled(false);

    QMenu* kaizoudo = PopupMenu->addMenu(QStringLiteral("画面変更"));
    Kaizoudo = kaizoudo->menuAction();
    KaizoudoHyoujun = Item(this, kaizoudo, "標準", QKeySequence(Qt::Key_F1), run(&TMainForm::KaizoudoHyoujunClick, &KaizoudoHyoujun));
    Kaizoudo800 = Item(this, kaizoudo, "フルスクリーン　800*600", QKeySequence(Qt::Key_F2), run(&TMainForm::Kaizoudo800Click, &Kaizoudo800));
    Kaizoudo640 = Item(this, kaizoudo, "フルスクリーン　640*480", QKeySequence(Qt::Key_F3), run(&TMainForm::Kaizoudo640Click, &Kaizoudo640));
    // After the three of old, so their places stay; F11 and Alt+Enter as
    // in other players.
    KaizoudoFit = Item(this, kaizoudo, "フルスクリーン　画面に合わせる", QKeySequence(Qt::Key_F11), run(&TMainForm::KaizoudoFitClick, &KaizoudoFit));
    // This replaces the single F11 that Item set. F11 still had to be passed to Item, since Item
    // adds the action to the window only for a non-empty key. Alt+Return and Alt+Enter cover the
    // main and keypad Enter keys.
    KaizoudoFit->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    // The mode in force is marked; choosing an item runs its command, which
    // marks the mode it leads to.
    for (QAction* a : {KaizoudoHyoujun, Kaizoudo800, Kaizoudo640, KaizoudoFit}) a->setCheckable(true);
    // This runs after the four items are made checkable, so the current screen mode can be marked.
    ShowScreenMode();

    AboutVer = Item(this, PopupMenu, "バージョン情報", QKeySequence(Qt::CTRL | Qt::Key_V), run(&TMainForm::AboutVerClick, &AboutVer));
    // When Scheduler is busy, this handler skips Dispatch and ItemUsable entirely. Otherwise
    // run(...) builds the usual wrapper and the trailing () calls it at once.
    Exit = Item(this, PopupMenu, "終了", QKeySequence(Qt::Key_Delete), [this, run] {
        // During a run the way out ends it at its next pause or step first.
        if (Scheduler->Busy()) EndRunThenAskToClose();
        else run(&TMainForm::ExitClick, &Exit)();
    });
    CreateReadingMenu();
    CreateSaves();
}

void TMainForm::CreateReadingMenu()
{
    // A player command from the menu: held during a run like the others,
    // and shown when done.
    auto command = [this](QAction** item, std::function<void()> operation) {
        // This works like run in CreateMenu, but the operation goes through Call and CtrlHoldTimer
        // is not stopped. The operation is moved into the outer lambda and copied into each
        // dispatched one, so every trigger can run it again.
        return [this, item, operation = std::move(operation)] {
            Dispatch(EventKind::Command, [this, item, operation] {
                if (ItemUsable(*item)) Call(operation);
            });
        };
    };
    Continue = Item(this, PopupMenu, "続きから", {}, command(&Continue, [this] { Player.ContinueReading(); }));
    Continue->setEnabled(false);
    SkipItem = Item(this, PopupMenu, "既読スキップ（Tab、Ctrl押しっぱなし）", {},
                    command(&SkipItem, [this] { Player.SetSkip(!Player.Reading.SkipOn); }));
    SkipItem->setCheckable(true);
    AutoItem = Item(this, PopupMenu, "オートモード（O）", {},
                    command(&AutoItem, [this] { Player.SetAuto(!Player.Reading.AutoOn); }));
    AutoItem->setCheckable(true);
    HideItem = Item(this, PopupMenu, "文字を隠す（H、中ボタン）", {}, command(&HideItem, [this] { Player.ToggleText(); }));
    HistoryItem = Item(this, PopupMenu, "履歴（ホイール、PageUp）", {}, command(&HistoryItem, [this] { Player.HistoryBack(); }));
    // These captions name keys, but no shortcut is set for them here. The items start disabled,
    // and ItemUsable turns any dispatched trigger into a no-op until they are enabled.
    for (QAction* a : {SkipItem, AutoItem, HideItem, HistoryItem}) a->setEnabled(false);
    // For the author who edits the scenario beside the window.
    ReloadItem = Item(this, PopupMenu, "シナリオを読み直す", QKeySequence(Qt::Key_F5),
                      command(&ReloadItem, [this] { Player.ReloadScenario(); }));
    ReloadItem->setEnabled(false);

    QMenu* settings = PopupMenu->addMenu(QStringLiteral("設定"));
    Settings = settings->menuAction();
    // This handler runs directly, not through Dispatch. On a checkable action, isChecked already
    // holds the toggled state when triggered fires. Either way the earlier answer in UnreadSkip is
    // forgotten.
    SkipUnreadItem = Item(this, settings, "未読もスキップする", {}, [this] {
        Player.Reading.SkipUnread = SkipUnreadItem->isChecked();
        // Chosen again in the menu: the question comes again too.
        if (Player.Reading.SkipUnread) Player.Reading.AskBeforeSkippingUnread = true;
        Player.Reading.UnreadSkip = TReadingState::TUnreadSkip::NotAsked;
        SavePreferences();
    });
    SkipUnreadItem->setCheckable(true);
    QMenu* speed = settings->addMenu(QStringLiteral("オートの速さ"));
    const char* const speeds[] = {"速い", "普通", "遅い"};
    auto* speedGroup = new QActionGroup(this);
    // The caption index is also the index into kAutoDelays, so ShowPreferences can match a stored
    // delay back to its item. The QActionGroup keeps at most one of the three checked.
    for (size_t i = 0; i < 3; ++i) {
        AutoSpeedItems[i] = Item(this, speed, speeds[i], {}, [this, i] {
            Player.Reading.AutoDelay = kAutoDelays[i];
            SavePreferences();
        });
        AutoSpeedItems[i]->setCheckable(true);
        speedGroup->addAction(AutoSpeedItems[i]);
    }
    // The pointer-to-member level lets one builder serve both music and sound volume. Item v sets
    // level to v, so index 0 ("ミュート") stores 0. Storing each item at items[v] is what lets
    // ShowPreferences check the item for a stored level directly.
    auto volumeMenu = [this, settings](const char* caption, std::array<QAction*, 6>& items, int TReadingState::*level) {
        QMenu* menu = settings->addMenu(QString::fromUtf8(caption));
        auto* group = new QActionGroup(this);
        const char* const steps[] = {"ミュート", "1", "2", "3", "4", "5"};
        for (int v = 0; v <= 5; ++v) {
            QAction* a = Item(this, menu, steps[v], {}, [this, v, level] {
                Player.Reading.*level = v;
                ApplyVolumes();
                SavePreferences();
            });
            a->setCheckable(true);
            group->addAction(a);
            items[static_cast<size_t>(v)] = a;
        }
    };
    volumeMenu("音楽の音量", MusicVolumeItems, &TReadingState::MusicVolume);
    volumeMenu("効果音の音量", SoundVolumeItems, &TReadingState::SoundVolume);

    QMenu* look = settings->addMenu(QStringLiteral("文字の背景"));
    auto* lookGroup = new QActionGroup(this);
    const char* const levels[] = {"なし", "薄く", "濃く"};
    for (size_t i = 0; i < 3; ++i) {
        BackdropItems[i] = Item(this, look, levels[i], {}, [this, i] {
            // Index 0, 1 and 2 become the TBackdrop values in the order of the captions なし, 薄く,
            // 濃く. SyncView follows, so the new backdrop shows at once.
            Player.Reading.Backdrop = static_cast<TBackdrop>(i);
            SavePreferences();
            SyncView();
        });
        BackdropItems[i]->setCheckable(true);
        lookGroup->addAction(BackdropItems[i]);
    }
    look->addSeparator();
    OutlineItem = Item(this, look, "縁取り", {}, [this] {
        Player.Reading.Outline = OutlineItem->isChecked();
        SavePreferences();
        SyncView();
    });
    OutlineItem->setCheckable(true);
    CreateTextItems(settings);
    // This must come after CreateTextItems, because ShowPreferences also sets CopyNewItem and
    // SpeakItem.
    ShowPreferences();
}

// Puts the stored reading settings onto the check marks. Out-of-range levels are clamped to the
// end items: a MusicVolume of 7 checks 5, and -1 checks ミュート. An AutoDelay that matches none of
// kAutoDelays leaves all three speed items unchecked. NoticeItem may be null and is then skipped.
void TMainForm::ShowPreferences()
{
    const TReadingState& r = Player.Reading;
    SkipUnreadItem->setChecked(r.SkipUnread);
    for (size_t i = 0; i < 3; ++i) AutoSpeedItems[i]->setChecked(r.AutoDelay == kAutoDelays[i]);
    MusicVolumeItems[static_cast<size_t>(std::clamp(r.MusicVolume, 0, 5))]->setChecked(true);
    SoundVolumeItems[static_cast<size_t>(std::clamp(r.SoundVolume, 0, 5))]->setChecked(true);
    BackdropItems[static_cast<size_t>(std::clamp(static_cast<int>(r.Backdrop), 0, 2))]->setChecked(true);
    OutlineItem->setChecked(r.Outline);
    CopyNewItem->setChecked(r.CopyNewText);
    SpeakItem->setChecked(r.SpeakNewText);
    if (NoticeItem) NoticeItem->setChecked(r.NoticeInsteadOfBox);
}

namespace {
// The colour the pointer gave an answer button, kept beside the colour shown.
const char* const kGivenColor = "qorixGivenColor";
} // namespace

// The requested colour is kept in a property so that ShowTextLook can recompute the shown colour
// later. With any backdrop, every colour except white is shown as kAnswerColorOnBand. For example,
// grey 192 becomes that colour, while a lit white answer stays white.
void TMainForm::SetAnswerColor(TShadowLabel* button, const QColor& color)
{
    button->setProperty(kGivenColor, color);
    const bool band = Player.Reading.Backdrop != TBackdrop::None;
    button->SetFontColor(band && color != QColor(Qt::white) ? QColor::fromRgb(kAnswerColorOnBand) : color);
}

void TMainForm::ShowTextLook()
{
    const TReadingState& r = Player.Reading;
    TextBackdrop->SetLevel(r.Backdrop);
    for (TShadowLabel* l : ShadowLabels) l->SetOutline(r.Outline);
    for (TShadowLabel* l : {HitoNamaeLabel, Abtn, Bbtn, Cbtn, WaitMark}) l->SetOutline(r.Outline);
    // The given colour is applied again, so a backdrop change also switches the answers between
    // their own colour and the colour used on the band.
    for (TShadowLabel* b : {Abtn, Bbtn, Cbtn}) SetAnswerColor(b, b->property(kGivenColor).value<QColor>());
    TextBackdrop->Refresh();
}

// An action made by QMenu::addAction is a child of its menu. The walk therefore goes action,
// submenu, then PopupMenu, where it stops. It also stops at the first parent that is not a QMenu,
// such as CopyItem's parent, the window. The item is usable only if every submenu in between has
// an enabled menuAction.
bool TMainForm::ItemUsable(QAction* item) const
{
    if (!item || !item->isEnabled()) return false;
    // Walk up through the submenus that hold the item.
    for (QObject* o = item->parent(); o; o = o->parent()) {
        auto* menu = qobject_cast<QMenu*>(o);
        if (!menu || menu == PopupMenu) break;
        if (!menu->menuAction()->isEnabled()) return false;
    }
    return true;
}

void TMainForm::MbtnMouseMove()
{
    // All three answers drop to grey 192, and answerHighlight_ 0 means none is lit.
    for (TShadowLabel* b : {Abtn, Bbtn, Cbtn}) SetAnswerColor(b, QColor(192, 192, 192));
    answerHighlight_ = 0;
}

void TMainForm::AbtnMouseMove()
{
    SetAnswerColor(Abtn, Qt::white);
    answerHighlight_ = 1;
}
void TMainForm::BbtnMouseMove()
{
    SetAnswerColor(Bbtn, Qt::white);
    answerHighlight_ = 2;
}
void TMainForm::CbtnMouseMove()
{
    SetAnswerColor(Cbtn, Qt::white);
    answerHighlight_ = 3;
}

// Lists the slot numbers 1–3 of the answer buttons that are not hidden, in order, for example {1,
// 3} when B is hidden.
std::vector<int> TMainForm::AnswersShown() const
{
    std::vector<int> shown;
    const TShadowLabel* const buttons[] = {Abtn, Bbtn, Cbtn};
    for (int slot = 1; slot <= 3; ++slot)
        if (!buttons[slot - 1]->isHidden()) shown.push_back(slot);
    return shown;
}

void TMainForm::HighlightAnswer(int slot)
{
    // As the pointer lights an answer: that one alone.
    MbtnMouseMove();
    if (slot == 1) AbtnMouseMove();
    else if (slot == 2) BbtnMouseMove();
    else if (slot == 3) CbtnMouseMove();
    // When Scaled, StageView is updated as well, so the new colours get repainted.
    if (Scaled()) StageView->update();
}

// Moves the highlight step places around the shown answers, wrapping at both ends. For example,
// with shown {1,3}, answer 3 lit and step +1, the index is (1+1+2)%2 = 0, which lights 1. With
// answer 1 lit and step -1, (0-1+2)%2 = 1 lights 3. Adding the size keeps the remainder
// non-negative for steps down to -size. With no shown answer lit, a positive step starts at the
// first answer; zero or a negative step starts at the last. It returns false only when no answer
// is shown.
bool TMainForm::MoveAnswerHighlight(int step)
{
    const std::vector<int> shown = AnswersShown();
    if (shown.empty()) return false;
    const auto at = std::find(shown.begin(), shown.end(), answerHighlight_);
    int next = 0;
    if (at == shown.end()) next = step > 0 ? 0 : static_cast<int>(shown.size()) - 1;
    else next = static_cast<int>((at - shown.begin() + step + static_cast<int>(shown.size())) % static_cast<int>(shown.size()));
    HighlightAnswer(shown[static_cast<size_t>(next)]);
    return true;
}

int TMainForm::HighlightedAnswer() const
{
    const std::vector<int> shown = AnswersShown();
    // A slot that is lit but now hidden counts as none, so the result is 0.
    return std::find(shown.begin(), shown.end(), answerHighlight_) != shown.end() ? answerHighlight_ : 0;
}

void TMainForm::FollowPointer()
{
    // Until the pointer first comes over the stage the answers keep their
    // first colour; after that they light as the pointer now lies over
    // them, for a resize moves them under it.
    const QColor first(128, 128, 128);
    const auto given = [](const TShadowLabel* b) { return b->property(kGivenColor).value<QColor>(); };
    // All three still holding grey 128 means the pointer has never lit one, so nothing changes.
    if (given(Abtn) == first && given(Bbtn) == first && given(Cbtn) == first) return;
    const QPoint inWindow = mapFromGlobal(QCursor::pos());
    if (!rect().contains(inWindow)) return;
    // The pointer is mapped into stage coordinates, the same frame as the buttons' geometry. When
    // Scaled this goes through StageView's ToStage, otherwise through MainPanel's own coordinates.
    const QPointF onStage = Scaled() ? StageView->ToStage(StageView->mapFrom(this, QPointF(inWindow)))
                                     : QPointF(MainPanel->mapFrom(this, inWindow));
    int over = 0;
    const TShadowLabel* const buttons[] = {Abtn, Bbtn, Cbtn};
    for (int slot = 1; slot <= 3; ++slot) {
        const TShadowLabel* b = buttons[slot - 1];
        // Hidden or disabled buttons are never lit. Where buttons overlap, the later slot wins.
        // When the pointer is over none, over stays 0 and HighlightAnswer greys all three.
        if (!b->isHidden() && b->isEnabled() && QRectF(b->geometry()).contains(onStage)) over = slot;
    }
    HighlightAnswer(over);
}

void TMainForm::AboutVerClick()
{
    ShowAbout();
}

void TMainForm::ExitClick()
{
    RequestClose();
}
