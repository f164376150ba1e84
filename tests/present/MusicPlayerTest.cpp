// The SDL music player and sound call, heard through SDL's disk driver: every
// test opens the device anew with SDL_AUDIODRIVER=disk and reads back the
// samples written to SDL_DISKAUDIOFILE (16-bit stereo at 44.1 kHz, the format
// the player asks for). The disk driver writes at real-time pace, so waits
// are kept short; tracks that play in the background of a test are long, so
// that a test thread held up by a loaded machine still finds them playing.
// Nothing here compares a measured time with a limit: the checks are on what
// the mixer wrote, frame by frame, and waits end when the player says so
// (within a limit only a hang reaches). How soon an end is seen and a track
// restarted is measured in bench/audio.cpp.
//
// Most tracks are constant levels rather than tones: the mixer adds music and
// sound exactly, so the level written at each moment says which files are
// sounding, and from where in the file.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <SDL.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "base/Errors.h"
#include "common/Doubles.h"
#include "common/WavMaker.h"
#include "present/MusicPlayer.h"

namespace {

constexpr int kRate = 44100;

double FramesToMs(long frames) { return frames * 1000.0 / kRate; }
long MsToFrames(double ms) { return static_cast<long>(ms * kRate / 1000.0); }

// A 16-bit stereo WAV at the device rate, both channels the same.
std::string Wav(const std::vector<int>& frames) { return StereoWav(frames, kRate); }

// Constant levels for the given times: (ms, level) pieces.
std::string LevelWav(const std::vector<std::pair<int, int>>& pieces)
{
    std::vector<int> frames;
    for (auto [ms, level] : pieces) frames.insert(frames.end(), static_cast<size_t>(MsToFrames(ms)), level);
    return Wav(frames);
}

// A 441 Hz tone: a period is exactly 100 frames.
std::string SineWav(int ms, double amplitude)
{
    std::vector<int> frames;
    for (long i = 0; i < MsToFrames(ms); ++i)
        frames.push_back(static_cast<int>(amplitude * 32767 * std::sin(2 * M_PI * static_cast<double>(i) / 100.0)));
    return Wav(frames);
}

// A one-track MIDI file: one piano note of the given length, then the end.
// The tempo makes one tick a millisecond.
std::string NoteMidi(int ms)
{
    std::string track;
    track += std::string("\x00\xFF\x51\x03\x01\x77\x00", 7);  // 96000 us per quarter, 96 ticks
    track += std::string("\x00\xC0\x00", 3);                  // acoustic grand piano
    track += std::string("\x00\x90\x45\x7F", 4);              // A4 on, full velocity
    std::string delta;                                        // variable-length ms
    for (int v = ms, first = 1; first || v > 0; v >>= 7, first = 0)
        delta.insert(delta.begin(), static_cast<char>((v & 0x7F) | (first ? 0 : 0x80)));
    track += delta + std::string("\x80\x45\x40", 3);
    track += std::string("\x00\xFF\x2F\x00", 4);
    const auto be = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(96, 2) + "MTrk" + be(static_cast<uint32_t>(track.size()), 4) +
           track;
}

std::string Fixture(const char* name) { return std::string(QORIX_TEST_DATA) + "/audio/" + name; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Spins the event loop, so the window's timers run, for the given time. The
// timer is precise: a timer of the window due before it has run when it ends.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until the condition holds; false when a hang keeps it
// from ever holding.
bool RunUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        RunFor(2);
    }
    return true;
}

// The levels heard in order, silence and consecutive repeats left out. With
// constant-level files every frame holds one of the sums of the files playing.
std::vector<int> Levels(const std::vector<int16_t>& left)
{
    std::vector<int> out;
    for (int16_t s : left)
        if (s != 0 && (out.empty() || out.back() != s)) out.push_back(s);
    return out;
}

double MsAtLevel(const std::vector<int16_t>& left, int level)
{
    long n = 0;
    for (int16_t s : left) n += s == level;
    return FramesToMs(n);
}

// Stretches of sound, [first, last] frame above the threshold, split where
// there is more than 5 ms below it.
struct Span {
    long First, Last;
};

