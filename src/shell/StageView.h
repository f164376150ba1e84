// The 640 x 480 stage drawn scaled into a window of any size: the largest
// 4:3 rectangle that fits, centred, the rest in the window's colour. It
// paints the panel's own components (the picture smoothly scaled, the labels
// through their own painting, so text is drawn at the output resolution, and
// kept until a label changes) and
// passes the pointer on to the component under it, mapped back to 640 x 480.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <unordered_map>

#include "widgets/GlyphCache.h"
#include "widgets/SmoothScale.h"

class TImage;
class TShadowLabel;

// The largest rectangle of the stage's shape that fits in area, centred.
QRect FitStage(const QSize& area, const QSize& stage = QSize(640, 480));

class TStageView : public QWidget {
public:
    TStageView(QWidget* parent, QWidget* panel, TImage* picture);

    // Where the stage is drawn inside this view.
    QRect StageRect() const { return FitStage(size(), panel_->size()); }
    // A point of the view on the stage, in the panel's coordinates.
    QPointF ToStage(const QPointF& viewPoint) const;

    // A click and a pointer move that reach no component of the stage (the
    // bands beside it, or a disabled component): the window's own handlers.
    std::function<void()> OnBackgroundClick;
    std::function<void()> OnBackgroundMove;

    // Paints the whole view, as on screen, onto any device of its size.
    void PaintTo(QPainter& painter);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    // The topmost shown label under a stage point, as the panel would give it
    // the mouse; null outside every label.
    TShadowLabel* LabelAt(const QPointF& stagePoint) const;

    // A label painted at the output's scale, kept until it changes.
    const QImage& LabelImage(TShadowLabel* label, qreal sx, qreal sy, qreal dpr);

    struct CachedLabel {
        QByteArray key;
        QImage image;
    };
    std::unordered_map<const TShadowLabel*, CachedLabel> labels_;
    // The labels' glyphs at the output's scale, kept across pages.
    TGlyphCache glyphs_;
    // The picture enlarged to the output, in strips.
    TSmoothScaler scaler_;
    QWidget* panel_;
    TImage* picture_;
    QPointer<TShadowLabel> pressed_;
    bool pressedBackground_ = false;
};
