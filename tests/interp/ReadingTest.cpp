// The reading comforts on the player: the history, the hidden text, skipping
// read lines, the continue place and the bookmark notes, and the proof that
// none of them changes a byte of the save file, the recent list or the
// working copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LineList.h"
#include "common/Doubles.h"
#include "tools/Headless.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A story of pages broken by ".r": page n shows "Pn".
std::string Pages(int count)
{
    std::string text = "title\r\n";
    for (int n = 1; n <= count; ++n) text += "P" + std::to_string(n) + "\r\n.r\r\n";
    return text + ".e\r\n";
}

// A story with a pause, a fade, a choice and two ways after it.
const char* const kBranching =
    "title\r\n"
    "one\r\n.w\r\n"
    ".x fade\r\n.b nothing\r\n.t 500\r\n"
    "two\r\n.r\r\n"
    "three\r\n"
    ".? Left,Right\r\n.. left\r\n.. right\r\n.. nothing\r\n"
    "**left\r\nleft one\r\n.r\r\nleft two\r\n.r\r\n.j end\r\n"
    "**right\r\nright one\r\n.r\r\nright two\r\n.r\r\n"
    "**end\r\nlast\r\n.r\r\n.e\r\n";

// The reader clicks and answers once the input lock has lifted.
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

// A player with the story open. Sessions that are to share what they keep
// share the state folder and the story's folder, as one reader's runs do.
struct Reader {
    TestPlayer T;
    std::string Scenario;
    explicit Reader(const std::string& text, const std::string& state = std::string(),
                    const std::string& storyFolder = std::string())
    {
        T.Create();
        if (!state.empty()) T.Player->Store.Folder = state;
        Scenario = (storyFolder.empty() ? T.Folder + "story/" : storyFolder) + "s.snr";
        WriteTestFile(Scenario, text);
        T.Player->ScenarioPath = Scenario;
        T.Player->OpenScenario();
    }
    TPlayer& P() { return *T.Player; }
    void Click() { ::Click(*T.Player); }
    std::string First() const { return T.Player->View().Lines[0].Caption; }
};

} // namespace

TEST(History, WheelsBackFivePagesInOrderAndForwardToThePresent)
{
    Reader r(Pages(8));
    TPlayer& f = r.P();
    for (int i = 0; i < 6; ++i) Click(f);
    ASSERT_EQ(r.First(), "P7");
    const int cursor = f.LineCursor;
    for (int back = 6; back >= 2; --back) {
        f.HistoryBack();
        EXPECT_EQ(r.First(), "P" + std::to_string(back));
        EXPECT_NE(f.View().Lines[0].Color, qRgb(255, 255, 255));
    }
    EXPECT_FALSE(f.View().SaveEnabled);  // a bookmark would hold the history's page
    Click(f);                // a click closes it at the present page
    EXPECT_FALSE(f.HistoryOpen());
    EXPECT_EQ(r.First(), "P7");
    EXPECT_EQ(f.LineCursor, cursor);  // and does not advance
    EXPECT_EQ(f.View().Lines[0].Color, qRgb(255, 255, 255));
    EXPECT_TRUE(f.View().SaveEnabled);

    for (int i = 0; i < 3; ++i) f.HistoryBack();
    EXPECT_EQ(r.First(), "P4");
    for (const char* want : {"P5", "P6"}) {
        f.HistoryForward();
        EXPECT_EQ(r.First(), want);
    }
    f.HistoryForward();  // the present page closes the history
    EXPECT_FALSE(f.HistoryOpen());
    EXPECT_EQ(r.First(), "P7");
    for (int i = 0; i < 20; ++i) f.HistoryBack();  // stays at the first page
    EXPECT_EQ(r.First(), "P1");
    f.CloseHistory();
    Click(f);
    EXPECT_EQ(r.First(), "P8");
}

TEST(History, AnswersWaitWhileItIsOpenAndComeBackAfter)
{
    Reader r(kBranching);
    TPlayer& f = r.P();
    Click(f);
    Click(f);
    Click(f);
    ASSERT_TRUE(f.View().Answers[0].Visible);
    f.HistoryBack();
    EXPECT_FALSE(f.View().Answers[0].Visible);
    Key(f, '1');  // no answer while the history is open
    f.Answer(1);
    EXPECT_TRUE(f.HistoryOpen());
    EXPECT_FALSE(f.CanAdvance);
    f.PressKey(' ');
    EXPECT_FALSE(f.HistoryOpen());
    EXPECT_TRUE(f.View().Answers[0].Visible);
    EXPECT_EQ(r.First(), "three");
    Key(f, '1');
    EXPECT_EQ(r.First(), "left one");
}

