// The pop-up menu: its items, captions and shortcuts, which items are
// enabled when, and the rule that a shortcut needs its item and every
// submenu above it enabled.
#include <gtest/gtest.h>

#include <QMenu>
#include <map>

#include "shell/ShellTestSupport.h"

namespace {

// One row per menu item, giving what the window must show for it: the caption, the shortcut, and
// whether the item starts enabled.
struct ItemRow {
    // Pointer to the TMainForm field that holds the item; the tests read it with f.*row.item, so
    // every row names a field and never an action directly.
    QAction* TMainForm::*item;
    // The field whose action owns the submenu this item sits in; rows that set it are grouped
    // under that action instead of going into the top-level list.
    QAction* TMainForm::*submenu;  // null for the top level
    const char* caption;
    QKeySequence shortcut;
    bool enabledAtStart;
};

// Row order matters: within the top level and within each submenu, it is the order the menus must
// list their items. Save and Load start disabled while their bookmark entries start enabled, so
// the bookmark shortcuts depend on the submenu gate.
const ItemRow kItems[] = {
    {&TMainForm::Rireki, nullptr, "▼", {}, true},
    {&TMainForm::SLoad, nullptr, "Scenario&File読み込み", QKeySequence(Qt::CTRL | Qt::Key_F), true},
    {&TMainForm::Save, nullptr, "セーブ", {}, false},
    {&TMainForm::Save1, &TMainForm::Save, "しおり　「い」", {}, true},
    {&TMainForm::Save2, &TMainForm::Save, "しおり　「ろ」", {}, true},
    {&TMainForm::Save3, &TMainForm::Save, "しおり　「は」", QKeySequence(Qt::CTRL | Qt::Key_S), true},
    {&TMainForm::Load, nullptr, "ロード", {}, false},
    {&TMainForm::Load1, &TMainForm::Load, "しおり　「い」", {}, true},
    {&TMainForm::Load2, &TMainForm::Load, "しおり　「ろ」", {}, true},
    {&TMainForm::Load3, &TMainForm::Load, "しおり　「は」", QKeySequence(Qt::CTRL | Qt::Key_L), true},
    {&TMainForm::MaeDoc, nullptr, "前文章を読み返す", QKeySequence(Qt::CTRL | Qt::Key_R), false},
    {&TMainForm::Kaizoudo, nullptr, "画面変更", {}, true},
    {&TMainForm::KaizoudoHyoujun, &TMainForm::Kaizoudo, "標準", QKeySequence(Qt::Key_F1), true},
    {&TMainForm::Kaizoudo800, &TMainForm::Kaizoudo, "フルスクリーン　800*600", QKeySequence(Qt::Key_F2), true},
    {&TMainForm::Kaizoudo640, &TMainForm::Kaizoudo, "フルスクリーン　640*480", QKeySequence(Qt::Key_F3), true},
    {&TMainForm::KaizoudoFit, &TMainForm::Kaizoudo, "フルスクリーン　画面に合わせる", QKeySequence(Qt::Key_F11), true},
    {&TMainForm::AboutVer, nullptr, "バージョン情報", QKeySequence(Qt::CTRL | Qt::Key_V), true},
    {&TMainForm::Exit, nullptr, "終了", QKeySequence(Qt::Key_Delete), true},
    // The reading comforts, after the items of old.
    {&TMainForm::Continue, nullptr, "続きから", {}, false},
    {&TMainForm::SkipItem, nullptr, "既読スキップ（Tab、Ctrl押しっぱなし）", {}, false},
    {&TMainForm::AutoItem, nullptr, "オートモード（O）", {}, false},
    {&TMainForm::HideItem, nullptr, "文字を隠す（H、中ボタン）", {}, false},
    {&TMainForm::HistoryItem, nullptr, "履歴（ホイール、PageUp）", {}, false},
    {&TMainForm::ReloadItem, nullptr, "シナリオを読み直す", QKeySequence(Qt::Key_F5), false},
    {&TMainForm::CopyItem, nullptr, "文章をコピー", QKeySequence(Qt::CTRL | Qt::Key_C), true},
    // Going back and the saves, after them; 設定 stays the last item.
    {&TMainForm::ReadOnItem, nullptr, "ここから読み直す（履歴でG）", {}, false},
    {&TMainForm::SaveScreenItem, nullptr, "セーブ画面", QKeySequence(Qt::Key_F6), false},
    {&TMainForm::LoadScreenItem, nullptr, "ロード画面", QKeySequence(Qt::Key_F7), false},
    {&TMainForm::QuickSaveItem, nullptr, "クイックセーブ", QKeySequence(Qt::Key_F8), false},
    {&TMainForm::QuickLoadItem, nullptr, "クイックロード", QKeySequence(Qt::Key_F9), false},
    {&TMainForm::Settings, nullptr, "設定", {}, true},
};

// Checks each row's caption, shortcut and start state, then compares the real popup and submenu
// contents against the table order.
TEST(PopupMenu, ItemsCaptionsShortcutsAndStartState)
{
    TestWindow w;
    TMainForm& f = w.Create();
    std::vector<QAction*> top;
    std::map<QAction*, std::vector<QAction*>> sub;
    // Each item is pushed in table order, either into the top list or under its submenu action, so
    // the vectors built here are the expected menu layouts.
    for (const ItemRow& row : kItems) {
        QAction* a = f.*row.item;
        ASSERT_NE(a, nullptr);
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(a->text().toStdString(), row.caption);
        EXPECT_EQ(a->shortcut(), row.shortcut);
        EXPECT_EQ(a->isEnabled(), row.enabledAtStart);
        if (row.submenu) sub[f.*row.submenu].push_back(a);
        else top.push_back(a);
        // Only items that have a shortcut are checked for window ownership; items without one may
        // live only in the menu.
        if (!row.shortcut.isEmpty()) {
            // Shortcuts work while the menu is closed: the window holds them.
            EXPECT_TRUE(f.actions().contains(a));
            EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
        }
    }
    // Menu order as in the table; the recent entries sit in their submenu.
    const QList<QAction*> popup = f.PopupMenu->actions();
    // The popup must hold exactly the top-level rows, in table order, with nothing extra between
    // them.
    EXPECT_EQ(std::vector<QAction*>(popup.begin(), popup.end()), top);
    for (auto& [menuAction, items] : sub) {
        ASSERT_NE(menuAction->menu(), nullptr);
        const QList<QAction*> in = menuAction->menu()->actions();
        EXPECT_EQ(std::vector<QAction*>(in.begin(), in.end()), items);
    }
    // The recent-files submenu has no rows in the table; its three entries are checked here by
    // field.
    const QList<QAction*> recent = f.Rireki->menu()->actions();
    EXPECT_EQ(std::vector<QAction*>(recent.begin(), recent.end()),
              (std::vector<QAction*>{f.Rireki1, f.Rireki2, f.Rireki3}));
}

// ItemUsable must be true only when the item and its submenu are both enabled.
TEST(PopupMenu, ShortcutNeedsItsItemAndEverySubmenuAboveEnabled)
{
    TestWindow w;
    TMainForm& f = w.Create();
    struct Case {
        bool submenuOn, itemOn, usable;
    };
    // The four on/off combinations of submenu and item; only the third, with both on, is usable.
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.submenuOn) + std::to_string(c.itemOn));
        f.Save->setEnabled(c.submenuOn);
        f.Save3->setEnabled(c.itemOn);
        f.Load->setEnabled(c.submenuOn);
        f.Load3->setEnabled(c.itemOn);
        EXPECT_EQ(f.ItemUsable(f.Save3), c.usable);
        EXPECT_EQ(f.ItemUsable(f.Load3), c.usable);
    }
    f.MaeDoc->setEnabled(false);
    EXPECT_FALSE(f.ItemUsable(f.MaeDoc));
    f.MaeDoc->setEnabled(true);
    EXPECT_TRUE(f.ItemUsable(f.MaeDoc));
    // Kaizoudo and Kaizoudo800 both start enabled, so this holds with no setup.
    EXPECT_TRUE(f.ItemUsable(f.Kaizoudo800));
}

