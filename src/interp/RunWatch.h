// Ends a run that can only repeat itself.
#pragma once
#include <array>
#include <chrono>
#include <string>

#include "scenario/StoryPosition.h"

class TStory;

// A run goes on from a state made of where it is, how full the page is, the
// flags, and the names of the pictures and music it will load: nothing else
// decides which line comes next, whether a line stops the run, or whether it
// fails. Once that state recurs within one run, the run will repeat the same
// lines forever without ever waiting for the reader.
//
// The watch compares the state before each line with one saved state, saving
// afresh after 1, 2, 4, 8 ... lines (Brent's cycle detection): constant memory,
// one cheap comparison per line, and a loop of k lines is caught within a few
// rounds of it once entered. A run that ends by itself never repeats a state,
// so it is never cut short, however long it is.
//
// A run whose state never repeats (a counter over many flags) is caught by
// its length instead: more lines than any story executes between two stops,
// or more seconds of work (its waits not counted) than a reader would sit
// through with a window that cannot repaint meanwhile. Seconds are read
// from the player's clock (TPlayer::Now), which tests set. Nor may a run go
// on for longer than MostTimePerRun with its pauses counted: a loop with a
// pause in it never repeats its state for the clock, and holds the window.
class TRunWatch {
public:
    explicit TRunWatch(TStory& form);
    // Called before each line of the run; raises an Exception naming the line
    // that leads back when the state has been seen before.
    void Step();

private:
    bool SameAsSaved();
    void Save();
    [[noreturn]] void Stop(const std::string& why, int at);
    void CheckLength();
    void CheckTime();

    TStory& form_;
    TStoryPosition saved_;
    std::array<unsigned char, 30> savedGlobalFlags_{};
    bool haveSaved_ = false;
    long long power_ = 1;
    long long sinceSave_ = 0;
    int previousLine_ = -1;
    int backFrom_ = -1;  // the latest line after which the run went back up
    long long lines_ = 0;
    long long waitedAtStart_ = 0;
    long long waitedBefore_ = 0;  // the screen's waits as the last line found them
    std::chrono::steady_clock::time_point start_;
};
