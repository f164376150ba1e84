// A catalogue of the player's limits: pictures made to freeze the window or
// eat its memory, pictures within the limits in formats that need much
// memory, save files in folders others can write to, what a crashed write
// leaves, very long names, and music files that cannot be played. Every row
// is a reader's files and actions on the real player (on the recording
// stage) and what the reader then sees: the text of each message box, and
// the state the player plays on in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <filesystem>
#include <functional>

#include "base/LineList.h"
#include "common/Doubles.h"
#include "player/Player.h"
#include "player/RecordingStage.h"
#include "present/MusicPlayer.h"
#include "widgets/JpegImage.h"
#include "widgets/JpegMaker.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kStory = "T\r\nfirst\r\n.w\r\nsecond\r\n.w\r\nthird\r\n.w\r\n";

// The player as a reader drives it, on real files in a folder of its own,
// which is its program folder too.
class Reader {
public:
    Reader() : allocationLimit_(QImageReader::allocationLimit()) {}
    ~Reader()
    {
        P.reset();  // before the players it uses
        RealMusic.reset();
        RealSound.reset();
        QImageReader::setAllocationLimit(allocationLimit_);
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Dir = MakeTestFolder();
    FakeDialogs Dialogs;
    RecordingSleeper Sleeper;
    TRecordingStage Stage{Dialogs, Sleeper};
    FakeMusicPlayer Music;
    FakeSound Sound;
    std::unique_ptr<IMusicPlayer> RealMusic;
    std::unique_ptr<ISoundPlayer> RealSound;
    std::unique_ptr<TPlayer> P;
    std::string Kept;  // a file's bytes before the reader acted

    // Starts the player as the program does, with the desktop's music
    // player and sound call when asked.
    void Start(bool realAudio = false)
    {
        SetPictureAllocationLimit();
        if (realAudio) {
            RealMusic = CreateMusicPlayer();
            RealSound = CreateSoundPlayer();
        }
        P = std::make_unique<TPlayer>(Stage, realAudio ? *RealMusic : static_cast<IMusicPlayer&>(Music),
                                      realAudio ? *RealSound : static_cast<ISoundPlayer&>(Sound));
        Stage.Attach(*P);
        P->Start(Dir);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        WriteTestFile(Dir + name, bytes);
        return Dir + name;
    }
    void Open(const std::string& name)
    {
        Dialogs.OpenAnswers.push_back(Dir + name);
        P->Guarded([&] { P->ChooseScenario(); });
    }
    // A click after the input timer has ticked.
    void Click()
    {
        P->Guarded([&] { P->UnlockInput(); });
        P->Guarded([&] { P->Advance(); });
    }
    void Save1() { P->Guarded([&] { P->SaveBookmark(1); }); }
    Lines Captions() const
    {
        Lines out;
        const TView view = P->View();
        for (const TLabelState& l : view.Lines) out.push_back(l.Caption);
        return out;
    }
    Lines FileLines(const std::string& name) const
    {
        TStringList l;
        l.LoadFromFile(Dir + name);
        return l.Lines();
    }
    std::string Bytes(const std::string& name) const { return ReadFileBytes(Dir + name); }
    // Names in the folder that only a write in progress may leave.
    Lines Temporaries() const
    {
        Lines found;
        for (const auto& e : fs::directory_iterator(Dir)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(".qx", 0) == 0 || n.find(".tmp-") != std::string::npos) found.push_back(n);
        }
        return found;
    }

private:
    int allocationLimit_;
};

