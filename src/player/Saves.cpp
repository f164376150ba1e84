// The save screen's places and the quick save. The save file's three
// bookmarks are saved and loaded as their menu items do; the further slots
// and the quick save are kept in the reading state folder, each with its
// note and a thumbnail of the stage, never in the save file.
#include "base/Sjis.h"
#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

const char* const kBookmarkCaptions[] = {"しおり「い」", "しおり「ろ」", "しおり「は」"};

// Tile index to slot: the quick save after the bookmarks, then the slots.
int SlotOfTile(int index)
{
    return index == 3 ? TReadingStore::kQuickSlot : index - 3;
}

// The stage's picture as the reader sees it: the screen picture is larger
// (its work area), and the stage shows its top left 640 x 480.
QImage StagePicture(const TScreen& screen)
{
    return screen.Gamen.copy(0, 0, 640, 480);
}

} // namespace

void TPlayer::Tell(const std::string& utf8Text)
{
    if (!Reading.NoticeInsteadOfBox) {
        ShowMessage(utf8Text);
        return;
    }
    Reading.Notice = utf8Text;
    stage_.Changed();
}

std::string TPlayer::SlotCaption(int slot)
{
    return slot == TReadingStore::kQuickSlot ? std::string("クイックセーブ") : "スロット" + std::to_string(slot);
}

std::vector<TPlayer::TSaveTile> TPlayer::SaveTiles() const
{
    std::vector<TSaveTile> tiles(kSaveTiles);
    for (int n = 1; n <= 3; ++n) {
        TSaveTile& t = tiles[static_cast<size_t>(n - 1)];
        t.Caption = kBookmarkCaptions[n - 1];
        t.Note = Reading.BookmarkNotes[static_cast<size_t>(n - 1)];
        t.Used = !t.Note.empty();
        t.Thumbnail = Store.ReadThumbnail("mark" + std::to_string(n));
    }
    for (int index = 3; index < kSaveTiles; ++index) {
        const int slot = SlotOfTile(index);
        TSaveTile& t = tiles[static_cast<size_t>(index)];
        t.Caption = SlotCaption(slot);
        const TStringList lines = Store.ReadSlot(slot);
        t.Used = lines.Count() > TReadingStore::kSlotNoteLine;
        if (t.Used) {
            t.Note = lines.Get(TReadingStore::kSlotNoteLine);
            t.Thumbnail = Store.ReadThumbnail(TReadingStore::SlotName(slot));
        }
        t.Deletable = t.Used;
    }
    return tiles;
}

void TPlayer::SaveTile(int index)
{
    if (index >= 0 && index < 3) {
        if (View().SaveEnabled) SaveBookmark(index + 1);
    } else if (index >= 3 && index < kSaveTiles) {
        SaveToSlot(SlotOfTile(index));
    }
}

bool TPlayer::LoadTile(int index)
{
    if (index >= 0 && index < 3) {
        if (!View().LoadEnabled) return false;
        LoadBookmark(index + 1);
        return true;
    }
    return index >= 3 && index < kSaveTiles && LoadFromSlot(SlotOfTile(index));
}

void TPlayer::DeleteTile(int index)
{
    if (index < 3 || index >= kSaveTiles) return;
    const int slot = SlotOfTile(index);
    if (Store.ReadSlot(slot).Count() == 0) return;
    if (!stage_.AskYesNo(SlotCaption(slot) + "を消しますか？")) return;
    Store.DeleteSlot(slot);
    stage_.Changed();
}

bool TPlayer::SaveToSlot(int slot)
{
    if (slot < 0 || slot > TReadingStore::kSlots || !View().SaveEnabled) return false;
    if (!Store.Kept()) {
        ShowMessage("セーブを置くフォルダがないため、" + SlotCaption(slot) + "には保存できません。");
        return false;
    }
    Store.WriteSlot(slot, Position(), PlaceNote());
    // The picture is the reader's help to find the place: a failure to keep
    // it is no failure of the save.
    Guarded([&] { Store.WriteThumbnail(TReadingStore::SlotName(slot), StagePicture(Screen)); });
    Tell(SlotCaption(slot) + "に保存しました。");
    stage_.Changed();
    return true;
}

bool TPlayer::LoadFromSlot(int slot)
{
    if (slot < 0 || slot > TReadingStore::kSlots || !View().LoadEnabled) return false;
    const TStringList lines = Store.ReadSlot(slot);
    if (lines.Count() <= TReadingStore::kSlotNoteLine + 1) {
        Tell(SlotCaption(slot) + "はまだ空です。");
        return false;
    }
    if (!RecordInScript(lines, TReadingStore::kSlotRecordHeader)) {
        ShowMessage(SlotCaption(slot) + "の場所はこのシナリオの外にあります。シナリオが書き換えられたのかもしれません。");
        return false;
    }
    CloseHistory();
    ShowHiddenText();
    StopSelfAdvance();
    ApplyBookmarkRecord(lines, TReadingStore::kSlotRecordHeader);
    RecordHistory(true);
    Tell(SlotCaption(slot) + "の場所に戻りました。");
    return true;
}
