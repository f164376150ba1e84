// Transition steps keep to deadlines: each wait sleeps only what is left of
// its step once the work since the last one is deducted. Played on a fake
// clock that moves only when the test says so: a sleep moves it by what was
// asked, and the "work" after each sleep by the amount the case gives.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <vector>

#include "present/PictureHelpers.h"

namespace {

using namespace std::chrono_literals;

struct FakeTime {
    TScreen::TimePoint Now{};
    TScreen::TimePoint Start{};
    std::vector<long long> WakeUps;  // ms since Start at the end of each sleep

    // work(i): the work after sleep i, in ms, until the player reads the clock again.
    void Attach(PictureWindow& w, std::function<int(size_t)> work)
    {
        Start = Now = TScreen::TimePoint{} + 1000s;
        w.F().Screen.Clock = [this] { return Now; };
        w.Sleeper.OnSleep = [this, &w, work](int) {
            Now += std::chrono::milliseconds(w.Sleeper.Slept);
            WakeUps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Now - Start).count());
            Now += std::chrono::milliseconds(work(WakeUps.size() - 1));
        };
    }
};

std::vector<long long> Deadlines(const std::vector<int>& steps)
{
    std::vector<long long> d;
    long long t = 0;
    for (int s : steps) d.push_back(t += s);
    return d;
}

} // namespace

TEST(Pacing, TransitionStepsEndAtTheirDeadlines)
{
    struct Case {
        const char* name;
        bool pan;
        std::function<int(size_t)> work;  // after each sleep
    };
    const Case cases[] = {
        {"fade, no work", false, [](size_t) { return 0; }},
        {"fade, 30 ms a step", false, [](size_t) { return 30; }},
        // Loading the new pictures after the fade out takes longer than a
        // step: the next sleep is nothing, the one after it catches up.
        {"fade, slow loading", false, [](size_t i) { return i == 4 ? 300 : 10; }},
        {"pan, 60 ms a step", true, [](size_t) { return 60; }},
        {"pan, one step of 250 ms", true, [](size_t i) { return i == 20 ? 250 : 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWindow w;
        w.F().Screen.Gamen = Filled(1279, 959, kWhite);
        w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, c.pan ? 960 : 480, kWhite));
        w.F().Screen.TransitionMode = "fade";
        w.F().Screen.BackChanged = true;
        w.F().Screen.FadeLevel = 1;
        FakeTime time;
        time.Attach(w, c.work);
        if (c.pan) w.F().Screen.PanVertical();
        else w.F().Screen.Compose();

        // The steps as the scenario's timing has them: 2700 ms for the fade,
        // 2200 + 96 x 100 + 500 for the pan.
        const std::vector<int>& steps = w.Sleeper.Sleeps;
        ASSERT_EQ(steps.size(), c.pan ? 10u + 96u + 1u : 11u);
        EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), c.pan ? 12300 : 2700);
        // Every sleep asked for its deadline minus the clock, never less
        // than nothing; so each step ends on its deadline unless the work
        // before it overran, and the transition ends on time.
        ASSERT_EQ(w.Sleeper.StepSleeps.size(), steps.size());
        const std::vector<long long> deadlines = Deadlines(steps);
        long long now = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const long long expected = std::max(0LL, deadlines[i] - now);
            EXPECT_EQ(w.Sleeper.StepSleeps[i], expected) << i;
            EXPECT_EQ(time.WakeUps[i], std::max(deadlines[i], now)) << i;
            now = time.WakeUps[i] + c.work(i);
        }
        EXPECT_EQ(time.WakeUps.back(), deadlines.back());
    }
}

TEST(Pacing, EachTransitionStartsItsOwnTimelineAndPausesAreNotPaced)
{
    PictureWindow w;
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Filled(640, 480, kWhite));
    w.F().Screen.TransitionMode = "fade";
    w.F().Screen.BackChanged = true;
    FakeTime time;
    time.Attach(w, [](size_t) { return 50; });
    w.F().Screen.Compose();
    ASSERT_EQ(w.Sleeper.StepSleeps.size(), 11u);
    EXPECT_EQ(w.Sleeper.StepSleeps.front(), 220);

    // Long after: a pause sleeps all of its time, and the next fade starts
    // from its own beginning, not from the old deadlines.
    time.Now += 10s;
    w.Sleeper.StepSleeps.clear();
    w.Sleeper.Sleeps.clear();
    w.F().Screen.Wait(700);
    EXPECT_EQ(w.Sleeper.Sleeps, std::vector<int>{700});
    EXPECT_TRUE(w.Sleeper.StepSleeps.empty());
    w.F().Screen.BackChanged = true;
    w.F().Screen.Compose();
    ASSERT_EQ(w.Sleeper.StepSleeps.size(), 11u);
    EXPECT_EQ(w.Sleeper.StepSleeps[0], 220);
    EXPECT_EQ(w.Sleeper.StepSleeps[1], 170);
    EXPECT_EQ(w.Sleeper.StepSleeps[10], 450);
}