std::vector<Span> Sounding(const std::vector<int16_t>& left, int threshold = 300)
{
    std::vector<Span> spans;
    const long gap = MsToFrames(5);
    for (long i = 0; i < static_cast<long>(left.size()); ++i) {
        if (std::abs(left[static_cast<size_t>(i)]) <= threshold) continue;
        if (spans.empty() || i - spans.back().Last > gap)
            spans.push_back({i, i});
        else
            spans.back().Last = i;
    }
    return spans;
}

int Peak(const std::vector<int16_t>& left)
{
    int peak = 0;
    for (int16_t s : left) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Each test gets the disk driver and a fresh output file; the device is opened
// by the first player that needs it and closed with the last player.
class DiskAudio : public ::testing::Test {
protected:
    TestWindow W;  // for its folder and its doubles
    std::string Out;
    SDL_LogOutputFunction log_ = nullptr;
    void* logData_ = nullptr;

    void SetUp() override
    {
        Out = W.Folder + "out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Out.c_str(), 1);
        // The disk driver announces itself on every open.
        SDL_LogGetOutputFunction(&log_, &logData_);
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    }
    void TearDown() override
    {
        SDL_LogSetOutputFunction(log_, logData_);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // The frames the disk driver has written so far: where the mixer's own
    // timeline stands, give or take the buffer being mixed and the file's
    // own buffer (kSlack).
    long FramesWritten() const
    {
        struct stat st {};
        return ::stat(Out.c_str(), &st) == 0 ? static_cast<long>(st.st_size / 4) : 0;
    }
    // One mixer buffer (1024 frames) being mixed while the file holds the
    // one before, the file's stdio buffer (8 KB, 2048 frames), and one more.
    static constexpr long kSlack = 4 * 1024;

    // Spins the event loop until the mixer has mixed at least ms more of its
    // own timeline: a loaded machine may run the test on and leave the
    // mixer's thread waiting, so a test that wants a track heard for a while
    // waits for the frames, not for the clock.
    void MixFor(int ms) const
    {
        const long until = FramesWritten() + MsToFrames(ms) + kSlack;
        EXPECT_TRUE(RunUntil([&] { return FramesWritten() >= until; })) << "the mixer stopped writing";
    }

    // The left channel of what was written; every player must be gone.
    std::vector<int16_t> Left() const
    {
        const std::string raw = ReadAll(Out);
        std::vector<int16_t> left;
        for (size_t i = 0; i + 4 <= raw.size(); i += 4)
            left.push_back(static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
        return left;
    }
};

// A main window on the real player and sound call, with a scenario folder:
// its timer repeats the music.
struct AudioWindow {
    explicit AudioWindow(TestWindow& w) : Music(CreateMusicPlayer()), Sound(CreateSoundPlayer())
    {
        Services s;
        s.Dialogs = &w.Dialogs;
        s.Sleeper = &w.Sleeper;
        s.DisplayModes = &w.Display;
        s.Music = Music.get();
        s.Sound = Sound.get();
        s.ProgramFolder = w.Folder;
        Window = std::make_unique<TMainForm>(s);
        Form = &Window->Player;
        Form->ResetPlayer();
        Form->ScenarioFolder = w.Folder;
    }
    std::unique_ptr<IMusicPlayer> Music;
    std::unique_ptr<ISoundPlayer> Sound;
    std::unique_ptr<TMainForm> Window;  // destroyed first
    TPlayer* Form = nullptr;            // the window's player
};

// ---- Formats ------------------------------------------------------------------

struct FormatCase {
    const char* what;
    std::string file;  // written into the folder from the bytes, or a fixture
    std::string bytes;
    std::string name;  // as the scenario names it
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

// Each format is heard, once per Play, and its end is reported: the test
// restarts the track the moment the player reports it stopped. In the
// mixer's timeline each play is whole, the end was mixed before it was
// reported, and the restart is mixed right after the Play that asked for it.
class FormatPlays : public DiskAudio, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatPlays, HeardOncePerPlayAndItsEndReportedAtOnce)
{
    const FormatCase& c = GetParam();
    if (!c.bytes.empty()) W.WriteFile(c.file, c.bytes);
    struct Restart {
        long endSeen;  // frames written when the player reported the end
        long played;   // frames written when Play had returned
    };
    std::vector<Restart> restarts;
    {
        auto music = CreateMusicPlayer();
        music->SetFileName(c.bytes.empty() ? Fixture(c.file.c_str()) : W.Folder + c.name);
        music->Open();
        EXPECT_EQ(music->Mode(), TMPModes::mpStopped);
        music->Play();
        EXPECT_EQ(music->Mode(), TMPModes::mpPlaying);
        EXPECT_EQ(CurrentAudioDriver(), "disk");
        const bool ended = RunUntil([&] {
            if (music->Mode() != TMPModes::mpStopped) return false;
            if (restarts.size() == 2) return true;
            const long seen = FramesWritten();
            music->Play();
            restarts.push_back({seen, FramesWritten()});
            return false;
        });
        EXPECT_TRUE(ended) << c.what << ": the end of the third play was never reported";
    }
    ASSERT_EQ(restarts.size(), 2u) << c.what;
    const auto left = Left();
    const auto spans = Sounding(left);
    EXPECT_GT(Peak(left), 8000);
    ASSERT_EQ(spans.size(), 3u) << c.what << ": three plays, the mixer looping none";
    for (const Span& s : spans) EXPECT_NEAR(s.Last - s.First, MsToFrames(100), MsToFrames(12)) << c.what;
    for (size_t i = 0; i < 2; ++i) {
        // Reported once mixed: the play's last frame lies before what the
        // driver had written by then (give or take its buffers).
        EXPECT_LE(spans[i].Last, restarts[i].endSeen + kSlack) << c.what << ": end reported early, play " << i;
        // Mixed right after Play returned, in the mixer's own timeline.
        EXPECT_GT(spans[i + 1].First, spans[i].Last) << c.what;
        EXPECT_LE(spans[i + 1].First, restarts[i].played + kSlack) << c.what << ": restart " << i << " mixed late";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatPlays,
                         ::testing::Values(FormatCase{"WAV", "tone.wav", SineWav(100, 0.5), "tone.wav"},
                                           FormatCase{"OGG", "tone440.ogg", "", ""},
                                           FormatCase{"MIDI", "note.mid", NoteMidi(100), "note.mid"}));

// The window's own 300 ms timer repeats a track: after each end the timer
// plays it again, whole, and the mixer mixes it as soon as the timer has
// started it. How long the silence lasts is the timer's period and the
// machine's load: bench/audio.cpp measures it.
class LoopTimer : public DiskAudio, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LoopTimer, RepeatsTheTrackAfterItsEnd)
{
    const FormatCase& c = GetParam();
    W.WriteFile(c.file, c.bytes);
    std::vector<long> restarted;  // frames written when the timer had started it again
    {
        AudioWindow a(W);
        RunFor(200);
        a.Form->ChangeMusic(c.name);
        bool stopped = false;
        // Two repeats, and the end of the second.
        const bool repeated = RunUntil([&] {
            const bool now = a.Music->Mode() == TMPModes::mpStopped;
            if (stopped && !now) restarted.push_back(FramesWritten());
            stopped = now;
            return restarted.size() == 2 && now;
        });
        EXPECT_TRUE(repeated) << c.what << ": the timer did not play the track again twice";
    }
    const auto spans = Sounding(Left());
    ASSERT_EQ(restarted.size(), 2u) << c.what;
    ASSERT_GE(spans.size(), 3u) << c.what;
    // Each repeat whole: as long as the first play (a note's decay makes
    // MIDI's sounding part shorter than the file).
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(spans[i].Last - spans[i].First, spans[0].Last - spans[0].First, MsToFrames(1))
            << c.what;
    EXPECT_GT(spans[0].Last - spans[0].First, MsToFrames(30)) << c.what;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GT(spans[i + 1].First, spans[i].Last) << c.what << ": a repeat before the end";
        EXPECT_LE(spans[i + 1].First, restarted[i] + kSlack) << c.what << ": repeat " << i << " mixed late";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoopTimer,
    // Old scenarios name files as a case-blind file system found them.
    ::testing::Values(FormatCase{"WAV", "tone.wav", SineWav(60, 0.5), "TONE.WAV"},
                      FormatCase{"MIDI", "note.mid", NoteMidi(60), "note.mid"}));

// ---- The music commands --------------------------------------------------------

constexpr int kMark = 9000;  // the first 30 ms of a track: where it starts

TEST_F(DiskAudio, SameTrackAgainDoesNotRestartIt)
{
    W.WriteFile("a.wav", LevelWav({{30, kMark}, {5000, 3000}}));
    {
        AudioWindow a(W);
        a.Form->ChangeMusic("a.wav");
        MixFor(100);
        a.Form->ChangeMusic("a.wav");
        MixFor(100);
        EXPECT_EQ(a.Music->Mode(), TMPModes::mpPlaying);
    }
    const auto left = Left();
    EXPECT_EQ(Levels(left), (std::vector<int>{kMark, 3000}));
    EXPECT_NEAR(MsAtLevel(left, kMark), 30.0, 1.0);
}

TEST_F(DiskAudio, AnotherTrackStopsTheOldAndStartsFromItsBeginning)
{
    W.WriteFile("a.wav", LevelWav({{30, kMark}, {5000, 3000}}));
    W.WriteFile("b.wav", LevelWav({{30, kMark + 1}, {5000, 5000}}));
    {
        AudioWindow a(W);
        a.Form->ChangeMusic("a.wav");
        MixFor(100);
        a.Form->ChangeMusic("b.wav");
        EXPECT_EQ(a.Music->FileName(), W.Folder + "b.wav");
        MixFor(100);
    }
    EXPECT_EQ(Levels(Left()), (std::vector<int>{kMark, 3000, kMark + 1, 5000}));
}

// Three ways to silence, as the music command, the reset and a bookmark
// without music give them. A track is playing when they come: a long one
// that they cut, or a 200 ms one that a bookmark lets play to its end.
struct SilenceCase {
    const char* what;
    std::function<void(TPlayer&)> act;
    bool playsToItsEnd;  // a bookmark lets the track finish
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.what; }

class Silence : public DiskAudio, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(Silence, NoRepeatAfterwards)
{
    const SilenceCase& c = GetParam();
    const int length = c.playsToItsEnd ? 170 : 5000;
    W.WriteFile("a.wav", LevelWav({{30, kMark}, {length, 3000}}));
    {
        AudioWindow a(W);
        a.Form->ChangeMusic("a.wav");
        MixFor(60);
        c.act(*a.Form);
        EXPECT_EQ(a.Music->FileName(), "nothing");
        if (c.playsToItsEnd) {
            EXPECT_TRUE(RunUntil([&] { return a.Music->Mode() == TMPModes::mpStopped; })) << "its end never came";
        }
        // Past a tick of the window's 300 ms loop timer after the end: that
        // timer is due before this one.
        RunFor(310);
    }
    const auto left = Left();
    const auto levels = Levels(left);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0], kMark);
    EXPECT_LE(MsAtLevel(left, kMark), 31.0) << "not started again";
    if (c.playsToItsEnd) {
        EXPECT_EQ(levels, (std::vector<int>{kMark, 3000}));
        EXPECT_NEAR(MsAtLevel(left, 3000), 170.0, 1.0);
    } else {
        EXPECT_LE(levels.size(), 2u);
        EXPECT_LT(MsAtLevel(left, 3000), length - 1.0) << "stopped before its end";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Silence,
    ::testing::Values(SilenceCase{"music command nothing", [](TPlayer& f) { f.ChangeMusic("nothing"); }, false},
                      SilenceCase{"player reset", [](TPlayer& f) { f.ResetPlayer(); }, false},
                      // What loading a bookmark does with its music line "nothing".
                      SilenceCase{"bookmark without music",
                                  [](TPlayer& f) { f.BGMPlayer().SetFileName("nothing"); }, true}));

TEST_F(DiskAudio, BookmarkWithMusicPlaysItFromTheBeginning)
{
    W.WriteFile("a.wav", LevelWav({{30, kMark}, {5000, 3000}}));
    W.WriteFile("b.wav", LevelWav({{30, kMark + 1}, {5000, 5000}}));
    {
        AudioWindow a(W);
        a.Form->ChangeMusic("b.wav");
        MixFor(100);
        a.Form->ChangeMusic("a.wav");
        MixFor(100);
        // The bookmark's music line names b.wav, which was heard before.
        IMusicPlayer& p = a.Form->BGMPlayer();
        p.SetFileName(W.Folder + "b.wav");
        p.Open();
        p.Play();
        MixFor(100);
    }
    EXPECT_EQ(Levels(Left()), (std::vector<int>{kMark + 1, 5000, kMark, 3000, kMark + 1, 5000}));
}

TEST_F(DiskAudio, StopKeepsThePlaceAndPlayGoesOnFromIt)
{
    // Stopped within its first part, however late the test gets there.
    W.WriteFile("a.wav", LevelWav({{2000, 2000}, {100, 4000}}));
    {
        auto music = CreateMusicPlayer();
        music->SetFileName(W.Folder + "a.wav");
        music->Open();
        music->Play();
        MixFor(60);
        music->Stop();
        EXPECT_EQ(music->Mode(), TMPModes::mpStopped);
        MixFor(100);
        music->Play();
        EXPECT_TRUE(RunUntil([&] { return music->Mode() == TMPModes::mpStopped; })) << "its end never came";
    }
    const auto left = Left();
    const auto spans = Sounding(left, 1000);
    ASSERT_EQ(spans.size(), 2u) << "a pause, then the rest";
    EXPECT_EQ(Levels(left), (std::vector<int>{2000, 4000}));
    EXPECT_NEAR(MsAtLevel(left, 2000) + MsAtLevel(left, 4000), 2100.0, 1.0) << "nothing played twice";
}

TEST_F(DiskAudio, MissingTrackRaisesTheDeviceErrorAndTheNextClickPassesOverIt)
{
    {
        AudioWindow a(W);
        const std::string name = S("曲.mid");
        a.Form->Script = TScript::FromLines(std::vector<std::string>{"T", ".m " + name, "text", ".w", ".e"});
        const auto click = [&] { a.Form->Guarded([&] { a.Form->Advance(); }); };
        click();
        ASSERT_EQ(W.Dialogs.Messages.size(), 1u);
        EXPECT_NE(W.Dialogs.Messages[0].find("曲.mid"), std::string::npos) << W.Dialogs.Messages[0];
        EXPECT_EQ(a.Form->View().Lines[0].Caption, "");
        EXPECT_EQ(a.Music->FileName(), W.Folder + name);
        EXPECT_EQ(a.Music->Mode(), TMPModes::mpNotReady);

        click();
        EXPECT_EQ(W.Dialogs.Messages.size(), 1u);
        EXPECT_EQ(a.Form->View().Lines[0].Caption, "text");
        RunFor(350);
        EXPECT_EQ(a.Music->Mode(), TMPModes::mpNotReady) << "the timer leaves it";

        W.WriteFile("bad.ogg", "not a sound file at all");
        EXPECT_THROW(a.Form->ChangeMusic("bad.ogg"), EMCIDeviceError);
    }
    EXPECT_TRUE(Levels(Left()).empty());
}

TEST_F(DiskAudio, PlayAndStopWithoutAnOpenFileRaiseTheDeviceError)
{
    auto music = CreateMusicPlayer();
    EXPECT_EQ(music->Mode(), TMPModes::mpNotReady);
    EXPECT_THROW(music->Play(), EMCIDeviceError);
    EXPECT_THROW(music->Stop(), EMCIDeviceError);
    EXPECT_NO_THROW(music->Close());
}

// ---- Sound effects ---------------------------------------------------------------

const std::string kDamaged = "は再生できません (壊れているか、対応していない形式です)";

TEST_F(DiskAudio, SoundMixesOverTheMusicAndTheNextCutsItOff)
{
    W.WriteFile("m.wav", LevelWav({{6000, 3000}}));
    W.WriteFile("long.wav", LevelWav({{5000, 4000}}));
    W.WriteFile("short.wav", LevelWav({{100, 10000}}));
    {
        AudioWindow a(W);
        a.Form->ChangeMusic("m.wav");
        MixFor(100);
        a.Form->PlaySoundEffect("long.wav");
        MixFor(100);
        a.Form->PlaySoundEffect("short.wav");
        // Until the mixer is well past the short sound's end.
        const long from = FramesWritten();
        EXPECT_TRUE(RunUntil([&] { return FramesWritten() > from + MsToFrames(100) + 2 * kSlack; }));
        EXPECT_EQ(a.Music->Mode(), TMPModes::mpPlaying) << "the sounds leave the music alone";
    }
    const auto left = Left();
    EXPECT_EQ(Levels(left), (std::vector<int>{3000, 7000, 13000, 3000}));
    EXPECT_NEAR(MsAtLevel(left, 13000), 100.0, 1.0);
}

// A sound that cannot be played is silent and cuts off the last, and the
// error box names it: missing, or no sound the mixer can decode. "nothing"
// cuts off without a word.
TEST_F(DiskAudio, SoundThatCannotBePlayedIsSilentCutsOffTheLastAndIsNamed)
{
    W.WriteFile("long.wav", LevelWav({{5000, 4000}}));
    W.WriteFile("bad.wav", "RIFF....WAVEjunk");
    {
        AudioWindow a(W);
        a.Form->PlaySoundEffect("long.wav");
        MixFor(100);
        a.Form->PlaySoundEffect("missing.wav");
        MixFor(100);
        a.Form->PlaySoundEffect("bad.wav");
        a.Form->PlaySoundEffect("nothing");
        RunFor(50);
        const std::vector<std::string>& boxes = W.Dialogs.Messages;
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], "効果音ファイル " + W.Folder + "missing.wav が見つかりません");
        const std::string bad = "効果音ファイル " + W.Folder + "bad.wav " + kDamaged + "\n";
        EXPECT_EQ(boxes[1].substr(0, bad.size()), bad) << boxes[1];
        EXPECT_GT(boxes[1].size(), bad.size()) << "the mixer's own text follows";
    }
    const auto left = Left();
    EXPECT_EQ(Levels(left), (std::vector<int>{4000}));
    EXPECT_LT(MsAtLevel(left, 4000), 4999.0) << "cut off";
}

