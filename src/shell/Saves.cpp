// Going back and the saves in the window: the menu items (after the reading
// comforts and before 設定, so every other item keeps its place), the save screen over
// the stage, and the short notice that may replace the boxes of a save or a
// load.
#include <QMenu>

#include "base/Sjis.h"
#include "shell/EventLog.h"
#include "shell/MainForm.h"
#include "shell/SaveScreen.h"
#include "shell/StageView.h"

void TMainForm::CreateSaves()
{
    auto item = [this](QMenu* menu, const char* caption, const QKeySequence& key, QAction** slot,
                       std::function<void()> operation) {
        // Before 設定, which stays the last item of the menu.
        QAction* a = new QAction(QString::fromUtf8(caption), menu);
        // On the popup menu the item goes just before Settings; on any other menu a null "before"
        // appends it.
        menu->insertAction(menu == PopupMenu ? Settings : nullptr, a);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            // The action is also added to the window, so its window-wide shortcut works while the
            // menu is closed.
            addAction(a);
        }
        *slot = a;
        // Items start disabled; ShowSaves turns them on from the player's view.
        a->setEnabled(false);
        // Held during a run like every command, and run only while enabled.
        connect(a, &QAction::triggered, this, [this, slot, operation = std::move(operation)] {
            Dispatch(EventKind::Command, [this, slot, operation] {
                // Usability is checked again when the dispatched command runs, not only when the
                // action is triggered.
                if (ItemUsable(*slot)) Call(operation);
            });
        });
        return a;
    };
    item(PopupMenu, "ここから読み直す（履歴でG）", {}, &ReadOnItem, [this] { Player.ReadOnFromHistory(); });
    item(PopupMenu, "セーブ画面", QKeySequence(Qt::Key_F6), &SaveScreenItem, [this] { OpenSaveScreen(false); });
    item(PopupMenu, "ロード画面", QKeySequence(Qt::Key_F7), &LoadScreenItem, [this] { OpenSaveScreen(true); });
    item(PopupMenu, "クイックセーブ", QKeySequence(Qt::Key_F8), &QuickSaveItem,
         [this] { Player.SaveToSlot(TReadingStore::kQuickSlot); });
    item(PopupMenu, "クイックロード", QKeySequence(Qt::Key_F9), &QuickLoadItem,
         [this] { Player.LoadFromSlot(TReadingStore::kQuickSlot); });

    QMenu* settings = Settings->menu();
    settings->addSeparator();
    NoticeItem = settings->addAction(QStringLiteral("セーブとロードを画面の隅で知らせる"));
    NoticeItem->setCheckable(true);
    // The checkbox writes the preference at once and stores it through SavePreferences.
    connect(NoticeItem, &QAction::triggered, this, [this] {
        Player.Reading.NoticeInsteadOfBox = NoticeItem->isChecked();
        SavePreferences();
    });
    // The box starts checked as the stored preference says.
    NoticeItem->setChecked(Player.Reading.NoticeInsteadOfBox);

    // The notice: at the lower left of the stage, above the picture, for a
    // moment; it takes no click.
    NoticeLabel = new TShadowLabel(MainPanel);
    NoticeLabel->setGeometry(12, 446, 600, 26);
    NoticeLabel->setFont(GothicFont(18, true));
    NoticeLabel->SetFontColor(QColor(255, 232, 150));
    NoticeLabel->SetTransparent(true);
    NoticeLabel->Highlight()->SetVisible(false);
    NoticeLabel->Shadow()->SetColor(Qt::black);
    NoticeLabel->Shadow()->SetOffsetLeft(2);
    NoticeLabel->Shadow()->SetOffsetTop(2);
    NoticeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    NoticeLabel->setVisible(false);
    NoticeTimer = new QTimer(this);
    NoticeTimer->setSingleShot(true);
    NoticeTimer->setInterval(2500);
    // After 2.5 seconds the notice is cleared and the view synced; ShowSaves then hides the label
    // because the notice is empty.
    connect(NoticeTimer, &QTimer::timeout, this, [this] {
        Player.Reading.Notice.clear();
        SyncView();
    });

    SaveScreen = new TSaveScreen(this);
    SaveScreen->OnChoose = [this](TSaveScreen::TMode mode, int index) {
        Dispatch(EventKind::Command, [this, mode, index] {
            if (mode == TSaveScreen::TMode::Save) {
                Call([this, index] { Player.SaveTile(index); });
            } else if (Player.LoadTile(index)) {
                SaveScreen->Close();
                SyncView();
            }
        });
    };
    SaveScreen->OnDelete = [this](int index) {
        Dispatch(EventKind::Command, [this, index] { Call([this, index] { Player.DeleteTile(index); }); });
    };
    SaveScreen->OnClosed = [this] {
        LogEvent(QStringLiteral("saves closed"));
        // The focus goes back to the window so keys reach the story again.
        setFocus(Qt::OtherFocusReason);
        Dispatch(EventKind::Command, [this] { SyncView(); });
    };
}

QRect TMainForm::StageArea() const
{
    // While the scaled view shows, its stage rectangle is moved into window coordinates; otherwise
    // the panel's own rectangle is the stage.
    if (StageView && !StageView->isHidden()) return StageView->StageRect().translated(StageView->pos());
    return MainPanel->geometry();
}

void TMainForm::OpenSaveScreen(bool load)
{
    if (!Player.ScenarioOpen()) return;
    const auto mode = load ? TSaveScreen::TMode::Load : TSaveScreen::TMode::Save;
    // When the screen is already open, only the mode changes; the tiles are not read again.
    if (!SaveScreen->isHidden()) {
        SaveScreen->SetMode(mode);
        return;
    }
    // The bookmarks are refreshed before the tiles are built from them.
    Player.RefreshBookmarks();
    SaveScreen->Open(mode, StageArea(), Player.SaveTiles());
    LogEvent(QStringLiteral("saves open"));
}

void TMainForm::ShowSaves()
{
    if (!SaveScreen) return;
    const TView view = Player.View();
    const bool open = Player.ScenarioOpen();
    // Reading on from the history is offered only while a stop line is selected.
    ReadOnItem->setEnabled(Player.HistoryStopLine() >= 0);
    SaveScreenItem->setEnabled(open && view.SaveEnabled);
    LoadScreenItem->setEnabled(open && view.LoadEnabled);
    QuickSaveItem->setEnabled(open && view.SaveEnabled);
    QuickLoadItem->setEnabled(open && view.LoadEnabled);
    if (!SaveScreen->isHidden()) {
        // While the screen is open it follows any move of the stage and shows freshly read tiles
        // at every sync.
        if (SaveScreen->geometry() != StageArea()) SaveScreen->setGeometry(StageArea());
        SaveScreen->SetTiles(Player.SaveTiles());
    }
    // The notice stays its moment from when it was given.
    const std::string notice = Utf8ToSjis(Player.Reading.Notice);
    // The timer restarts only when the text changes, so repeated syncs don't lengthen a notice,
    // while a different notice gets its own 2.5 seconds.
    if (NoticeLabel->Caption() != notice) {
        NoticeLabel->SetCaption(notice);
        if (!notice.empty()) {
            NoticeTimer->start();
            LogEvent(QStringLiteral("notice on"));
        }
    }
    NoticeLabel->setVisible(!notice.empty());
}
