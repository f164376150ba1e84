// The reader's backdrop behind the text: a translucent dark band behind the
// page's lines and one behind each other label with text (the speaker, the
// answers). It lies over the picture as a component of its own, so the
// picture, bookmarks and every copy of the screen picture never hold it.
#pragma once
#include <QColor>
#include <QRegion>
#include <QWidget>
#include <vector>

class TShadowLabel;

enum class TBackdrop {
    None = 0,   // the picture as the author drew it
    Light = 1,  // 薄く
    Dark = 2,   // 濃く
};

// How much of the band's black covers what lies under it, of 255. Either band
// over pure white is dark enough that white text keeps 4.5:1 on it, and the
// text colours used on a band (player/View.h) keep that too.
int BackdropAlpha(TBackdrop level);
// The band's colour as painted, alpha included.
QColor BackdropColor(TBackdrop level);

class TTextBackdrop : public QWidget {
public:
    explicit TTextBackdrop(QWidget* parent = nullptr);

    TBackdrop Level() const { return level_; }
    void SetLevel(TBackdrop level);
    // The page's lines, top to bottom: one band from the first shown line
    // with text to the last. Every other label gets a band of its own around
    // its text while it is shown.
    void SetLabels(std::vector<TShadowLabel*> lines, std::vector<TShadowLabel*> others);

    // The bands, in this component's coordinates; none at TBackdrop::None.
    std::vector<QRect> Bands() const;
    // After a label changed: schedules a repaint of where the bands were and
    // are, and notes it for RepaintChanged.
    void Refresh();
    // Repaints at once what Refresh noted (the text is being drawn now).
    void RepaintChanged();
    // Paints the bands onto any device, as on screen.
    void PaintTo(QPainter& painter);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TBackdrop level_ = TBackdrop::None;
    std::vector<TShadowLabel*> lines_;
    std::vector<TShadowLabel*> others_;
    std::vector<QRect> shown_;  // the bands as last refreshed
    QRegion changed_;
};