// Triggering an action here stands for pressing its key, since the toolkit fires the same trigger.
TEST(PopupMenu, ShortcutsRunTheirCommands)
{
    // What a shortcut does is the item's trigger: the toolkit fires it for the key.
    TestWindow w;
    // The only display mode offered is 800 by 600, with third value 8; that value is what Applied
    // records when this mode is chosen.
    w.Display.Modes = {{800, 600, 8}};
    TMainForm& f = w.Create();
    f.AboutVer->trigger();
    EXPECT_EQ(w.Dialogs.AboutShown, 1);
    // A disabled submenu stops the shortcut of an enabled item in it.
    f.Kaizoudo->setEnabled(false);
    f.Kaizoudo800->trigger();
    // With Kaizoudo disabled, the trigger of the enabled Kaizoudo800 must apply nothing.
    EXPECT_TRUE(w.Display.Applied.empty());
    f.Kaizoudo->setEnabled(true);
    f.Kaizoudo800->trigger();
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{8}));
    f.Exit->trigger();
    EXPECT_EQ(CountOf(w.Dialogs.Messages, kCloseQuestion), 1);
}

// Eleven text lines before the wait give more than one page; after the first click there is no
// previous page yet.
TEST(PopupMenu, ReReadShortcutDoesNothingWhileDisabled)
{
    TestWindow w;
    w.UseLines({"T", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", ".w"});
    TMainForm& f = *w.Form;
    f.MbtnClick();
    ASSERT_FALSE(f.MaeDoc->isEnabled());
    // A trigger on the disabled item must not show the previous page.
    f.MaeDoc->trigger();
    EXPECT_FALSE(f.Player.PrevShown);
    f.MbtnClick();  // the page turns: the previous page can be shown
    ASSERT_TRUE(f.MaeDoc->isEnabled());
    f.MaeDoc->trigger();
    EXPECT_TRUE(f.Player.PrevShown);
}

// ---- Enabling of Save, Load and MaeDoc through a reading --------------------

struct Enabled {
    // The three items whose enabling changes while reading; the defaulted == lets EXPECT_EQ
    // compare whole snapshots.
    bool save, load, maeDoc;
    bool operator==(const Enabled&) const = default;
};

// Lets gtest print a failing snapshot with each item's state named.
std::ostream& operator<<(std::ostream& os, const Enabled& e)
{
    return os << "Save " << e.save << ", Load " << e.load << ", MaeDoc " << e.maeDoc;
}

// Takes one snapshot of the three items' enabled flags from the live actions.
Enabled EnabledOf(const TMainForm& f)
{
    return {f.Save->isEnabled(), f.Load->isEnabled(), f.MaeDoc->isEnabled()};
}

// A title, twelve numbered lines and a wait, then one more line and a wait; in the test below, the
// second click is the one that turns the page.
std::vector<std::string> TwoPages()
{
    std::vector<std::string> lines = {"Title"};
    for (int i = 1; i <= 12; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back(".w");
    lines.push_back("last");
    lines.push_back(".w");
    return lines;
}

// Follows the three flags through the start, a first page, a page turn, the re-read view, the
// return from it and a reset.
TEST(MenuEnabling, AcrossAReadingAndTheReRead)
{
    TestWindow w;
    TMainForm& f = w.Create();
    EXPECT_EQ(EnabledOf(f), (Enabled{false, false, false})) << "at start";

    // A scenario in the state an open leaves: Save and Load on.
    w.UseLines(TwoPages());
    // Setting BookmarksOn stands in for the state OpenScenario leaves.
    f.Player.BookmarksOn = true;
    f.MbtnClick();
    EXPECT_EQ(EnabledOf(f), (Enabled{true, true, false})) << "first page";
    f.MbtnClick();
    EXPECT_EQ(EnabledOf(f), (Enabled{true, true, true})) << "after a page turn";

    f.MaeDocClick();
    // While the previous page is shown, all three items are off, including Save and Load.
    EXPECT_EQ(EnabledOf(f), (Enabled{false, false, false})) << "previous page shown";

    f.MbtnClick();
    EXPECT_EQ(EnabledOf(f), (Enabled{true, true, true})) << "current page restored";
    EXPECT_FALSE(f.Player.PrevShown);

    // A reset keeps the bookmarks on but drops the previous page, so only MaeDoc goes off.
    f.Player.ResetPlayer();
    EXPECT_EQ(EnabledOf(f), (Enabled{true, true, false})) << "after a reset";
}

// Opening a real file turns Save and Load on; opening a path that was never written turns them off
// again and stops reading.
TEST(MenuEnabling, OpeningAScenario)
{
    TestWindow w;
    const std::string path = w.WriteFile("story.snr", "Story\r\nfirst line\r\n.w\r\nsecond\r\n.w\r\n");
    w.Create();
    w.Form->Player.ScenarioPath = path;
    w.Form->Player.OpenScenario();
    ASSERT_GT(w.Form->Player.Script->Lines.Count(), 3) << "the scenario was loaded";
    EXPECT_EQ(EnabledOf(*w.Form), (Enabled{true, true, false}));

    // A missing file: no bookmarks.
    w.Form->Player.ScenarioPath = w.Folder + "missing.snr";
    w.Form->Player.OpenScenario();
    EXPECT_EQ(EnabledOf(*w.Form), (Enabled{false, false, false}));
    EXPECT_FALSE(w.Form->Player.CanAdvance);
}

// Loading a bookmark turns MaeDoc off even after a page turn, because the loaded position has no
// previous page.
TEST(MenuEnabling, LoadingABookmark)
{
    TestWindow w;
    std::string text = "Story\r\n";
    for (int i = 1; i <= 25; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += ".w\r\n";
    const std::string path = w.WriteFile("story.snr", text);
    w.Create();
    w.Form->Player.ScenarioPath = path;
    w.Form->Player.OpenScenario();
    ASSERT_GT(w.Form->Player.Script->Lines.Count(), 3) << "the scenario was loaded";
    // Bookmark 3 can be loaded only once the open has created the save file, so this is checked
    // before the load.
    ASSERT_GT(w.Form->Player.SaveFile.Lines.Count(), 0) << "its save file was made";
    w.Form->MbtnClick();  // a page turn: the re-read command is on
    ASSERT_TRUE(w.Form->MaeDoc->isEnabled());
    w.Form->Load3Click();
    EXPECT_EQ(EnabledOf(*w.Form), (Enabled{true, true, false}));
}

} // namespace
