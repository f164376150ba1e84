// Going back: the reader reads on from a page of the history as a bookmark
// load would put it back, answers a choice anew, and the kept places stay
// bounded however long the story.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "base/LineList.h"
#include "common/Doubles.h"

namespace {

void Click(TPlayer& f)
{
    f.UnlockInput();
    f.Advance();
}

void Key(TPlayer& f, char ch)
{
    f.UnlockInput();
    f.PressKey(ch);
}

// A choice between two ways; the left one sets a story flag and a global
// flag and changes the music. The page of the choice grows after a ".w";
// the answer's text starts a page of its own.
const char* const kTwoWays =
    "title\r\n"
    ".f f02 on\r\n"
    "one\r\n.r\r\n"
    "two\r\n.w\r\n"
    "three\r\n"
    ".? Left,Right\r\n.. left\r\n.. right\r\n.. nothing\r\n"
    "**left\r\n.f f01 on\r\n.f g01 on\r\n.m left.wav\r\nleft one\r\n.r\r\nleft two\r\n.r\r\n.e\r\n"
    "**right\r\nright one\r\n.r\r\nright two\r\n.r\r\n.e\r\n";

struct Reading {
    TestPlayer T;
    // Readings that share a state folder and a story folder are one
    // reader's sessions.
    explicit Reading(const std::string& text, const std::string& state = std::string(),
                     const std::string& storyFolder = std::string())
    {
        T.Create();
        if (!state.empty()) T.Player->Store.Folder = state;
        const std::string path = (storyFolder.empty() ? T.Folder + "story/" : storyFolder) + "s.snr";
        WriteTestFile(path, text);
        T.Player->ScenarioPath = path;
        T.Player->OpenScenario();
    }
    TPlayer& P() { return *T.Player; }
    std::string Line(size_t i) const { return T.Player->View().Lines[i].Caption; }
};

} // namespace

TEST(GoingBack, BackThroughTheHistoryToAChoiceTheOtherAnswerGoesTheOtherWay)
{
    Reading r(kTwoWays);
    TPlayer& f = r.P();
    Click(f);  // "two"
    Click(f);  // "three" and the choice
    ASSERT_FALSE(f.CanAdvance);
    const TStoryPosition atChoice = f.Position();
    Key(f, '1');  // Left: "left one"
    Click(f);     // "left two"
    ASSERT_EQ(r.Line(0), "left two");
    ASSERT_EQ(f.StoryFlags[1], 1);
    ASSERT_EQ(f.GlobalFlags[1], 1);
    ASSERT_EQ(f.BGMPlayer().FileName(), f.ScenarioFolder + "left.wav");

    f.HistoryBack();  // "left one"
    f.HistoryBack();  // the page of the choice
    ASSERT_TRUE(f.HistoryOpen());
    EXPECT_EQ(r.Line(0), "two");
    EXPECT_EQ(r.Line(1), "three");
    // The choice is the stop read on from unless the reader picks another,
    // and its mark stands at the line the choice followed.
    EXPECT_EQ(f.HistoryStopLine(), 1);
    Key(f, 'g');
    EXPECT_FALSE(f.HistoryOpen());
    EXPECT_EQ(f.Position(), atChoice);  // flags, page, pictures, music, the choice
    EXPECT_TRUE(f.View().Answers[0].Visible);
    EXPECT_EQ(f.GlobalFlags[1], 1);  // the save file's, not rolled back
    EXPECT_EQ(f.Reading.History.size(), 2u);  // "left two" has left it
    EXPECT_TRUE(f.Reading.History.back().Answer.empty());

    Key(f, '2');  // Right, this time
    EXPECT_EQ(r.Line(0), "right one");
    EXPECT_EQ(f.StoryFlags[1], 0);
    Click(f);
    EXPECT_EQ(r.Line(0), "right two");
    // The history holds the way taken now, with the new answer.
    f.HistoryBack();
    EXPECT_EQ(r.Line(0), "right one");
    EXPECT_EQ(f.Reading.History[1].Answer, "Right");
    EXPECT_EQ(f.Reading.History.size(), 4u);
}

