#include "shell/RunScheduler.h"

#include <QThread>
#include <QTimer>
#include <algorithm>

TRunScheduler::TRunScheduler(QObject* parent) : QObject(parent) {}

bool TRunScheduler::Start(std::function<void()> job)
{
    return fiber_.Start(std::move(job));
}

void TRunScheduler::Sleep(int ms)
{
    ms = std::max(ms, 0);
    if (!fiber_.Inside()) {
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // A precise timer: fade and pan steps are a tenth of a second or more,
    // and a coarse timer may fire up to 5 % late.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this] {
        fiber_.Resume();
        if (!fiber_.Active() && OnJobEnded) OnJobEnded();
    });
    fiber_.Suspend();
}