// ---- No sound device -------------------------------------------------------------

struct DeviceCase {
    const char* what;
    const char* driver;
    const char* file;  // SDL_DISKAUDIOFILE, or null to keep the fixture's
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.what; }

class NoDevice : public DiskAudio, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(NoDevice, StoryPlaysSilentlyWithTheUsualModes)
{
    const DeviceCase& c = GetParam();
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.file) setenv("SDL_DISKAUDIOFILE", c.file, 1);
    W.WriteFile("a.wav", LevelWav({{100, 3000}}));
    AudioWindow a(W);
    a.Form->PlaySoundEffect("a.wav");
    EXPECT_NO_THROW(a.Form->ChangeMusic("a.wav"));
    EXPECT_EQ(CurrentAudioDriver(), "dummy");
    EXPECT_EQ(a.Music->Mode(), TMPModes::mpPlaying);
    // The silent track still ends, and the timer repeats it.
    bool ended = false;
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !ended && std::chrono::steady_clock::now() < limit;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = a.Music->Mode() == TMPModes::mpStopped;
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(RunUntil([&] { return a.Music->Mode() == TMPModes::mpPlaying; })) << "repeated by the timer";
    a.Form->ChangeMusic("nothing");
    EXPECT_EQ(a.Music->Mode(), TMPModes::mpStopped);
    EXPECT_THROW(a.Form->ChangeMusic("gone.wav"), EMCIDeviceError) << "a missing file is still an error";
    EXPECT_TRUE(W.Dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NoDevice,
    ::testing::Values(DeviceCase{"driver that does not exist", "no-such-driver", nullptr},
                      // The disk driver cannot create its file: as a busy device.
                      DeviceCase{"device that cannot be opened", "disk", "/nonexistent-dir/out.raw"}));