TEST(GoingBack, EachStopOfAPageCanBeReadOnFromAndTheOthersWait)
{
    struct Case {
        const char* name;
        int step;            // Up (-1) or Down (+1) from the choice, or 0
        int line;            // where the mark stands
        const char* last;    // the page's last line after reading on
        bool answersOffered;
    };
    const Case cases[] = {
        {"the choice (the default)", 0, 1, "three", true},
        {"the stop before it, at the .w", -1, 0, "two", false},
        {"Down stays at the last stop", +1, 1, "three", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r(kTwoWays);
        TPlayer& f = r.P();
        for (int i = 0; i < 2; ++i) Click(f);
        Key(f, '1');
        Click(f);
        f.HistoryBack();
        f.HistoryBack();
        f.SelectHistoryStop(c.step);
        EXPECT_EQ(f.HistoryStopLine(), c.line);
        ASSERT_TRUE(f.ReadOnFromHistory());
        int last = 9;
        while (last > 0 && r.Line(static_cast<size_t>(last)).empty()) --last;
        EXPECT_EQ(r.Line(static_cast<size_t>(last)), c.last);
        EXPECT_EQ(f.View().Answers[0].Visible, c.answersOffered);
        EXPECT_EQ(f.CanAdvance, !c.answersOffered);
    }
    // Up and Down stay within the page's stops.
    Reading r(kTwoWays);
    TPlayer& f = r.P();
    for (int i = 0; i < 2; ++i) Click(f);
    Key(f, '1');
    Click(f);
    f.HistoryBack();
    f.HistoryBack();
    for (int i = 0; i < 5; ++i) f.SelectHistoryStop(-1);
    EXPECT_EQ(f.HistoryStopLine(), 0);
    for (int i = 0; i < 5; ++i) f.SelectHistoryStop(+1);
    EXPECT_EQ(f.HistoryStopLine(), 1);
}

TEST(GoingBack, OnlyFromAnOpenHistoryAndOnlyWhereAPlaceIsKept)
{
    Reading r(kTwoWays);
    TPlayer& f = r.P();
    Click(f);
    const TStoryPosition here = f.Position();
    Key(f, 'g');  // no history open: nothing
    EXPECT_FALSE(f.ReadOnFromHistory());
    EXPECT_EQ(f.Position(), here);
    f.HistoryBack();
    // A page whose places went with the oldest ones.
    f.Reading.StopsKept -= f.Reading.History[0].Stops.size();
    f.Reading.History[0].Stops.clear();
    f.ShowHistoryPage(0);
    EXPECT_EQ(f.HistoryStopLine(), -1);
    EXPECT_FALSE(f.ReadOnFromHistory());
    EXPECT_TRUE(f.HistoryOpen());
    // A place outside the script (a story shortened since) is refused.
    f.Reading.History[0].Stops.push_back(here);
    f.Reading.History[0].Stops.back().LineCursor = 99999;
    f.ShowHistoryPage(0);
    EXPECT_FALSE(f.ReadOnFromHistory());
    EXPECT_TRUE(f.HistoryOpen());
}

TEST(GoingBack, TheKeptPlacesStayBoundedOnALongStory)
{
    std::string text = "title\r\n";
    for (int n = 1; n <= 2000; ++n) text += "P" + std::to_string(n) + "\r\n.w\r\nQ" + std::to_string(n) + "\r\n.r\r\n";
    Reading r(text + ".e\r\n");
    TPlayer& f = r.P();
    for (int i = 0; i < 3000; ++i) Click(f);
    size_t stops = 0;
    for (const THistoryPage& p : f.Reading.History) stops += p.Stops.size();
    EXPECT_EQ(stops, TReadingState::kMostStops);
    EXPECT_EQ(f.Reading.StopsKept, stops);
    EXPECT_EQ(f.Reading.History.size(), TReadingState::kMostHistoryPages);
    // The newest pages keep theirs (two stops a page; the last is read to
    // its first), the oldest none.
    EXPECT_EQ(f.Reading.History[f.Reading.History.size() - 2].Stops.size(), 2u);
    EXPECT_TRUE(f.Reading.History.front().Stops.empty());
}

TEST(GoingBack, TheHistoryAndItsPlacesComeBackWithContinue)
{
    const std::string state = MakeTestFolder();
    const std::string story = MakeTestFolder();
    TStoryPosition atChoice;
    {
        Reading first(kTwoWays, state, story);
        TPlayer& f = first.P();
        Click(f);
        Click(f);
        atChoice = f.Position();
        Key(f, '1');
        Click(f);
        f.KeepPlace();  // the close
    }
    Reading second(kTwoWays, state, story);
    TPlayer& f = second.P();
    f.ContinueReading();
    EXPECT_EQ(second.Line(0), "left two");
    f.HistoryBack();
    f.HistoryBack();
    ASSERT_TRUE(f.ReadOnFromHistory());
    EXPECT_EQ(f.Position(), atChoice);
    Key(f, '2');
    EXPECT_EQ(second.Line(0), "right one");
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(GoingBack, AKeptHistoryThatDoesNotReadWholeIsTakenAsFarAsItReads)
{
    const std::string state = MakeTestFolder();
    const std::string story = MakeTestFolder();
    std::string kept;
    {
        Reading first(kTwoWays, state, story);
        TPlayer& f = first.P();
        Click(f);
        Click(f);
        Key(f, '1');
        f.KeepPlace();
        std::ifstream in(state + f.Store.Key + ".history", std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(kept.empty());
    const size_t secondPage = kept.find("\r\npage\r\n", 10);
    ASSERT_NE(secondPage, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        size_t pages;  // the history after 続きから, the continue place's page counted
    };
    const Case cases[] = {
        {"whole", kept, 3},
        {"cut in its second page", kept.substr(0, secondPage + 60), 2},
        {"a count that is no number", kept.substr(0, secondPage) + "\r\npage\r\n" + std::string(12, 'x'), 2},
        {"no history file at all", "not a history\r\n", 1},
        {"binary", std::string("\0\x01\xff page", 9), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r(kTwoWays, state, story);
        WriteTestFile(state + r.P().Store.Key + ".history", c.bytes);
        r.P().ContinueReading();
        EXPECT_EQ(r.P().Reading.History.size(), c.pages);
        EXPECT_EQ(r.Line(0), "left one");
        size_t stops = 0;
        for (const THistoryPage& p : r.P().Reading.History) stops += p.Stops.size();
        EXPECT_EQ(r.P().Reading.StopsKept, stops);
    }
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(SaveScreen, SlotsKeepThePlaceANoteAndAThumbnailAndLoadItBack)
{
    const std::string state = MakeTestFolder();
    Reading r(kTwoWays, state);
    TPlayer& f = r.P();
    r.T.Dialogs.Messages.clear();
    // Four places: bookmark い, slots 1 and 8, the quick save.
    struct Saved {
        int tile;
        TStoryPosition place;
    };
    std::vector<Saved> saved;
    for (int tile : {0, 4, 11, 3}) {
        Click(f);
        f.SaveTile(tile);
        saved.push_back({tile, f.Position()});
    }
    EXPECT_EQ(r.T.Dialogs.Messages,
              (std::vector<std::string>{"しおり「い」を、ここに挟みました。", "スロット1に保存しました。",
                                        "スロット8に保存しました。", "クイックセーブに保存しました。"}));
    const std::vector<TPlayer::TSaveTile> tiles = f.SaveTiles();
    ASSERT_EQ(tiles.size(), static_cast<size_t>(TPlayer::kSaveTiles));
    for (int i = 0; i < TPlayer::kSaveTiles; ++i) {
        SCOPED_TRACE(i);
        const bool used = i == 0 || i == 3 || i == 4 || i == 11;
        EXPECT_EQ(tiles[static_cast<size_t>(i)].Used, used);
        EXPECT_EQ(tiles[static_cast<size_t>(i)].Thumbnail.isNull(), !used);
        if (used) {
            EXPECT_EQ(tiles[static_cast<size_t>(i)].Thumbnail.size(), QSize(160, 120));
        }
        EXPECT_EQ(tiles[static_cast<size_t>(i)].Deletable, used && i >= 3);
    }
    EXPECT_NE(tiles[4].Note.find("three"), std::string::npos);  // the newest words of its page
    EXPECT_EQ(tiles[5].Caption, "スロット2");

    Key(f, '2');
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.tile);
        ASSERT_TRUE(f.LoadTile(s.tile));
        EXPECT_EQ(f.Position(), s.place);
    }
    // Deleting asks first; a bookmark of the save file is never deleted here.
    r.T.Dialogs.YesNoAnswers = {false, true};
    f.DeleteTile(4);
    EXPECT_TRUE(f.SaveTiles()[4].Used);
    f.DeleteTile(4);
    EXPECT_FALSE(f.SaveTiles()[4].Used);
    EXPECT_TRUE(f.SaveTiles()[4].Thumbnail.isNull());
    f.DeleteTile(0);
    EXPECT_TRUE(f.SaveTiles()[0].Used);
    r.T.Dialogs.Messages.clear();
    EXPECT_FALSE(f.LoadTile(4));
    EXPECT_EQ(r.T.Dialogs.Messages, std::vector<std::string>{"スロット1はまだ空です。"});
    std::filesystem::remove_all(state);
}

TEST(SaveScreen, ANoticeOnTheStageMayReplaceTheBoxes)
{
    const std::string state = MakeTestFolder();
    Reading r(kTwoWays, state);
    TPlayer& f = r.P();
    Click(f);
    f.Reading.NoticeInsteadOfBox = true;
    r.T.Dialogs.Messages.clear();
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* notice;
    };
    const Case cases[] = {
        {"bookmark save", [&] { f.SaveBookmark(2); }, "しおり「ろ」を、ここに挟みました。"},
        {"bookmark load", [&] { f.LoadBookmark(2); }, "しおり「ろ」の場所を見つけました。"},
        {"quick save", [&] { f.SaveToSlot(TReadingStore::kQuickSlot); }, "クイックセーブに保存しました。"},
        {"quick load", [&] { f.LoadFromSlot(TReadingStore::kQuickSlot); }, "クイックセーブの場所に戻りました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Reading.Notice.clear();
        c.act();
        EXPECT_EQ(f.Reading.Notice, c.notice);
    }
    EXPECT_TRUE(r.T.Dialogs.Messages.empty());
    std::filesystem::remove_all(state);
}

TEST(SaveScreen, ASlotFileThatIsNoSlotIsRefusedAndNothingIsLost)
{
    const std::string state = MakeTestFolder();
    Reading r(kTwoWays, state);
    TPlayer& f = r.P();
    Click(f);
    f.SaveToSlot(1);
    const std::string path = state + f.Store.Key + ".slot1";
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    Click(f);
    const TStoryPosition here = f.Position();
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string outside = [&] {
        TStringList lines;
        lines.SetText(good);
        lines.Put(2 + 26, "99999");  // the record's cursor
        return lines.GetText();
    }();
    const Case cases[] = {
        {"empty", "", "スロット1はまだ空です。"},
        {"another program's file", "notes\r\n\x01\x02\r\n", "スロット1はまだ空です。"},
        {"larger than any slot", "slot\r\n" + std::string(100000, 'x'), "スロット1はまだ空です。"},
        {"a place outside the story",  outside,
         "スロット1の場所はこのシナリオの外にあります。シナリオが書き換えられたのかもしれません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(path, c.bytes);
        r.T.Dialogs.Messages.clear();
        EXPECT_FALSE(f.LoadFromSlot(1));
        EXPECT_EQ(r.T.Dialogs.Messages, std::vector<std::string>{c.message});
        EXPECT_EQ(f.Position(), here);
    }
    // A thumbnail that is no picture, or too large a one, shows none.
    WriteTestFile(path, good);
    WriteTestFile(state + f.Store.Key + ".slot1.png", "no picture");
    EXPECT_TRUE(f.SaveTiles()[4].Used);
    EXPECT_TRUE(f.SaveTiles()[4].Thumbnail.isNull());
    QImage big(800, 600, QImage::Format_RGB32);
    big.fill(Qt::red);
    big.save(QString::fromStdString(state + f.Store.Key + ".slot1.png"), "PNG");
    EXPECT_TRUE(f.SaveTiles()[4].Thumbnail.isNull());

    // Without a state folder there is nowhere to keep a slot: the reader hears why.
    Reading plain(kTwoWays);
    Click(plain.P());
    plain.T.Dialogs.Messages.clear();
    EXPECT_FALSE(plain.P().SaveToSlot(1));
    EXPECT_EQ(plain.T.Dialogs.Messages.size(), 1u);
    std::filesystem::remove_all(state);
}
