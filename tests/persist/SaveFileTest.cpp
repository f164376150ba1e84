// The save file: creation, acceptance, bookmark saves and loads, failures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "common/Doubles.h"
#include "persist/Bookmark.h"
#include "persist/PersistSupport.h"
#include "widgets/JpegMaker.h"

namespace {

// The record of the state right after a reset, with the answer buttons as
// the window's layout names them.
Lines ResetRecord()
{
    Lines r{std::string(50, '0')};
    r.resize(11);
    for (const char* l : {"3", "1", "black", "nothing", "nothing", "nothing", "c", "nothing", "c", "nothing", "c",
                          "nothing", "c", "normal", "nothing", "1", "0", "M", "", "", ""})
        r.push_back(l);
    r.push_back(S("Ａボタン"));
    r.push_back(S("Ｂボタン"));
    r.push_back(S("Ｃボタン"));
    r.push_back("");
    return r;
}

// The names of the save files set aside in folder.
std::vector<std::string> SetAside(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("s.ssv.damaged-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Lines SaveFile(const std::string& flags, const Lines& r1, const Lines& r2, const Lines& r3)
{
    Lines f{flags};
    for (auto [header, r] : {std::pair{"sav_1", &r1}, std::pair{"sav_2", &r2}, std::pair{"sav_3", &r3}}) {
        f.push_back(header);
        f.insert(f.end(), r->begin(), r->end());
        f.resize(f.size() + 45 - r->size());
    }
    return f;
}

// A person picture: green, drawn whole, since its bottom-left pixel (the key
// colour) is the only red one.
std::string PersonBmp()
{
    QImage img = Flat(100, 100, qRgb(0, 200, 0));
    img.setPixel(0, 99, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes.toStdString();
}

// A decoded JPEG comes back quantised, and the level-1 mask takes the lowest
// bits of green and blue.
void ExpectNear(QRgb seen, QRgb want)
{
    EXPECT_LE(std::abs(qRed(seen) - qRed(want)), 6) << std::hex << seen;
    EXPECT_LE(std::abs(qGreen(seen) - qGreen(want)), 6) << std::hex << seen;
    EXPECT_LE(std::abs(qBlue(seen) - qBlue(want)), 6) << std::hex << seen;
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw.Create();
        scenario = tw.WriteFile("s.snr", "T\n" + S("一行目") + "\n" + S("二行目") + "\n.w\nthird\n.w\nfourth\n");
        save = tw.Folder + "s.ssv";
    }
    TPlayer& F() { return *tw.Player; }
    void Open() { F().Guarded([&] { F().DropFile(scenario); }); }
    void Run(const std::function<void()>& action) { F().Guarded(action); }
    bool Shown(const TLabelState& b) { return b.Visible; }
    TestPlayer tw;
    std::string scenario, save;
};

TEST_F(SaveFileTest, NewScenarioGetsThreeResetRecords)
{
    Open();
    const Lines r = ResetRecord();
    ASSERT_EQ(r.size(), 36u);
    EXPECT_EQ(ReadFileBytes(save), Join(SaveFile(std::string(30, '0'), r, r, r)));
    EXPECT_EQ(FileLines(save).size(), 139u);
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
}

TEST_F(SaveFileTest, SavingSlotTwoChangesOnlyLineZeroAndItsRecord)
{
    Open();
    const Lines before = FileLines(save);
    F().GlobalFlags[0] = 1;
    F().StoryFlags[49] = 1;
    F().Speaker = S("花子");
    Run([this] { F().SaveBookmark(2); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"しおり「ろ」を、ここに挟みました。"}));
    const Lines after = FileLines(save);
    ASSERT_EQ(after.size(), 139u);
    for (size_t i = 0; i < after.size(); ++i)
        if (i != 0 && (i < 48 || i > 83)) {
            EXPECT_EQ(after[i], before[i]) << "line " << i;
        }
    EXPECT_EQ(after[0], "1" + std::string(29, '0'));
    EXPECT_EQ(after[48], std::string(49, '0') + "1");
    EXPECT_EQ(after[49], S("一行目"));
    EXPECT_EQ(after[50], S("二行目"));
    EXPECT_EQ(after[74], "4");  // LineCursor: the line after the wait
    EXPECT_EQ(after[75], "2");  // TextLineIndex
    EXPECT_EQ(after[83], S("花子"));
}

// A bookmark save writes the global flags and the record in one replacement
// of the file, so that a crash between them cannot keep one without the
// other; a save whose slot is missing still writes the flags alone.
TEST_F(SaveFileTest, ABookmarkSaveIsOneWriteOfFlagsAndRecord)
{
    Open();
    int writes = 0;
    UseNamedTemporariesForTesting(true, [&] {
        const std::string n = std::to_string(writes++);
        return ".qx" + std::to_string(::getpid()) + "-w" + std::string(5 - n.size(), '0') + n + ".tmp";
    });
    F().GlobalFlags[2] = 1;
    Run([this] { F().SaveBookmark(1); });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(FileLines(save)[0], "001" + std::string(27, '0'));
    F().SaveFile.Lines.Put(93, "gone");
    F().GlobalFlags[3] = 1;
    Run([this] { F().SaveBookmark(3); });
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(FileLines(save)[0], "0011" + std::string(26, '0'));
    UseNamedTemporariesForTesting(false);
}

struct AcceptCase {
    const char* name;
    int lines;
    std::vector<std::pair<int, std::string>> put;
    bool accepted;
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class AcceptTest : public SaveFileTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptTest, KeptOrReplaced)
{
    Lines file(static_cast<size_t>(GetParam().lines));
    file[0] = "1x1";
    for (const auto& [index, text] : GetParam().put) file[static_cast<size_t>(index)] = text;
    tw.WriteFile("s.ssv", Join(file));
    Open();
    EXPECT_EQ(tw.Dialogs.Messages.size(), GetParam().accepted ? 0u : 1u);
    // A file replaced is set aside first, byte for byte.
    const std::vector<std::string> aside = SetAside(tw.Folder);
    ASSERT_EQ(aside.size(), GetParam().accepted ? 0u : 1u);
    if (!aside.empty()) {
        EXPECT_EQ(ReadFileBytes(tw.Folder + aside[0]), Join(file));
    }
    if (GetParam().accepted) {
        EXPECT_EQ(FileLines(save), file);
        EXPECT_EQ(F().SaveFile.Lines.Lines(), file);
        EXPECT_EQ(F().GlobalFlags[0], 1);
        EXPECT_EQ(F().GlobalFlags[1], 0);  // "x" leaves the flag as it was
        EXPECT_EQ(F().GlobalFlags[2], 1);
    } else {
        const Lines r = ResetRecord();
        EXPECT_EQ(FileLines(save), SaveFile(std::string(30, '0'), r, r, r));
        EXPECT_EQ(F().GlobalFlags[0], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AcceptTest,
    ::testing::Values(
        AcceptCase{"Lines129", 129, {{1, "sav_1"}, {47, "sav_2"}, {93, "sav_3"}}, false},
        AcceptCase{"Lines130", 130, {{1, "sav_1"}, {47, "sav_2"}, {93, "sav_3"}}, true},
        AcceptCase{"Capitals", 130, {{1, "SAV_1"}, {47, "Sav_2"}, {93, "sAV_3"}}, true},
        AcceptCase{"OtherHeadersAnywhere", 200, {{1, "sav_1"}, {150, "sav_3"}, {199, "sav_2"}}, true},
        AcceptCase{"FirstHeaderOnLineTwo", 139, {{2, "sav_1"}, {47, "sav_2"}, {93, "sav_3"}}, false},
        AcceptCase{"FirstHeaderAlsoEarlier", 139, {{0, "sav_1"}, {1, "sav_1"}, {47, "sav_2"}, {93, "sav_3"}}, false},
        AcceptCase{"HeaderWithBlank", 139, {{1, "sav_1 "}, {47, "sav_2"}, {93, "sav_3"}}, false},
        AcceptCase{"NoThirdHeader", 139, {{1, "sav_1"}, {47, "sav_2"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, ShortFlagLineSetsOnlyItsFlags)
{
    Lines file = SaveFile("1111111111", ResetRecord(), ResetRecord(), ResetRecord());
    tw.WriteFile("s.ssv", Join(file));
    Open();
    for (int i = 0; i < 30; ++i) EXPECT_EQ(F().GlobalFlags[i], i < 10 ? 1 : 0) << i;
}

struct ChoiceCase {
    const char* name;
    std::string choice, labelC;
    bool a, b, c, canAdvance;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceTest : public SaveFileTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, LoadShowsTheButtonsTheRecordNames)
{
    Lines r = ResetRecord();
    r[1] = S("選んでください");
    r[26] = "5";  // LineCursor
    r[27] = "1";  // TextLineIndex
    r[28] = GetParam().choice;
    r[29] = "**a";
    r[30] = "**b";
    r[31] = GetParam().labelC;
    r[32] = S("はい");
    r[33] = S("いいえ");
    r[34] = S("たぶん");
    r[35] = S("花子");
    tw.WriteFile("s.ssv", Join(SaveFile(std::string(30, '0'), r, ResetRecord(), ResetRecord())));
    Open();
    // Whatever was on offer before does not matter.
    F().AnswerLabelC = "x";
    F().ShowAnswers();
    Run([this] { F().LoadBookmark(1); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"しおり「い」の場所を見つけました。"}));
    const TView view = F().View();
    EXPECT_EQ(Shown(view.Answers[0]), GetParam().a);
    EXPECT_EQ(Shown(view.Answers[1]), GetParam().b);
    EXPECT_EQ(Shown(view.Answers[2]), GetParam().c);
    EXPECT_EQ(F().CanAdvance, GetParam().canAdvance);
    EXPECT_EQ(F().AnswerLabelA, "**a");
    EXPECT_EQ(F().AnswerLabelC, GetParam().labelC);
    EXPECT_EQ(F().View().Answers[0].Caption, S("はい"));
    EXPECT_EQ(F().View().Answers[2].Caption, S("たぶん"));
    EXPECT_EQ(F().View().Speaker.Caption, S("花子"));
    EXPECT_EQ(tw.Captions()[0], S("選んでください"));
    EXPECT_EQ(tw.Captions()[1], "");
    // The restored page is the current page; there is none before it.
    EXPECT_EQ(F().PageText[0], S("選んでください"));
    EXPECT_EQ(F().PageSpeaker, S("花子"));
    EXPECT_EQ(F().LineCursor, 5);
    EXPECT_EQ(F().TextLineIndex, 1);
    EXPECT_FALSE(F().PrevShown);
    EXPECT_FALSE(F().View().MaeDocEnabled);
    EXPECT_TRUE(F().View().SaveEnabled);
    EXPECT_TRUE(F().View().LoadEnabled);
}

INSTANTIATE_TEST_SUITE_P(Records, ChoiceTest,
                         ::testing::Values(ChoiceCase{"TwoAnswers", "ABC", "nothing", true, true, false, false},
                                           ChoiceCase{"ThreeAnswers", "ABC", "**c", true, true, true, false},
                                           ChoiceCase{"NoChoice", "M", "**c", false, false, false, true},
                                           ChoiceCase{"AnythingElseIsNoChoice", "abc", "**c", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, SaveThenLoadRestoresThePlace)
{
    Open();
    F().Advance();  // "third" on line 3, stopped at the next wait
    F().StoryFlags[3] = 1;
    F().Screen.FadeLevel = 4;
    F().ShadeLevel = 2;
    F().Screen.FadeColor = "white";
    F().Screen.TransitionMode = "fade";
    F().Screen.PersonPos[2] = "l";
    F().AnswerLabelA = "**yes";
    tw.Music.SetFileName(tw.Folder + "bgm.ogg");
    Run([this] { F().SaveBookmark(3); });
    const Lines captions = tw.Captions();
    const int cursor = F().LineCursor, index = F().TextLineIndex;

    F().ResetPlayer();
    F().AnswerLabelA = "";
    tw.Music.Calls.clear();
    tw.Dialogs.Messages.clear();
    Run([this] { F().LoadBookmark(3); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"しおり「は」の場所を見つけました。"}));
    EXPECT_EQ(tw.Captions(), captions);
    EXPECT_EQ(F().LineCursor, cursor);
    EXPECT_EQ(F().TextLineIndex, index);
    EXPECT_EQ(F().StoryFlags[3], 1);
    EXPECT_EQ(F().Screen.FadeLevel, 4);
    EXPECT_EQ(F().ShadeLevel, 2);
    EXPECT_EQ(F().Screen.FadeColor, "white");
    EXPECT_EQ(F().Screen.TransitionMode, "fade");
    EXPECT_EQ(F().Screen.PersonPos[2], "l");
    EXPECT_EQ(F().AnswerLabelA, "**yes");
    EXPECT_EQ(tw.Music.Calls, (Lines{"open " + tw.Folder + "bgm.ogg", "play"}));
    // Reading goes on from the bookmark.
    F().Advance();
    EXPECT_EQ(tw.Captions()[3], "fourth");
}

// The player on Windows wrote its bookmarks with the drive and folder the
// story had there, "\" between the parts and the names in Shift-JIS; the
// story now lies here, its files unpacked with UTF-8 names.
TEST_F(SaveFileTest, WindowsBookmarkFindsItsPicturesAndMusicHere)
{
    tw.WriteFile("CG/表紙.jpg", MakeJpeg(Flat(640, 480, qRgb(40, 90, 200))));
    tw.WriteFile("chara/ソラ.bmp", PersonBmp());
    tw.WriteFile("bgm/theme.mid", "MThd");
    const std::string game = "C:\\" + S("ゲーム") + "\\";
    Lines r = ResetRecord();
    r[1] = S("続き");
    r[14] = game + "cg\\" + S("表紙") + ".jpg";  // 表 ends in 5C
    r[16] = game + "chara\\" + S("ソラ") + ".bmp";
    r[25] = game + "BGM\\Theme.MID";
    r[26] = "4";  // LineCursor: "third"
    r[27] = "1";
    std::string bytes;
    for (const std::string& line : SaveFile(std::string(30, '0'), r, ResetRecord(), ResetRecord()))
        bytes += line + "\r\n";
    tw.WriteFile("s.ssv", bytes);
    Open();
    tw.Music.Calls.clear();
    Run([this] { F().LoadBookmark(1); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"しおり「い」の場所を見つけました。"}));
    // The names the story's own commands give here.
    EXPECT_EQ(F().Screen.BackPicName, tw.Folder + "cg\\" + S("表紙") + ".jpg");
    EXPECT_EQ(F().Screen.PersonPicName[1], tw.Folder + "chara\\" + S("ソラ") + ".bmp");
    const QImage screen = F().Screen.Gamen;
    ExpectNear(screen.pixel(10, 10), qRgb(40, 90, 200));
    EXPECT_EQ(screen.pixel(320, 240), qRgb(0, 200, 0));
    EXPECT_EQ(tw.Music.Calls, (Lines{"open " + tw.Folder + "BGM\\Theme.MID", "play"}));
    EXPECT_EQ(ResolveScenarioFile(tw.Music.FileName()), tw.Folder + "bgm/theme.mid");
    EXPECT_EQ(ReadFileBytes(save), bytes);  // a load writes nothing
    F().Advance();
    EXPECT_EQ(tw.Captions()[0], S("続き"));
    EXPECT_EQ(tw.Captions()[1], "third");
}

TEST_F(SaveFileTest, BookmarkFromAMovedFolderFindsItsFilesInTheNewOne)
{
    namespace fs = std::filesystem;
    tw.WriteFile("old/s.snr", "T\nfirst\n.w\n.b cg\\bg.jpg\n.m bgm\\theme.ogg\nsecond\n.w\n"
                              ".m bgm\\theme.ogg\nthird\n.w\n");
    tw.WriteFile("old/cg/bg.jpg", MakeJpeg(Flat(640, 480, qRgb(200, 120, 40))));
    tw.WriteFile("old/bgm/theme.ogg", "OggS");
    F().Guarded([&] { F().DropFile(tw.Folder + "old/s.snr"); });
    F().Advance();  // the picture and the music of the second page
    Run([this] { F().SaveBookmark(1); });
    fs::copy(tw.Folder + "old", tw.Folder + "new", fs::copy_options::recursive);
    fs::remove_all(tw.Folder + "old");

    const std::string now = tw.Folder + "new/";
    F().Guarded([&] { F().DropFile(now + "s.snr"); });
    EXPECT_EQ(F().Screen.Gamen.pixel(10, 10), qRgb(2, 4, 4));  // the first page has no picture
    tw.Music.Calls.clear();
    tw.Dialogs.Messages.clear();
    Run([this] { F().LoadBookmark(1); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"しおり「い」の場所を見つけました。"}));
    EXPECT_EQ(F().Screen.BackPicName, now + "cg\\bg.jpg");
    ExpectNear(F().Screen.Gamen.pixel(10, 10), qRgb(200, 120, 40));
    EXPECT_EQ(tw.Music.Calls, (Lines{"open " + now + "bgm\\theme.ogg", "play"}));
    // The story's next ".m" names the same track, which goes on.
    F().Advance();
    EXPECT_EQ(tw.Captions()[2], "third");
    EXPECT_EQ(tw.Music.Calls.size(), 2u);
    // A save now writes what any save in this folder writes.
    Run([this] { F().SaveBookmark(2); });
    const Lines saved = FileLines(now + "s.ssv");
    EXPECT_EQ(saved[47 + 15], now + "cg\\bg.jpg");
    EXPECT_EQ(saved[47 + 26], now + "bgm\\theme.ogg");
}

TEST_F(SaveFileTest, LoadWithoutMusicLetsPlayingMusicFinish)
{
    Open();
    tw.Music.SetFileName(tw.Folder + "bgm.ogg");
    tw.Music.ModeValue = TMPModes::mpPlaying;
    tw.Music.Calls.clear();
    Run([this] { F().LoadBookmark(1); });
    EXPECT_TRUE(tw.Music.Calls.empty());
    EXPECT_EQ(tw.Music.FileName(), "nothing");
    EXPECT_EQ(tw.Music.Mode(), TMPModes::mpPlaying);
}

struct ClampCase {
    std::string index, fade;
    int expectedIndex, expectedFade;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << "index " << c.index << ", fade " << c.fade; }

class ClampTest : public SaveFileTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, HandEditedValuesStayInRange)
{
    Lines r = ResetRecord();
    r[12] = GetParam().fade;
    r[26] = "4";  // the text line "third"
    r[27] = GetParam().index;
    tw.WriteFile("s.ssv", Join(SaveFile(std::string(30, '0'), r, r, r)));
    Open();
    Run([this] { F().LoadBookmark(2); });
    EXPECT_EQ(F().TextLineIndex, GetParam().expectedIndex);
    EXPECT_EQ(F().Screen.FadeLevel, GetParam().expectedFade);
    // The next run writes inside the page.
    F().Advance();
    const int line = GetParam().expectedIndex == 10 ? 0 : GetParam().expectedIndex;
    EXPECT_EQ(tw.Captions()[static_cast<size_t>(line)], "third");
}

INSTANTIATE_TEST_SUITE_P(Records, ClampTest,
                         ::testing::Values(ClampCase{"99", "9", 10, 5}, ClampCase{"-7", "0", 0, 1},
                                           ClampCase{"10", "-2147483648", 10, 1}, ClampCase{"4", "5", 4, 5}));

TEST_F(SaveFileTest, NumberThatIsNoIntegerEndsTheLoadThere)
{
    Lines r = ResetRecord();
    r[0] = "1" + std::string(49, '0');
    r[1] = "restored";
    r[11] = "three";  // ShadeLevel
    tw.WriteFile("s.ssv", Join(SaveFile(std::string(30, '0'), r, r, r)));
    Open();
    F().Screen.FadeColor = "white";
    Run([this] { F().LoadBookmark(1); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"'three' は整数ではありません"}));
    EXPECT_EQ(F().StoryFlags[0], 1);
    EXPECT_EQ(tw.Captions()[0], "restored");
    EXPECT_EQ(F().Screen.FadeColor, "white");
}

TEST_F(SaveFileTest, MissingHeaderIsReportedWithoutConfirmation)
{
    Open();
    F().SaveFile.Lines.Put(47, "gone");
    F().GlobalFlags[1] = 1;
    Run([this] { F().SaveBookmark(2); });
    Run([this] { F().LoadBookmark(2); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"sav_2がみつからない", "sav_2がみつからない"}));
    EXPECT_EQ(F().SaveFile.Cursor, 0);
    // The global flags were written before the header was looked for.
    EXPECT_EQ(FileLines(save)[0], "01" + std::string(28, '0'));
}

TEST_F(SaveFileTest, HeaderTooNearTheEndRaisesTheIndexError)
{
    Open();
    F().SaveFile.Lines.Lines().resize(100);  // six lines after "sav_3"
    Run([this] { F().SaveBookmark(3); });
    Run([this] { F().LoadBookmark(3); });
    ASSERT_EQ(tw.Dialogs.Messages.size(), 2u);
    for (const std::string& m : tw.Dialogs.Messages) EXPECT_NE(m.find("100"), std::string::npos) << m;
}

TEST_F(SaveFileTest, GlobalFlagsNeedMoreThanTwoLines)
{
    Open();
    const std::string before = ReadFileBytes(save);
    F().SaveFile.Lines = TStringList({"0", "sav_1"});
    Run([this] { F().WriteGlobalFlags(); });
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{"gflagsaveで誤りがあります。"}));
    EXPECT_EQ(ReadFileBytes(save), before);
}

class UnwritableTest : public SaveFileTest {
protected:
    void SetUp() override
    {
        SaveFileTest::SetUp();
        ::chmod(tw.Folder.c_str(), 0777);
    }
    void TearDown() override { ::chmod(tw.Folder.c_str(), 0700); }
    std::string Created() { return "ﾌｧｲﾙ " + save + " を作成できません\n" + WriteFailureReason(EACCES); }
};

TEST_F(UnwritableTest, ReadOnlySaveFileIsKept)
{
    Open();
    ::chmod(save.c_str(), 0444);
    const std::string before = ReadFileBytes(save);
    F().GlobalFlags[0] = 1;
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        Run([this] { F().SaveBookmark(1); });
    }
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{Created()}));
    EXPECT_EQ(ReadFileBytes(save), before);
}

