#include "shell/EventLog.h"

#include <QEvent>
#include <QFile>
#include <QWidget>
#include <QWindow>

namespace {

// Read at each use (a getenv), so that a test may set it for one window.
QString LogPath()
{
    return qEnvironmentVariable("QORIX_EVENT_LOG");
}

// Writes "open" once the window is exposed on the screen (not merely shown
// to Qt), so that a script's keys reach it; "closed" when it is hidden.
class ShownWatch : public QObject {
public:
    ShownWatch(QWidget* widget, QString line) : QObject(widget), widget_(widget), line_(std::move(line))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_) {
            if (event->type() == QEvent::Show) {
                QWindow* w = widget_->windowHandle();
                if (w && w != window_) {
                    window_ = w;
                    w->installEventFilter(this);
                }
                if (w && w->isExposed()) Open();
            } else if (event->type() == QEvent::Hide && open_) {
                open_ = false;
                LogEvent(line_ + QStringLiteral(" closed"));
            }
        } else if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() &&
                   widget_->isVisible()) {
            Open();
        }
        return false;
    }

private:
    void Open()
    {
        if (open_) return;
        open_ = true;
        LogEvent(line_ + QStringLiteral(" open"));
    }
    QWidget* widget_;
    QWindow* window_ = nullptr;
    QString line_;
    bool open_ = false;
};

} // namespace

bool EventLogOn()
{
    return !LogPath().isEmpty();
}

void LogEvent(const QString& line)
{
    const QString path = LogPath();
    if (path.isEmpty()) return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text)) log.write(line.toUtf8() + "\n");
}

void LogShownAndHidden(QWidget* widget, const QString& line)
{
    if (EventLogOn() && widget) new ShownWatch(widget, line);
}
