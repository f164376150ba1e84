// Runs the player's work one job at a time on a fiber, so that a pause or a
// transition step waits on a timer while the event loop goes on: the window
// repaints, answers the window system and can be closed, and a run is never
// entered a second time because nothing can start a job while one is active.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

#include "base/Fiber.h"

class TRunScheduler : public QObject {
public:
    explicit TRunScheduler(QObject* parent = nullptr);

    // A job has started and has not ended yet (it may be waiting on a timer).
    bool Busy() const { return fiber_.Active(); }
    // The caller is the job itself.
    bool Inside() const { return fiber_.Inside(); }
    // Starts job at once; returns when it ends or first waits. Only while
    // not Busy(); returns false otherwise.
    bool Start(std::function<void()> job);
    // Inside a job: hands the thread back to the event loop and continues the
    // job when ms have passed. Anywhere else: blocks for ms.
    void Sleep(int ms);
    // A job waiting in Sleep goes on at the event loop's next turn instead
    // of when its time is up. Nothing happens while no job waits.
    void Wake();
    // Called when a job that waited has ended (from the event loop).
    std::function<void()> OnJobEnded;

private:
    TFiber fiber_;
    QTimer* waking_ = nullptr;  // the timer the waiting job goes on at
};