TEST(History, APageThatGrowsIsOnePageAndTheHistoryKeepsItsLast1000)
{
    Reader r("t\r\nA\r\n.w\r\nB\r\n.r\r\nC\r\n.r\r\n.e\r\n");
    TPlayer& f = r.P();
    Click(f);  // A and B on one page
    Click(f);  // C
    ASSERT_EQ(f.Reading.History.size(), 2u);
    EXPECT_EQ(f.Reading.History[0].Lines[0], "A");
    EXPECT_EQ(f.Reading.History[0].Lines[1], "B");

    Reader big(Pages(1200));
    for (int i = 0; i < 1199; ++i) big.Click();
    ASSERT_EQ(big.First(), "P1200");
    EXPECT_EQ(big.P().Reading.History.size(), 1000u);
    EXPECT_EQ(big.P().Reading.History.front().Lines[0], "P201");
}

TEST(HideText, ShowsThePictureAloneAndTheNextClickOrKeyBringsTheTextBackWithoutAdvancing)
{
    Reader r(kBranching);
    TPlayer& f = r.P();
    Click(f);
    Click(f);
    Click(f);  // the choice
    const int cursor = f.LineCursor;
    for (auto bringBack : {+[](TPlayer& p) { p.Advance(); }, +[](TPlayer& p) { p.PressKey('1'); },
                           +[](TPlayer& p) { p.ToggleText(); }}) {
        f.PressKey('h');
        EXPECT_TRUE(f.Reading.TextHidden);
        EXPECT_FALSE(f.WaitingForClick());
        f.Answer(1);  // no answer to a hidden choice
        EXPECT_TRUE(f.Reading.TextHidden);
        bringBack(f);
        EXPECT_FALSE(f.Reading.TextHidden);
        EXPECT_EQ(f.LineCursor, cursor);
        EXPECT_FALSE(f.CanAdvance);
        EXPECT_EQ(r.First(), "three");
    }
    const std::string& t = r.T.Stage.Transcript.back();
    EXPECT_EQ(t, "text shown");
}

TEST(Skip, StopsAtTheChoiceWithoutWaitingAndLeavesTheSamePicture)
{
    Reader r(kBranching);
    TPlayer& f = r.P();
    // Read to the choice once, as a reader does.
    Click(f);
    Click(f);
    Click(f);
    ASSERT_FALSE(f.CanAdvance);
    const QImage seen = f.Screen.Gamen;
    Key(f, '1');
    // On to the end, which leaves an empty page and the story at its first line.
    for (int i = 0; i < 20 && !(f.LineCursor == 1 && r.First().empty()); ++i) Click(f);
    Click(f);  // the story again from its first line
    ASSERT_EQ(r.First(), "one");

    r.T.Sleeper.Sleeps.clear();
    f.SetSkip(true);
    int steps = 0;
    while (f.SelfAdvance()) ++steps;
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(f.Skipping());  // the choice ended it
    EXPECT_FALSE(f.CanAdvance);
    EXPECT_EQ(r.First(), "three");
    EXPECT_TRUE(r.T.Sleeper.Sleeps.empty());  // neither the fade nor the pause waited
    EXPECT_EQ(f.Screen.Gamen, seen);

    // The other answer: its first line was never read, and skipping stops there.
    Key(f, '2');
    ASSERT_EQ(r.First(), "right one");
    f.SetSkip(true);
    EXPECT_FALSE(f.SelfAdvance() && f.Skipping());
    EXPECT_EQ(r.First(), "right two");
    EXPECT_FALSE(f.Skipping());
}

