// The music logic of the main window against the media-player double: which
// player calls ".m", the repeat timer and the reset make in each mode.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "common/Doubles.h"

namespace {

using Calls = std::vector<std::string>;
constexpr TMPModes kPlaying = TMPModes::mpPlaying;
constexpr TMPModes kStopped = TMPModes::mpStopped;
constexpr TMPModes kOpen = TMPModes::mpOpen;
constexpr TMPModes kNotReady = TMPModes::mpNotReady;

// A window reset as an open leaves it, with the player then put into the
// given state. Names starting with "@" are files in the scenario folder.
struct MusicWindow {
    // The double's file name and mode are set directly, and Calls is cleared afterwards, so each
    // test sees only the player calls made by the code it exercises.
    TestPlayer W;
    MusicWindow(const std::string& name, TMPModes mode)
    {
        W.UseLines({"title", "text"});
        W.Music.SetFileName(Path(name));
        W.Music.ModeValue = mode;
        W.Music.Calls.clear();
    }
    std::string Path(const std::string& name) const
    {
        // Only a leading "@" is replaced: "@a.wav" becomes Folder + "a.wav", while "", "nothing"
        // and bare names such as "b.mid" come back unchanged.
        return !name.empty() && name[0] == '@' ? W.Folder + name.substr(1) : name;
    }
    TPlayer& Form() { return *W.Player; }
};

struct ChangeCase {
    const char* what;
    std::string name;   // the player's file name before
    TMPModes mode;      // its mode before
    std::string argument;
    Calls calls;        // "open @x" stands for the scenario folder's x
    std::string nameAfter;
    TMPModes modeAfter;
};

// Makes gtest print the case's description in test names and failure messages instead of the raw
// bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ChangeMusicTable : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeMusicTable, CallsThePlayerAsTheModeRequires)
{
    const ChangeCase& c = GetParam();
    MusicWindow m(c.name, c.mode);
    m.Form().ChangeMusic(c.argument);
    Calls expected;
    // A prefix test: "open @b.mid" becomes "open " + Path("@b.mid"), that is, "open " + Folder +
    // "b.mid"; any other call, such as "stop" or "play", is compared as written.
    for (const auto& call : c.calls)
        expected.push_back(call.rfind("open @", 0) == 0 ? "open " + m.Path(call.substr(5)) : call);
    EXPECT_EQ(m.W.Music.Calls, expected);
    // nameAfter goes through Path as well, so "@b.mid" is compared with the folder-prefixed name,
    // and "nothing" with itself.
    EXPECT_EQ(m.W.Music.FileName(), m.Path(c.nameAfter));
    EXPECT_EQ(m.W.Music.Mode(), c.modeAfter);
}

// The argument is always a bare name. When it differs from the current one, the mode before
// decides the first call: "stop" when playing, "close" when open, and none when stopped or not
// ready. When it names the current track, no call is made whatever the mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, ChangeMusicTable,
    ::testing::Values(
        ChangeCase{"another track while one plays", "@a.wav", kPlaying, "b.mid",
                   {"stop", "open @b.mid", "play"}, "@b.mid", kPlaying},
        ChangeCase{"another track after the last ended", "@a.wav", kStopped, "b.mid",
                   {"open @b.mid", "play"}, "@b.mid", kPlaying},
        ChangeCase{"another track while the device reports open", "@a.wav", kOpen, "b.mid",
                   {"close", "open @b.mid", "play"}, "@b.mid", kPlaying},
        ChangeCase{"a track after a failed open", "@a.wav", kNotReady, "b.mid",
                   {"open @b.mid", "play"}, "@b.mid", kPlaying},
        ChangeCase{"the first track after start-up", "", kNotReady, "b.mid",
                   {"open @b.mid", "play"}, "@b.mid", kPlaying},
        ChangeCase{"the same track while it plays", "@a.wav", kPlaying, "a.wav", {}, "@a.wav", kPlaying},
        ChangeCase{"the same track between its end and the repeat", "@a.wav", kStopped, "a.wav", {},
                   "@a.wav", kStopped},
        ChangeCase{"the same name whose open failed", "@a.wav", kNotReady, "a.wav", {}, "@a.wav", kNotReady},
        ChangeCase{"nothing while a track plays", "@a.wav", kPlaying, "nothing", {"stop"}, "nothing", kStopped},
        ChangeCase{"nothing while the device reports open", "@a.wav", kOpen, "nothing", {"close"}, "nothing",
                   kNotReady},
        ChangeCase{"nothing after the track ended", "@a.wav", kStopped, "nothing", {}, "nothing", kStopped},
        ChangeCase{"nothing with nothing open", "nothing", kNotReady, "nothing", {}, "nothing", kNotReady},
        // A bookmark without music lets the track play on under "nothing";
        // "nothing" never equals the folder-prefixed argument, so it stops.
        ChangeCase{"nothing while a track plays on under nothing", "nothing", kPlaying, "nothing", {"stop"},
                   "nothing", kStopped}));

