// The player as the tools without a window run it: on the recording stage,
// with silent boxes, no waiting and recorded music and sound.
#pragma once
#include "player/Player.h"
#include "player/RecordingStage.h"

struct TWindowlessPlayer {
    TSilentDialogs Dialogs;
    TNoSleep Sleeper;
    TRecordingStage Stage{Dialogs, Sleeper};
    TRecordingMusic Music{Stage};
    TRecordingSound Sound{Stage};
    TPlayer Player{Stage, Music, Sound};

    TWindowlessPlayer() { Stage.Attach(Player); }
};
