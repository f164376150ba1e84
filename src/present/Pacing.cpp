// The waits of the screen: pauses, and the steps of a transition kept to one
// timeline.
#include <algorithm>

#include "present/Screen.h"

void TScreen::Wait(int milliseconds)
{
    // A skip shows every step's picture but waits for none of them; a
    // transition under way goes on from now when the skip ends.
    if (host_.Skipping() || host_.RunEnding()) {
        if (stepDeadline_) stepDeadline_ = Now();
        return;
    }
    const TimePoint start = Now();
    if (stepDeadline_ && PacedSteps) {
        *stepDeadline_ += std::chrono::milliseconds(std::max(milliseconds, 0));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*stepDeadline_ - start).count();
        stage_.SleepStep(milliseconds, static_cast<int>(std::clamp<long long>(left, 0, std::max(milliseconds, 0))));
    } else {
        stage_.Sleep(milliseconds);
    }
    WaitedMilliseconds += std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start).count();
}

TStepTimeline::TStepTimeline(TScreen& screen) : screen_(screen), outer_(!screen.stepDeadline_)
{
    if (outer_) screen_.stepDeadline_ = screen_.Now();
}

TStepTimeline::~TStepTimeline()
{
    if (outer_) screen_.stepDeadline_.reset();
}