// ---- Files that cannot be played -------------------------------------------------

// A MIDI file of the given number of tracks, each of them empty.
std::string ManyTrackMidi(int tracks)
{
    const auto be = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string midi = "MThd" + be(6, 4) + be(1, 2) + be(static_cast<uint32_t>(tracks), 2) + be(96, 2);
    for (int i = 0; i < tracks; ++i) midi += "MTrk" + be(4, 4) + std::string("\x00\xFF\x2F\x00", 4);
    return midi;
}

struct BadTrack {
    const char* what;
    std::string name;
    std::function<void(const std::string& path)> make;
    // The first line of the message, after "音楽ファイル <path> ".
    std::string problem;
    bool libraryText;  // the mixer's own text follows on a second line
    bool mayPlay;      // a decoder may take it as it stands (MIDI without TiMidity's patches)
};

void PrintTo(const BadTrack& c, std::ostream* os) { *os << c.what; }

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }


// Every file that cannot be played gets a message in the player's words
// that names it, never the mixer's text alone, and the player stays closed
// so that the repeat timer leaves it.
class UnplayableTrack : public ::testing::TestWithParam<BadTrack> {
protected:
    std::string Dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/qorix-music-XXXXXX";
        Dir = std::string(mkdtemp(tmpl)) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
};

TEST_P(UnplayableTrack, MessageNamesTheFileAndSaysWhatIsWrong)
{
    const BadTrack& c = GetParam();
    const std::string path = Dir + c.name;
    c.make(path);
    auto music = CreateMusicPlayer();
    music->SetFileName(path);
    std::string message;
    try {
        music->Open();
        music->Play();
    } catch (const EMCIDeviceError& e) {
        message = e.Message();
    }
    if (message.empty()) {
        ASSERT_TRUE(c.mayPlay) << "no error";
        std::printf("[ note     ] %s: played, as this decoder takes it\n", c.what);
        return;
    }
    const std::string first = message.substr(0, message.find('\n'));
    EXPECT_EQ(first, "音楽ファイル " + path + " " + c.problem);
    if (c.libraryText) {
        ASSERT_NE(message.find('\n'), std::string::npos) << message;
        const std::string library = message.substr(message.find('\n') + 1);
        EXPECT_FALSE(library.empty());
        EXPECT_EQ(library.find('\n'), std::string::npos) << message;
    } else {
        EXPECT_EQ(message, first);
    }
    EXPECT_EQ(music->Mode(), TMPModes::mpNotReady);
    EXPECT_THROW(music->Play(), EMCIDeviceError);
}