TEST_F(UnwritableTest, UnwritableFolderKeepsTheSaveFile)
{
    Open();
    ::chmod(save.c_str(), 0666);
    ::chmod(tw.Folder.c_str(), 0555);
    const std::string before = ReadFileBytes(save);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        Run([this] { F().SaveBookmark(2); });
    }
    ::chmod(tw.Folder.c_str(), 0777);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{Created()}));
    EXPECT_EQ(ReadFileBytes(save), before);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(tw.Folder)) files += e.path().filename().string().rfind("s.ssv", 0) == 0;
    EXPECT_EQ(files, 1u);  // no half-written file left beside it
}

TEST_F(UnwritableTest, SaveFileThatCannotBeReplacedStopsTheOpen)
{
    const std::string old = Join(Lines(129, "kept"));
    tw.WriteFile("s.ssv", old);
    ::chmod(save.c_str(), 0444);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        Open();
    }
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{Created()}));
    EXPECT_EQ(ReadFileBytes(save), old);
    EXPECT_FALSE(F().View().SaveEnabled);
    EXPECT_EQ(tw.Captions()[0], "");  // play did not start
}

} // namespace

// Two players on one story: each save writes only its own bookmark and the
// global flags into the file as it is on disk, so neither erases the other's.
TEST(TwoPlayers, SavingAlternatelyKeepsEachOthersBookmarks)
{
    TestPlayer a, b;
    a.Create();
    b.Create();
    const std::string story = a.WriteFile("s.snr", "T\r\none\r\n.w\r\ntwo\r\n.w\r\nthree\r\n.w\r\n");
    a.Player->DropFile(story);
    b.Player->DropFile(story);
    b.Player->Advance();  // b reads on to "two"
    a.Player->SaveBookmark(1);
    b.Player->SaveBookmark(2);
    b.Player->Advance();  // b reads on to "three"
    a.Player->SaveBookmark(3);
    b.Player->SaveBookmark(1);  // b's own slot 1 now
    a.Player->GlobalFlags[3] = 1;
    a.Player->SaveBookmark(2);  // a's slot 2 replaces b's: its own line, its own choice
    TStringList file;
    file.LoadFromFile(ChangeFileExt(story, ".ssv"));
    ASSERT_EQ(file.Count(), 139);
    auto cursorOf = [&](int slot) {
        const int header = FindHeader(file, "sav_" + std::to_string(slot));
        return file.Get(header + 27);  // the record's line cursor
    };
    EXPECT_EQ(cursorOf(1), "7") << "b's save of slot 1, after a's";
    EXPECT_EQ(cursorOf(2), "3") << "a's save of slot 2, after b's";
    EXPECT_EQ(cursorOf(3), "3") << "a's slot 3 was kept through b's saves";
    EXPECT_EQ(file.Get(0).substr(0, 4), "0001") << "the global flags of the last save";
}