TEST(Skip, AClickOrAKeyEndsItAndReadLinesOutliveTheSession)
{
    const std::string state = MakeTestFolder(), story = MakeTestFolder();
    {
        Reader r(Pages(5), state, story);
        for (int i = 0; i < 3; ++i) r.Click();
        r.P().SaveReadLines();
    }
    Reader r(Pages(5), state, story);
    TPlayer& f = r.P();
    f.SetSkip(true);
    Click(f);  // a click only ends the skip
    EXPECT_FALSE(f.Skipping());
    EXPECT_EQ(r.First(), "P1");
    f.SetSkip(true);
    f.PressKey(' ');
    EXPECT_FALSE(f.Skipping());
    EXPECT_EQ(r.First(), "P1");
    f.SetSkip(true);
    while (f.SelfAdvance()) {}
    EXPECT_EQ(r.First(), "P5");  // read in the earlier session up to P4; P5 is new
    EXPECT_FALSE(f.Skipping());

    // The same path with other content is another story: nothing read.
    Reader changed(Pages(6), state, story);
    changed.P().SetSkip(true);
    changed.P().SelfAdvance();
    EXPECT_EQ(changed.First(), "P2");
    EXPECT_FALSE(changed.P().Skipping());
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(Continue, ThePlaceAtCloseComesBackOnlyWhenAsked)
{
    const std::string state = MakeTestFolder(), story = MakeTestFolder();
    {
        Reader r(kBranching, state, story);
        r.Click();
        r.Click();
        r.Click();
        Key(r.P(), '2');
        ASSERT_EQ(r.First(), "right one");
        r.P().HistoryBack();  // the place is the present page, not the history's
        r.P().KeepPlace();
    }
    Reader r(kBranching, state, story);
    TPlayer& f = r.P();
    EXPECT_EQ(r.First(), "one");  // opening still starts at line 1
    EXPECT_TRUE(f.Reading.PlaceKept);
    f.ContinueReading();
    EXPECT_EQ(r.First(), "right one");
    Click(f);
    EXPECT_EQ(r.First(), "right two");

    Reader none(kBranching);  // no state folder: nothing kept
    none.P().KeepPlace();
    EXPECT_FALSE(none.P().Reading.PlaceKept);
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(BookmarkNotes, SayWhenAndWhatAndOutliveTheSession)
{
    const std::string state = MakeTestFolder(), story = MakeTestFolder();
    {
        Reader r(kBranching, state, story);
        r.Click();
        r.P().SaveBookmark(2);
        const std::string caption = r.P().BookmarkCaption(2);
        EXPECT_EQ(caption.rfind("しおり　「ろ」　", 0), 0u) << caption;
        EXPECT_NE(caption.find("two"), std::string::npos) << caption;  // the newest line of the page
        EXPECT_NE(caption.find(QDateTime::currentDateTime().toString("yyyy/MM/dd").toStdString()), std::string::npos);
        EXPECT_EQ(r.P().BookmarkCaption(1), "しおり　「い」");
    }
    Reader r(kBranching, state, story);
    EXPECT_NE(r.P().BookmarkCaption(2).find("two"), std::string::npos);
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(BookmarkNotes, LoadingOneNeverSavedAsksFirst)
{
    const std::string state = MakeTestFolder();
    struct Case {
        const char* name;
        std::string state;
        std::deque<bool> answers;
        bool asked;
        const char* firstAfter;
    } cases[] = {
        {"No keeps the place", state, {false}, true, "three"},
        {"Yes starts again", state, {true}, true, ""},
        {"without a state folder, as ever", "", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(kBranching, c.state);
        r.Click();
        r.Click();
        r.T.Dialogs.Messages.clear();
        r.T.Dialogs.YesNoAnswers = c.answers;
        r.P().LoadBookmark(1);
        EXPECT_EQ(!r.T.Dialogs.Messages.empty() &&
                      r.T.Dialogs.Messages[0] == "しおり「い」はまだ挟まれていません。物語の最初に戻りますか？",
                  c.asked);
        EXPECT_EQ(r.First(), c.firstAfter);
    }
    // A bookmark that was saved loads without a question.
    Reader r(kBranching, state);
    r.Click();
    r.P().SaveBookmark(1);
    r.Click();
    r.T.Dialogs.Messages.clear();
    r.P().LoadBookmark(1);
    EXPECT_EQ(r.T.Dialogs.Messages, std::vector<std::string>{"しおり「い」の場所を見つけました。"});
    EXPECT_EQ(r.First(), "one");
    std::filesystem::remove_all(state);
}

// The same reading, once plainly and once with every comfort used on the
// way, leaves the same bytes in the save file, the recent list and the
// working copy; the comforts' files are only in the state folder.
TEST(ReadingComforts, SaveFileRecentListAndWorkingCopyAreByteIdentical)
{
    const std::string state = MakeTestFolder();
    const std::string base = MakeTestFolder();
    struct Result {
        std::string save, recent, copy;
        std::vector<std::string> storyFolder;
    };
    auto read = [&](bool comforts) {
        TestPlayer t;
        // The same folders both times: the recent list names the scenario's path.
        const std::string program = base + "program/";
        std::filesystem::remove_all(program);
        std::filesystem::create_directories(program + "story");
        TPlayer& f = *(t.Player = std::make_unique<TPlayer>(t.Stage, t.Music, t.Sound));
        t.Stage.Attach(f);
        f.Start(program);
        if (comforts) {
            f.Store.Folder = state;
            // The reader's band and outline: the window's alone.
            f.Reading.Backdrop = TBackdrop::Dark;
            f.Reading.Outline = true;
        }
        WriteTestFile(program + "story/s.snr", kBranching);
        f.ScenarioPath = program + "story/s.snr";
        f.OpenScenario();
        // The history there and back, the text hidden and shown: a click
        // that the comforts take, never one that would advance.
        auto use = [&] {
            if (!comforts) return;
            (void)f.View();
            f.HistoryBack();
            f.HistoryForward();
            f.PressKey('h');
            if (f.Reading.TextHidden) Click(f);
            f.HistoryBack();
            if (f.HistoryOpen()) Click(f);
        };
        Click(f);
        use();
        f.SaveBookmark(1);
        if (comforts) {
            // Skip back to the choice from the start, through the continue place.
            f.KeepPlace();
            f.SetSkip(true);
            while (f.SelfAdvance()) {}
            f.ContinueReading();
        }
        Click(f);
        Click(f);
        use();
        f.SaveBookmark(3);
        Key(f, '2');
        use();
        Click(f);
        if (comforts) {
            // Back to the choice through the history and the same answer
            // again, a slot and the quick save kept and loaded on the way,
            // told by notices instead of boxes.
            f.Reading.NoticeInsteadOfBox = true;
            f.SaveToSlot(1);
            f.HistoryBack();
            f.ReadOnFromHistory();
            f.SaveToSlot(TReadingStore::kQuickSlot);
            Key(f, '2');
            f.LoadFromSlot(TReadingStore::kQuickSlot);
            Key(f, '2');
            f.LoadFromSlot(1);
        }
        Click(f);
        Click(f);  // the end writes the global flags
        use();
        f.LoadBookmark(2);
        if (comforts) f.KeepPlace();
        f.KeepGlobalFlags();  // the close, in either reading
        f.SaveReadLines();
        f.Close();
        Result r{ReadBytes(program + "story/s.ssv"), ReadBytes(program + "mepla.rdf"), ReadBytes(program + "tempsnr"),
                 Files(program + "story")};
        std::filesystem::remove_all(program);
        return r;
    };
    const Result plain = read(false);
    const Result used = read(true);
    ASSERT_EQ(plain.save.size() > 0, true);
    EXPECT_EQ(std::count(plain.save.begin(), plain.save.end(), '\n'), 139);
    EXPECT_EQ(plain.save, used.save);
    EXPECT_EQ(plain.recent, used.recent);
    EXPECT_FALSE(plain.recent.empty());
    EXPECT_EQ(plain.copy, used.copy);
    EXPECT_EQ(plain.storyFolder, used.storyFolder);
    // The comforts kept their own files, beside nothing of the story's.
    std::vector<std::string> kept = Files(state);
    ASSERT_EQ(kept.size(), 10u);
    for (const char* ext : {".notes", ".place", ".read", ".history", ".slot1", ".slot1.png", ".quick", ".quick.png",
                            ".mark1.png", ".mark3.png"})
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const std::string& n) { return n.ends_with(ext); })) << ext;
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(base);
}

TEST(Auto, GoesOnByItselfStopsAtAChoiceAndAClickTurnsItOff)
{
    Reader r(kBranching);
    TPlayer& f = r.P();
    f.PressKey('o');
    ASSERT_TRUE(f.Reading.AutoOn);
    EXPECT_TRUE(f.SelfAdvance());
    EXPECT_EQ(r.First(), "one");  // the page grew by "two"
    EXPECT_EQ(f.View().Lines[1].Caption, "two");
    EXPECT_FALSE(r.T.Sleeper.Sleeps.empty());  // auto mode waits out the pause and the fade
    EXPECT_TRUE(f.SelfAdvance());
    EXPECT_EQ(r.First(), "three");
    EXPECT_FALSE(f.Reading.AutoOn);  // the choice ended it
    EXPECT_FALSE(f.SelfAdvance());

    Key(f, '1');
    f.PressKey('o');
    f.Advance();  // a click only turns it off
    EXPECT_FALSE(f.Reading.AutoOn);
    EXPECT_EQ(r.First(), "left one");
}

TEST(Headless, TakesTheComfortsAsInputs)
{
    TestPlayer t;
    const std::string path = t.WriteFile("s.snr", Pages(3));
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless(path, {"click", "back", "forward", "hide", "click", "click", "skip"}, out, err), 0)
        << err.str();
    const std::string text = out.str();
    for (const char* shown : {"> back\n| P1\n(history page 1 of 2)\n", "> forward\n| P2\n", "> hide\ntext hidden\n(the picture alone)\n",
                              "> click\ntext shown\n| P2\n", "> click\n| P3\n"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n---\n" << text;
}

// ---- What readers found ---------------------------------------------------

TEST(Continue, AGlobalFlagSetBeforeACloseOutlivesIt)
{
    // The demo's "read once" flag: set near the end, closed before ".e".
    const std::string state = MakeTestFolder(), story = MakeTestFolder();
    const char* const text = "t\r\nA\r\n.w\r\n.f g00 on\r\nB\r\n.w\r\nC\r\n.w\r\n.e\r\n";
    const std::string once = "1" + std::string(29, '0');
    auto saved = [&] {
        TStringList l;
        l.LoadFromFile(story + "s.ssv");
        return l;
    };
    {
        Reader r(text, state, story);
        r.Click();
        ASSERT_EQ(r.P().GlobalFlags[0], 1);
        ASSERT_EQ(saved().Get(0), std::string(30, '0'));
        r.P().KeepPlace();
        r.P().KeepGlobalFlags();  // the close
        EXPECT_EQ(saved().Get(0), once);
        EXPECT_EQ(saved().Count(), 139);
    }
    {
        Reader r(text, state, story);
        EXPECT_EQ(r.P().GlobalFlags[0], 1);  // read from the save file at the open
    }
    // The place holds them too: a save file that lost them meanwhile (an
    // older player wrote it) does not take them from 続きから.
    TStringList lost = saved();
    lost.Put(0, std::string(30, '0'));
    lost.SaveToFile(story + "s.ssv");
    Reader r(text, state, story);
    ASSERT_EQ(r.P().GlobalFlags[0], 0);
    r.P().ContinueReading();
    EXPECT_EQ(r.P().View().Lines[1].Caption, "B");
    EXPECT_EQ(r.P().GlobalFlags[0], 1);

    // A close that changed no flag leaves the file as it is: not written again.
    Reader plain(Pages(2), state);
    auto inode = [&] {
        struct stat st {};
        ::stat((plain.Scenario.substr(0, plain.Scenario.size() - 3) + "ssv").c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    plain.P().KeepGlobalFlags();
    EXPECT_EQ(inode(), before);
    plain.P().GlobalFlags[29] = 1;
    plain.P().KeepGlobalFlags();
    EXPECT_NE(inode(), before);
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(story);
}

TEST(History, AfterTheEndReachesTheLastPageAndSaysWhereItIs)
{
    TestPlayer t;
    const std::string path = t.WriteFile("s.snr", Pages(3));
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless(path, {"click", "click", "click", "click", "back", "back", "forward", "forward"}, out, err),
              0)
        << err.str();
    const std::string text = out.str();
    for (const char* shown : {"> back\n| P3\n(history page 3 of 3)\n", "> back\n| P2\n(history page 2 of 3)\n",
                              "> forward\n| P3\n(history page 3 of 3)\n", "> forward\n(empty page)\n"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n---\n" << text;

    // In the middle of a story the page on screen is the last record, and
    // the history opens at the one before it.
    Reader r(Pages(3));
    r.Click();
    r.P().HistoryBack();
    EXPECT_EQ(r.First(), "P1");
    EXPECT_EQ(r.P().View().HistoryPlace.Caption, S("履歴　1／2"));
    EXPECT_TRUE(r.P().View().HistoryPlace.Visible);
    r.P().HistoryForward();
    EXPECT_FALSE(r.P().HistoryOpen());
    EXPECT_FALSE(r.P().View().HistoryPlace.Visible);
}

TEST(History, ShowsTheAnswerTakenAtEachChoice)
{
    Reader r(kBranching);
    TPlayer& f = r.P();
    Click(f);
    Click(f);
    Click(f);  // the choice
    Key(f, '2');
    ASSERT_EQ(r.First(), "right one");
    f.HistoryBack();
    ASSERT_EQ(r.First(), "three");
    EXPECT_EQ(f.View().HistoryAnswer.Caption, S("選んだ答え　") + "Right");
    EXPECT_TRUE(f.View().HistoryAnswer.Visible);
    f.HistoryBack();  // a page without a choice
    EXPECT_FALSE(f.View().HistoryAnswer.Visible);
}

TEST(BookmarkNotes, QuoteTheNewestTextOnThePage)
{
    const std::string state = MakeTestFolder();
    Reader r("t\r\nthe first line\r\n.w\r\nthe second line\r\n.w\r\nnext\r\n.r\r\n.e\r\n", state);
    r.P().SaveBookmark(1);
    r.Click();  // the second line under the first, on the same page
    r.P().SaveBookmark(2);
    EXPECT_NE(r.P().BookmarkCaption(1).find("the first line"), std::string::npos) << r.P().BookmarkCaption(1);
    EXPECT_NE(r.P().BookmarkCaption(2).find("the second lin"), std::string::npos) << r.P().BookmarkCaption(2);
    EXPECT_NE(r.P().BookmarkCaption(1), r.P().BookmarkCaption(2));
    std::filesystem::remove_all(state);
}

TEST(Auto, WaitsForTheTextShownSinceTheLastStop)
{
    // Six equal lines on one page, a wait after each: each waits as long.
    std::string text = "t\r\n";
    const std::string line = S("あいうえおかきくけこあいうえおかきくけこ");  // 20 characters
    for (int i = 0; i < 6; ++i) text += line + "\r\n.w\r\n";
    text += "long " + line + line + "\r\n.w\r\n.w\r\n.e\r\n";
    Reader r(text);
    TPlayer& f = r.P();
    std::vector<int> delays{f.AutoDelayForPage()};
    for (int i = 0; i < 5; ++i) {
        Click(f);
        delays.push_back(f.AutoDelayForPage());
    }
    ASSERT_EQ(f.View().Lines[5].Caption, line);
    EXPECT_EQ(delays, std::vector<int>(6, delays[0]));
    EXPECT_EQ(delays[0], std::max(f.Reading.AutoDelay, 20 * TPlayer::AutoTimePerCharacter(f.Reading.AutoDelay)));
    Click(f);  // a line of 45 characters waits longer
    EXPECT_GT(f.AutoDelayForPage(), delays[0]);
    Click(f);  // a stop with no new text waits the least time
    EXPECT_EQ(f.AutoDelayForPage(), f.Reading.AutoDelay);

    // The three speeds: slower ones wait longer per character and at least.
    int previous = 0;
    for (int speed : {700, 1500, 3000}) {
        EXPECT_GT(TPlayer::AutoTimePerCharacter(speed) * 20, previous) << speed;
        previous = TPlayer::AutoTimePerCharacter(speed) * 20;
    }
}

TEST(Skip, UnreadTextIsSkippedOnlyAfterTheReaderSaysSoOncePerReading)
{
    struct Case {
        const char* name;
        int answer;
        bool skipsUnread;
        bool askedAgain;  // at the next reading
    } cases[] = {
        {"yes", 0, true, true},
        {"only what was read", 1, false, true},
        {"yes, and never ask again", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(Pages(5));
        TPlayer& f = r.P();
        f.Reading.SkipUnread = true;
        r.T.Dialogs.Messages.clear();
        r.T.Dialogs.ChoiceAnswers = {c.answer};
        f.SetSkip(true);
        ASSERT_EQ(r.T.Dialogs.Messages.size(), 1u);
        EXPECT_EQ(r.T.Dialogs.Messages[0], "まだ読んでいない文章もスキップしますか？");
        while (f.SelfAdvance()) {}
        EXPECT_EQ(r.First(), c.skipsUnread ? "" : "P2");
        // Once per reading: skip on again asks nothing.
        f.SetSkip(true);
        f.SetSkip(false);
        EXPECT_EQ(r.T.Dialogs.Messages.size(), 1u);
        // The next reading asks again, unless the reader said never.
        const bool never = !f.Reading.AskBeforeSkippingUnread;
        Reader again(Pages(5));
        again.P().Reading.SkipUnread = true;
        again.P().Reading.AskBeforeSkippingUnread = !never;
        again.T.Dialogs.Messages.clear();
        again.P().SetSkip(true);
        EXPECT_EQ(!again.T.Dialogs.Messages.empty(), c.askedAgain);
    }
    // Without the preference nothing is asked and skipping stops at unread text.
    Reader plain(Pages(5));
    plain.T.Dialogs.Messages.clear();
    plain.P().SetSkip(true);
    EXPECT_TRUE(plain.T.Dialogs.Messages.empty());
}