// The name is taken even though the open throws, and the mode stays not ready. That is why a
// second request for the same name is a no-op and the timer never retries the file.
TEST(ChangeMusic, MissingTrackRaisesTheDeviceErrorOnceAndIsPassedOverAfterwards)
{
    MusicWindow m("nothing", kNotReady);
    const std::string gone = m.Path("@gone.ogg");
    m.W.Music.Missing = {gone};
    EXPECT_THROW(m.Form().ChangeMusic("gone.ogg"), EMCIDeviceError);
    EXPECT_EQ(m.W.Music.FileName(), gone);
    EXPECT_EQ(m.W.Music.Mode(), kNotReady);

    // Only the second request and the timer tick should be recorded here.
    m.W.Music.Calls.clear();
    EXPECT_NO_THROW(m.Form().ChangeMusic("gone.ogg"));
    m.Form().RestartEndedMusic();
    EXPECT_TRUE(m.W.Music.Calls.empty());
}

TEST(ChangeMusic, DeviceErrorReachesTheReaderThroughTheHandler)
{
    MusicWindow m("nothing", kNotReady);
    m.W.Music.Missing = {m.Path("@gone.ogg")};
    m.W.Dialogs.Messages.clear();
    // Guarded is expected to catch the device error and report it as exactly one dialog message,
    // which holds the text of the device error.
    m.Form().Guarded([&] { m.Form().ChangeMusic("gone.ogg"); });
    ASSERT_EQ(m.W.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(m.W.Dialogs.Messages[0], "指定されたファイルが見つかりません");
}

struct TimerCase {
    const char* what;
    std::string name;
    TMPModes mode;
    Calls calls;
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.what; }

class LoopTimerTable : public ::testing::TestWithParam<TimerCase> {};

// Each case starts from a reset window, so one tick's calls are compared against the table as they
// are, with no folder mapping.
TEST_P(LoopTimerTable, RestartsOnlyANamedTrackThatHasStopped)
{
    const TimerCase& c = GetParam();
    MusicWindow m(c.name, c.mode);
    m.Form().RestartEndedMusic();
    EXPECT_EQ(m.W.Music.Calls, c.calls);
}

// The only case that gets a "play" is a stopped mode with a real file name. "nothing" and the
// empty start-up name are never replayed, even when stopped.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoopTimerTable,
    ::testing::Values(TimerCase{"a named track at its end", "@a.wav", kStopped, {"play"}},
                      TimerCase{"a named track playing", "@a.wav", kPlaying, {}},
                      TimerCase{"a named track the device reports open", "@a.wav", kOpen, {}},
                      TimerCase{"a named track whose open failed", "@a.wav", kNotReady, {}},
                      TimerCase{"nothing after a stop", "nothing", kStopped, {}},
                      TimerCase{"nothing while a track plays on", "nothing", kPlaying, {}},
                      TimerCase{"start-up, no name yet", "", kNotReady, {}}));

TEST(BGMLoopTimer, RepeatsATrackEachTimeItEnds)
{
    MusicWindow m("nothing", kNotReady);
    m.Form().ChangeMusic("a.wav");
    // ReachEnd puts the double into the ended state, so the first tick of each round replays the
    // track. The second tick finds it playing and adds nothing.
    for (int round = 0; round < 3; ++round) {
        m.W.Music.ReachEnd();
        m.Form().RestartEndedMusic();
        EXPECT_EQ(m.W.Music.Mode(), kPlaying);
        m.Form().RestartEndedMusic();  // playing: a tick does nothing
    }
    // One open and play from ChangeMusic, then one play for each of the three rounds: five calls
    // in all.
    EXPECT_EQ(m.W.Music.Calls, (Calls{"open " + m.Path("@a.wav"), "play", "play", "play", "play"}));
}

struct ResetCase {
    const char* what;
    TMPModes mode;
    Calls calls;
    TMPModes modeAfter;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.what; }

class ResetMusicTable : public ::testing::TestWithParam<ResetCase> {};

// Starting from "@a.wav" in each mode, the reset must leave the name "nothing". The final tick
// then records no call, even in the stopped case, which would otherwise be replayed.
TEST_P(ResetMusicTable, StopsTheMusicAndNamesNothing)
{
    const ResetCase& c = GetParam();
    MusicWindow m("@a.wav", c.mode);
    m.Form().ResetPlayer();
    EXPECT_EQ(m.W.Music.Calls, c.calls);
    EXPECT_EQ(m.W.Music.FileName(), "nothing");
    EXPECT_EQ(m.W.Music.Mode(), c.modeAfter);
    m.W.Music.Calls.clear();
    m.Form().RestartEndedMusic();
    EXPECT_TRUE(m.W.Music.Calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ResetMusicTable,
    ::testing::Values(ResetCase{"playing: stopped and left open", kPlaying, {"stop"}, kStopped},
                      ResetCase{"open: closed", kOpen, {"close"}, kNotReady},
                      ResetCase{"stopped at its end: left as it is", kStopped, {}, kStopped},
                      ResetCase{"not ready: nothing to do", kNotReady, {}, kNotReady}));

// Sound effects go to the separate Sound double with the folder always prefixed, and the music
// player gets no calls.
TEST(PlaySoundEffect, HandsTheFolderAndArgumentToTheSoundCall)
{
    MusicWindow m("nothing", kNotReady);
    m.Form().PlaySoundEffect("se/door.wav");
    m.Form().PlaySoundEffect("nothing");  // no special meaning for sounds
    EXPECT_EQ(m.W.Sound.Played, (Calls{m.W.Folder + "se/door.wav", m.W.Folder + "nothing"}));
    EXPECT_TRUE(m.W.Music.Calls.empty());
}

} // namespace
