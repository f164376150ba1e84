// A drag source for the end-to-end tests: a small window at the top left of
// the screen that starts dragging the files named on its command line when
// the button is pressed on it, so that a script drops them on the player
// with xdotool (press here, move there, release) as a file manager would.
//
//   drag-file FILE...
//
// It prints "started" when the drag begins, "accepted" when the window under
// the pointer takes it, and "dropped" or "ignored" at the end.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel(QStringLiteral("drag")), urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        // What the script waits for: the drag under way, then a window that
        // takes it under the pointer, before it lets the button go.
        QObject::connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction a) {
            if (a != Qt::IgnoreAction) {
                std::printf("accepted\n");
                std::fflush(stdout);
            }
        });
        std::printf("started\n");
        std::fflush(stdout);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "ignored" : "dropped");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource w(urls);
    w.setWindowTitle(QStringLiteral("drag-file"));
    w.setGeometry(0, 0, 120, 80);
    w.show();
    return app.exec();
}