struct Row {
    const char* name;
    std::function<void(Reader&)> prepare;  // makes the files and starts the player
    std::function<void(Reader&)> act;
    // Every message box shown from the start of act, "{dir}" standing for
    // the row's folder. A line "*" stands for any one line: the text of a
    // library, which differs between its versions.
    Lines messages;
    std::function<void(Reader&)> outcome;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::string Expand(std::string text, const std::string& dir)
{
    for (size_t p; (p = text.find("{dir}")) != std::string::npos;) text.replace(p, 5, dir);
    return text;
}

Lines SplitLines(const std::string& text)
{
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

bool Matches(const std::string& seen, const std::string& expected)
{
    const Lines s = SplitLines(seen), e = SplitLines(expected);
    if (s.size() != e.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (e[i] == "*" ? s[i].empty() : s[i] != e[i]) return false;
    return true;
}

// A scenario that shows a picture after its first page.
std::function<void(Reader&)> WithPicture(std::string name, std::function<std::string()> bytes)
{
    return [name, bytes](Reader& r) {
        r.Start();
        r.Write(name, bytes());
        r.Write("s.snr", "T\r\nbefore\r\n.w\r\n.b " + name + "\r\nafter\r\n.w\r\n");
    };
}

void OpenAndClick(Reader& r)
{
    r.Open("s.snr");
    r.Click();
}

// The page stays as it was, and the next click reads on after the failing
// line with no box again.
void ExpectGoesOnPastPicture(Reader& r)
{
    EXPECT_EQ(r.Captions()[0], "before");
    EXPECT_EQ(r.Captions()[1], "");
    EXPECT_EQ(r.P->Screen.Gamen.pixel(320, 240), qRgb(2, 4, 4));  // still the black of the reset
    const size_t boxes = r.Dialogs.Messages.size();
    r.Click();
    EXPECT_EQ(r.Dialogs.Messages.size(), boxes);
    EXPECT_EQ(r.Captions()[1], "after");
}

// The picture is on the screen, through the tint of the lightest level,
// and the story goes on.
void ExpectShown(Reader& r)
{
    EXPECT_EQ(r.Captions()[1], "after");
    const QRgb c = r.P->Screen.Gamen.pixel(320, 240);
    EXPECT_NEAR(qRed(c), 200, 4);
    EXPECT_NEAR(qGreen(c), 100, 4);
    EXPECT_NEAR(qBlue(c), 50, 4);
}

// A bitmap of one colour, made byte by byte: Qt's writer takes seconds for
// the largest.
std::string FlatBmp(int width, int height)
{
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
    std::string b = BmpFileHeader(width, height);
    std::string line(row, '\0');
    for (int x = 0; x < width; ++x) {
        line[3 * static_cast<size_t>(x)] = 50;  // blue, green, red
        line[3 * static_cast<size_t>(x) + 1] = 100;
        line[3 * static_cast<size_t>(x) + 2] = static_cast<char>(200);
    }
    b.reserve(b.size() + static_cast<size_t>(row) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) b += line;
    return b;
}

pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

const QImage& Photo()
{
    static const QImage photo = TestPhoto(64, 48);
    return photo;
}

std::string Tone() { return ReadFileBytes(std::string(QORIX_TEST_DATA) + "/audio/tone440.ogg"); }

// One piano note and the end, or its first half only.
std::string Midi(bool whole)
{
    const std::string track = std::string("\x00\xC0\x00\x00\x90\x45\x7F\x64\x80\x45\x40\x00\xFF\x2F\x00", 15);
    std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0F", 22) + track;
    return whole ? midi : midi.substr(0, midi.size() / 2);
}

std::string MidiOfEmptyTracks(int tracks)
{
    std::string midi = std::string("MThd\0\0\0\6\0\1", 10);
    midi += static_cast<char>(tracks >> 8);
    midi += static_cast<char>(tracks & 0xFF);
    midi += std::string("\0\x60", 2);
    for (int i = 0; i < tracks; ++i) midi += std::string("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
    return midi;
}

// A scenario that starts a track after its first page, and the track.
std::function<void(Reader&)> WithMusic(std::string name, std::function<std::string()> bytes)
{
    return [name, bytes](Reader& r) {
        r.Start(true);
        r.Write(name, bytes());
        r.Write("s.snr", "T\r\nbefore\r\n.w\r\n.m " + name + "\r\nafter\r\n.w\r\n");
    };
}

// The message came once; the next click passes over the line, since the
// player holds its name already, and the story goes on without music.
void ExpectPassedOver(Reader& r)
{
    EXPECT_EQ(r.Captions()[1], "");
    EXPECT_EQ(r.P->BGMPlayer().Mode(), TMPModes::mpNotReady);
    const size_t shown = r.Dialogs.Messages.size();
    r.Click();
    EXPECT_EQ(r.Dialogs.Messages.size(), shown);
    EXPECT_EQ(r.Captions()[1], "after");
}

const std::string kDamagedMusic = "は再生できません (壊れているか、対応していない形式です)\n*";
// A message raised by a scenario line ends with the line's place.
const std::string kAtLine4 = "\ns.snr 4行目";

const Row kRows[] = {
    // ---- Pictures made to freeze the window or eat its memory ------------
    // Every scan is a pass over the whole picture; 694 of them took seconds.
    {"ProgressiveJpegOf694Scans",
     WithPicture("p.jpg", [] { return MakeJpeg(Photo(), JpegKind::Colour, 90, true, ProgressiveScans(3, 694)); }),
     OpenAndClick, {"画像ファイル {dir}p.jpg はプログレッシブ JPEG の走査が多すぎて表示できません (上限 64 回)" + kAtLine4},
     ExpectGoesOnPastPicture},
    // A small file whose header asks for 448 MB.
    {"ProgressiveJpegOf8192x8192",
     WithPicture("p.jpg",
                 [] { return WithDeclaredSize(MakeJpeg(Photo(), JpegKind::Colour, 90, true), 8192, 8192); }),
     OpenAndClick, {"画像ファイル {dir}p.jpg は展開に 448 MB が要るため表示できません (8192 x 8192、上限 384 MB)" + kAtLine4},
     ExpectGoesOnPastPicture},
    {"JpegAtTheScanLimit",
     WithPicture("p.jpg",
                 [] {
                     return MakeJpeg(Flat(64, 48, qRgb(200, 100, 50)), JpegKind::Colour, 95, true,
                                     ProgressiveScans(3, TJPEGImage::MaxScans));
                 }),
     OpenAndClick, {}, ExpectShown},

    // ---- Pictures within the limits that need much memory --------------
    // 137 MB as Qt holds it, past Qt's own limit of 128 MB. The larger ones
    // (a 640 x 60000 bitmap, an 8192 x 8192 PNG) take seconds each here;
    // the widget tests show that Qt allows them.
    {"Bitmap6000x6000", WithPicture("p.bmp", [] { return FlatBmp(6000, 6000); }), OpenAndClick, {}, ExpectShown},

    // ---- Save files ----------------------------------------------------
    // Where earlier versions wrote their temporary files, in a folder that
    // others can write to: links to a file of someone else's.
    {"LinksPlantedAtTheTemporaryNames",
     [](Reader& r) {
         r.Start();
         r.Write("s.snr", kStory);
         r.Kept = "someone else's file";
         r.Write("victim", r.Kept);
         for (const char* name : {"s.ssv", "tempsnr", "mepla.rdf"})
             fs::create_symlink(r.Dir + "victim", r.Dir + name + ".tmp-" + std::to_string(getpid()));
     },
     [](Reader& r) {
         r.Open("s.snr");
         r.Save1();
         r.P->Close();
     },
     {"しおり「い」を、ここに挟みました。"},
     [](Reader& r) {
         EXPECT_EQ(r.Bytes("victim"), r.Kept);
         EXPECT_EQ(r.FileLines("s.ssv").size(), 139u);
         EXPECT_EQ(r.FileLines("mepla.rdf")[0], r.Dir + "s.snr");
     }},
    // The save file's name is as long as the scenario's, 250 bytes; the
    // temporaries' are short.
    {"ScenarioNameOf250Bytes",
     [](Reader& r) {
         r.Start();
         r.Write(std::string(246, 'n') + ".snr", kStory);
     },
     [](Reader& r) {
         r.Open(std::string(246, 'n') + ".snr");
         r.Click();
         r.Save1();
     },
     {"しおり「い」を、ここに挟みました。"},
     [](Reader& r) {
         const Lines save = r.FileLines(std::string(246, 'n') + ".ssv");
         ASSERT_EQ(save.size(), 139u);
         EXPECT_EQ(save[1 + 3], "second");
         EXPECT_TRUE(r.P->View().SaveEnabled);
         EXPECT_TRUE(r.Temporaries().empty());
     }},
    // A player killed while writing: its temporaries go at the next write
    // in the folder, and nothing else does.
    {"WhatAKilledPlayerLeft",
     [](Reader& r) {
         r.Start();
         r.Write("s.snr", kStory);
         const std::string gone = std::to_string(EndedProcess());
         r.Write(".qx" + gone + "-k1ll3d.tmp", "half a save file");
         r.Write("s.ssv.tmp-" + gone, "what earlier versions left");
         r.Write("notes.tmp", "the reader's own");
     },
     [](Reader& r) {
         r.Open("s.snr");
         r.Save1();
     },
     {"しおり「い」を、ここに挟みました。"},
     [](Reader& r) {
         EXPECT_TRUE(r.Temporaries().empty());
         EXPECT_EQ(r.Bytes("notes.tmp"), "the reader's own");
         EXPECT_EQ(r.FileLines("s.ssv").size(), 139u);
     }},

    // ---- Music that cannot be played -----------------------------------
    {"OggCutInHalf", WithMusic("bgm.ogg", [] { return Tone().substr(0, Tone().size() / 2); }), OpenAndClick,
     {"音楽ファイル {dir}bgm.ogg " + kDamagedMusic + kAtLine4}, ExpectPassedOver},
    // It opens, and fails when it starts.
    {"OggCutInItsLastPage", WithMusic("bgm.ogg", [] { return Tone().substr(0, Tone().size() - 1); }),
     OpenAndClick, {"音楽ファイル {dir}bgm.ogg " + kDamagedMusic + kAtLine4}, ExpectPassedOver},
    {"MidiCutInHalf", WithMusic("bgm.mid", [] { return Midi(false); }), OpenAndClick,
     {"音楽ファイル {dir}bgm.mid " + kDamagedMusic + kAtLine4}, ExpectPassedOver},
    {"MidiOf65535Tracks", WithMusic("bgm.mid", [] { return MidiOfEmptyTracks(65535); }), OpenAndClick,
     {"音楽ファイル {dir}bgm.mid " + kDamagedMusic + kAtLine4}, ExpectPassedOver},
    {"MusicThatIsAFolder",
     [](Reader& r) {
         r.Start(true);
         fs::create_directory(r.Dir + "bgm.ogg");
         r.Write("s.snr", "T\r\nbefore\r\n.w\r\n.m bgm.ogg\r\nafter\r\n.w\r\n");
     },
     OpenAndClick, {"音楽ファイル {dir}bgm.ogg を開けません (ファイルではありません)" + kAtLine4}, ExpectPassedOver},
    {"MissingMusic",
     [](Reader& r) {
         r.Start(true);
         r.Write("s.snr", "T\r\nbefore\r\n.w\r\n.m gone.ogg\r\nafter\r\n.w\r\n");
     },
     OpenAndClick, {"音楽ファイル {dir}gone.ogg が見つかりません" + kAtLine4}, ExpectPassedOver},
};

class LimitsTest : public ::testing::TestWithParam<Row> {};

TEST_P(LimitsTest, ReaderSees)
{
    const Row& row = GetParam();
    Reader r;
    row.prepare(r);
    ASSERT_TRUE(r.P) << "the row started no player";
    const size_t before = r.Dialogs.Messages.size();
    row.act(r);
    const Lines seen(r.Dialogs.Messages.begin() + static_cast<long>(before), r.Dialogs.Messages.end());
    ASSERT_EQ(seen.size(), row.messages.size()) << (seen.empty() ? "" : seen.front());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(Matches(seen[i], Expand(row.messages[i], r.Dir))) << seen[i];
    row.outcome(r);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, LimitsTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