namespace {

// A save file that cannot be used is set aside beside itself before anything
// is written in its place; the new file keeps each bookmark that is still
// whole and the flags, and one box names both files.
struct DamagedCase {
    const char* name;
    std::function<std::string(const std::string& whole)> damage;  // from a good file's bytes
    std::vector<int> kept;                                         // slots whose record survives
    bool flagsKept;
    const char* said;  // a piece of the box
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedTest : public SaveFileTest, public ::testing::WithParamInterface<DamagedCase> {};

Lines Record(const std::string& first, const std::string& cursor)
{
    Lines r = ResetRecord();
    r[1] = first;
    r[26] = cursor;
    return r;
}

TEST_P(DamagedTest, IsSetAsideAndWhatIsWholeIsKept)
{
    const Lines records[] = {Record("one", "3"), Record("two", "5"), Record("three", "7")};
    const std::string flags = "1010" + std::string(26, '0');
    const std::string bytes = GetParam().damage(Join(SaveFile(flags, records[0], records[1], records[2])));
    tw.WriteFile("s.ssv", bytes);
    Open();
    const std::vector<std::string> aside = SetAside(tw.Folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(tw.Folder + aside[0]), bytes);
    ASSERT_EQ(tw.Dialogs.Messages.size(), 1u);
    const std::string& box = tw.Dialogs.Messages[0];
    EXPECT_NE(box.find(save + " "), std::string::npos) << box;
    EXPECT_NE(box.find(tw.Folder + aside[0]), std::string::npos) << box;
    EXPECT_NE(box.find(GetParam().said), std::string::npos) << box;

    const Lines now = FileLines(save);
    ASSERT_EQ(now.size(), 139u);
    for (int slot = 1; slot <= 3; ++slot) {
        const bool kept = std::count(GetParam().kept.begin(), GetParam().kept.end(), slot) > 0;
        const Lines want = kept ? records[slot - 1] : ResetRecord();
        const size_t header = static_cast<size_t>(1 + 46 * (slot - 1));
        EXPECT_EQ(Lines(now.begin() + header + 1, now.begin() + header + 37), want) << "slot " << slot;
    }
    EXPECT_EQ(now[0], GetParam().flagsKept ? flags : std::string(30, '0'));
    EXPECT_EQ(F().GlobalFlags[2], GetParam().flagsKept ? 1 : 0);
    // The copy in memory is the file, and reading goes on.
    EXPECT_EQ(F().SaveFile.Lines.Lines(), now);
    EXPECT_EQ(tw.Captions()[0], S("一行目"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTest,
    ::testing::Values(
        DamagedCase{"LastLinesLost", [](const std::string& b) { return b.substr(0, b.size() * 3 / 4); }, {1, 2}, true,
                    "壊れている"},
        DamagedCase{"Garbage", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\xff\xfe garbage"); },
                    {}, false, "しおりのファイルではありません"},
        DamagedCase{"NulInTheThirdRecord",
                    [](const std::string& b) {
                        std::string d = b;
                        d[d.size() - 200] = '\0';
                        return d;
                    },
                    {1, 2}, true, "読み取れたしおり「い」「ろ」と全体のフラグ"},
        DamagedCase{"NulAfterTheLastRecord",
                    [](const std::string& b) {
                        std::string d = b;
                        d.insert(d.size() - 2, std::string(1, '\0'));
                        return d;
                    },
                    {1, 2, 3}, true, "「い」「ろ」「は」"},
        DamagedCase{"SecondHeaderLost",
                    [](const std::string& b) {
                        std::string d = b;
                        d.replace(d.find("sav_2"), 5, "sav_x");
                        return d;
                    },
                    {1, 3}, true, "「い」「は」"},
        DamagedCase{"LargerThanAnySaveFile",
                    [](const std::string& b) { return b + std::string(kMostSaveFileBytes, '\n'); }, {}, false,
                    "大きすぎて"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, AFileSetAsideTodayKeepsAnEarlierOne)
{
    tw.WriteFile("s.ssv", "first");
    Open();
    tw.WriteFile("s.ssv", "second");
    Open();
    const std::vector<std::string> aside = SetAside(tw.Folder);
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> held;
    for (const std::string& name : aside) held.push_back(ReadFileBytes(tw.Folder + name));
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SaveFileTest, AnEmptyFileHasNothingToSetAside)
{
    tw.WriteFile("s.ssv", "\r\n\r\n");
    Open();
    EXPECT_TRUE(SetAside(tw.Folder).empty());
    EXPECT_TRUE(tw.Dialogs.Messages.empty());
    EXPECT_EQ(FileLines(save).size(), 139u);
}

// A file that turns into something else while the story is open (another
// program wrote it) is set aside at the next write too.
TEST_F(SaveFileTest, AFileDamagedWhileOpenIsSetAsideAtTheNextSave)
{
    Open();
    tw.WriteFile("s.ssv", "not a save file any more");
    Run([this] { F().SaveBookmark(2); });
    const std::vector<std::string> aside = SetAside(tw.Folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(tw.Folder + aside[0]), "not a save file any more");
    ASSERT_EQ(tw.Dialogs.Messages.size(), 2u);
    EXPECT_NE(tw.Dialogs.Messages[0].find(tw.Folder + aside[0]), std::string::npos);
    EXPECT_EQ(tw.Dialogs.Messages[1], "しおり「ろ」を、ここに挟みました。");
    EXPECT_EQ(FileLines(save).size(), 139u);
}

// A save or flag write that fails leaves the copy in memory as the file is:
// the slot still holds the place that reached the disk.
TEST_F(UnwritableTest, AFailedSaveLeavesTheSlotAsOnDisk)
{
    Open();
    Run([this] { F().SaveBookmark(1); });  // at the first page
    const Lines kept = F().SaveFile.Lines.Lines();
    F().Advance();  // on to "third"
    F().GlobalFlags[5] = 1;
    ::chmod(tw.Folder.c_str(), 0555);
    ::chmod(save.c_str(), 0444);
    tw.Dialogs.Messages.clear();
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        Run([this] { F().SaveBookmark(1); });
        Run([this] { F().WriteGlobalFlags(); });
    }
    ::chmod(tw.Folder.c_str(), 0777);
    EXPECT_EQ(tw.Dialogs.Messages, (Lines{Created(), Created()}));
    EXPECT_EQ(F().SaveFile.Lines.Lines(), kept);
    EXPECT_EQ(FileLines(save), kept);
    tw.Dialogs.Messages.clear();
    Run([this] { F().LoadBookmark(1); });
    EXPECT_EQ(F().LineCursor, 4);  // the place that was saved: after the first wait
}

// The reasons a write fails, each in the reader's words after the file's name.
TEST(WriteFailure, EachReasonIsSaidInTheReadersWords)
{
    struct Case {
        int error;
        const char* said;
    };
    for (const Case& c : {Case{ENOSPC, "空きがありません"}, Case{EDQUOT, "空きがありません"},
                          Case{EROFS, "読み取り専用"}, Case{EACCES, "許可がありません"},
                          Case{EPERM, "許可がありません"}, Case{ENAMETOOLONG, "名前が長すぎます"},
                          Case{EISDIR, "フォルダがあります"}, Case{ENOENT, "フォルダが見つかりません"}}) {
        try {
            RaiseFileCreateError("/d/s.ssv", c.error);
            ADD_FAILURE() << "no error raised";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message().rfind("ﾌｧｲﾙ /d/s.ssv を作成できません\n", 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(c.said), std::string::npos) << c.error << ": " << e.Message();
        }
    }
}

} // namespace

// Two players on one story: each flag write takes the flags on disk and
// applies only what this player changed since it last read or wrote them.
TEST(TwoPlayers, GlobalFlagsSetInEitherWindowAreKept)
{
    TestPlayer a, b;
    a.Create();
    b.Create();
    const std::string story = a.WriteFile("s.snr", "T\r\none\r\n.w\r\ntwo\r\n.w\r\n");
    a.Player->DropFile(story);
    b.Player->DropFile(story);
    a.Player->GlobalFlags[1] = 1;
    a.Player->WriteGlobalFlags();
    b.Player->GlobalFlags[2] = 1;
    b.Player->SaveBookmark(1);
    a.Player->GlobalFlags[1] = 0;
    a.Player->GlobalFlags[4] = 1;
    a.Player->WriteGlobalFlags();
    EXPECT_EQ(FileLines(ChangeFileExt(story, ".ssv"))[0], "00101" + std::string(25, '0'));
}

// A window opened earlier finds the bookmark another window saved since.
TEST(TwoPlayers, ALoadFindsWhatTheOtherWindowSaved)
{
    TestPlayer a, b;
    a.Create();
    b.Create();
    const std::string story = a.WriteFile("s.snr", "T\r\none\r\n.w\r\ntwo\r\n.w\r\nthree\r\n.w\r\n");
    a.Player->Store.Folder = a.Folder + "reading/";
    a.Player->DropFile(story);
    b.Player->DropFile(story);
    b.Player->Advance();
    b.Player->Advance();  // "three"
    b.Player->SaveBookmark(2);
    a.Dialogs.Messages.clear();
    a.Player->LoadBookmark(2);
    // No "not saved yet" question: the slot holds b's place.
    EXPECT_EQ(a.Dialogs.Messages, (Lines{"しおり「ろ」の場所を見つけました。"}));
    EXPECT_EQ(a.Player->LineCursor, 7);
}
