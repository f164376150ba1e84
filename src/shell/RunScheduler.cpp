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
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        waking_ = nullptr;
        timer->deleteLater();
        fiber_.Resume();
        if (!fiber_.Active() && OnJobEnded) OnJobEnded();
    });
    waking_ = timer;
    timer->start(ms);
    fiber_.Suspend();
}

void TRunScheduler::Wake()
{
    if (waking_) waking_->start(0);
}