const std::string& Tone()
{
    static const std::string tone = ReadAll(Fixture("tone440.ogg"));
    return tone;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableTrack,
    ::testing::Values(
        BadTrack{"missing", "gone.ogg", [](const std::string&) {}, "が見つかりません", false, false},
        BadTrack{"folder", "folder.ogg", [](const std::string& p) { std::filesystem::create_directory(p); },
                 "を開けません (ファイルではありません)", false, false},
        BadTrack{"named pipe", "pipe.ogg", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
                 "を開けません (ファイルではありません)", false, false},
        BadTrack{"no sound at all", "text.ogg", [](const std::string& p) { WriteBytes(p, "not a sound file"); },
                 kDamaged, true, false},
        // Cut in its headers: the mixer cannot open it.
        BadTrack{"OGG cut in half", "half.ogg",
                 [](const std::string& p) { WriteBytes(p, Tone().substr(0, Tone().size() / 2)); }, kDamaged, true,
                 false},
        // Cut in its last page: it opens, and fails when it is started.
        BadTrack{"OGG without its last byte", "short.ogg",
                 [](const std::string& p) { WriteBytes(p, Tone().substr(0, Tone().size() - 1)); }, kDamaged, true,
                 false},
        BadTrack{"MIDI cut in half", "half.mid",
                 [](const std::string& p) { WriteBytes(p, NoteMidi(100).substr(0, NoteMidi(100).size() / 2)); },
                 kDamaged, true, true},
        BadTrack{"MIDI of 65535 tracks", "tracks.mid",
                 [](const std::string& p) { WriteBytes(p, ManyTrackMidi(65535)); }, kDamaged, true, true},
        BadTrack{"unknown kind", "tune.xyz", [](const std::string& p) { WriteBytes(p, std::string(4000, '\x11')); },
                 kDamaged, true, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

} // namespace
