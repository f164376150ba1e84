#include "shell/StageView.h"

#include <QDataStream>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <vector>

#include "widgets/Image.h"
#include "widgets/ShadowLabel.h"
#include "widgets/TextBackdrop.h"

QRect FitStage(const QSize& area, const QSize& stage)
{
    if (area.isEmpty() || stage.isEmpty()) return QRect(QPoint(0, 0), stage);
    // Compare in integers so that an area of exactly the stage's shape is
    // filled to the last pixel.
    int w = area.width(), h = area.height();
    if (qint64(w) * stage.height() > qint64(h) * stage.width())
        w = int((qint64(h) * stage.width() + stage.height() / 2) / stage.height());
    else
        h = int((qint64(w) * stage.height() + stage.width() / 2) / stage.width());
    return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

namespace {

std::vector<QColor> Colours(QWidget* panel)
{
    std::vector<QColor> c;
    for (QObject* o : panel->children())
        if (auto* l = dynamic_cast<TShadowLabel*>(o)) c.push_back(l->FontColor());
    return c;
}

} // namespace

TStageView::TStageView(QWidget* parent, QWidget* panel, TImage* picture)
    : QWidget(parent), panel_(panel), picture_(picture)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

QPointF TStageView::ToStage(const QPointF& p) const
{
    const QRect s = StageRect();
    return QPointF((p.x() - s.x()) * panel_->width() / s.width(), (p.y() - s.y()) * panel_->height() / s.height());
}

void TStageView::PaintTo(QPainter& p)
{
    const QColor blank = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(Qt::black);
    const QRect stage = StageRect();
    const qreal sx = qreal(stage.width()) / panel_->width();
    const qreal sy = qreal(stage.height()) / panel_->height();
    // The panel takes the window's colour where nothing covers it; nothing
    // is filled under a picture that covers its whole rectangle.
    QRegion uncovered(rect());
    if (!picture_->isHidden() && !picture_->Picture.isNull() &&
        picture_->Picture.width() >= picture_->width() && picture_->Picture.height() >= picture_->height()) {
        const QRect g = picture_->geometry();
        uncovered -= QRect(stage.x() + qCeil(g.x() * sx), stage.y() + qCeil(g.y() * sy), qFloor(g.width() * sx),
                           qFloor(g.height() * sy));
    }
    for (const QRect& r : uncovered) p.fillRect(r, blank);
    for (QObject* o : panel_->children()) {
        auto* w = dynamic_cast<QWidget*>(o);
        if (!w || w->isHidden()) continue;
        const QRect g = w->geometry();
        if (w == picture_) {
            const QRectF target(stage.x() + g.x() * sx, stage.y() + g.y() * sy, g.width() * sx, g.height() * sy);
            const QImage& picture = picture_->Picture;
            const QSize shown = picture.isNull() ? QSize() : picture.size().boundedTo(g.size());
            // Black where the picture does not reach, as at 1:1.
            if (shown != g.size()) p.fillRect(target, Qt::black);
            if (shown.isEmpty()) continue;
            // Sampled straight from the 640x480 picture to the output's
            // device pixels, with bilinear filtering: no scaled copy is made,
            // and at a device pixel ratio above 1 the painter samples at the
            // device's resolution.
            // Enlarged by the view's own scaler where it can (see
            // widgets/SmoothScale.h), by Qt where it cannot.
            const QRectF shownTarget(target.topLeft(), QSizeF(shown.width() * sx, shown.height() * sy));
            if (scaler_.Paint(p, picture, shown, shownTarget)) continue;
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(shownTarget, picture, QRectF(QPointF(0, 0), QSizeF(shown)));
            p.restore();
        } else if (auto* backdrop = dynamic_cast<TTextBackdrop*>(w)) {
            // A few translucent rectangles: painted anew at the output's scale.
            p.save();
            p.translate(stage.x() + g.x() * sx, stage.y() + g.y() * sy);
            p.scale(sx, sy);
            backdrop->PaintTo(p);
            p.restore();
        } else if (auto* label = dynamic_cast<TShadowLabel*>(w)) {
            // The label's own painting under the scale, rasterised at the
            // output's device pixels: the glyphs are laid out as at 1:1.
            // Qt draws glyphs over 64 pixels as outlines, which cost tens of
            // milliseconds a page on a 4K screen: those come from the view's
            // glyph cache, each outline filled once. The label's picture is
            // kept until the label or the scale changes; a fade or a pointer
            // move then only copies it.
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            p.drawImage(QPointF(stage.x() + g.x() * sx, stage.y() + g.y() * sy), LabelImage(label, sx, sy, dpr));
        }
    }
    // A label may reach past the stage's edge; the bands stay blank.
    p.setClipping(false);
    const QRegion bands = QRegion(rect()) - QRegion(stage);
    for (const QRect& r : bands) p.fillRect(r, blank);
}

namespace {

// Everything a label's painting depends on.
QByteArray LabelKey(TShadowLabel* l, qreal sx, qreal sy, qreal dpr)
{
    QByteArray key;
    QDataStream s(&key, QIODevice::WriteOnly);
    s << QByteArray::fromStdString(l->Caption()) << l->FontColor().rgba() << l->Color().rgba() << l->Transparent()
      << int(l->Alignment()) << l->Outline() << l->WordWrap() << l->ShowAccelChar() << l->Enabled() << l->font().key() << l->size()
      << sx << sy << dpr;
    for (TShadow* t : {l->Shadow(), l->Highlight()})
        s << t->Visible() << t->Color().rgba() << t->OffsetLeft() << t->OffsetTop();
    return key;
}

} // namespace

const QImage& TStageView::LabelImage(TShadowLabel* label, qreal sx, qreal sy, qreal dpr)
{
    CachedLabel& cached = labels_[label];
    QByteArray key = LabelKey(label, sx, sy, dpr);
    if (cached.key == key && !cached.image.isNull()) return cached.image;
    const QSize device(qMax(1, qCeil(label->width() * sx * dpr)), qMax(1, qCeil(label->height() * sy * dpr)));
    // Painted again in the label's own picture when it has the size: a
    // fresh one of a few megabytes at 4K costs more in page faults than
    // its painting.
    QImage image = std::move(cached.image);
    cached.key.clear();
    if (image.size() != device || !image.isDetached()) image = QImage(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter lp(&image);
    lp.setRenderHint(QPainter::TextAntialiasing);
    lp.scale(sx, sy);
    label->PaintTo(lp, &glyphs_);
    lp.end();
    cached.key = std::move(key);
    cached.image = std::move(image);
    return cached.image;
}

void TStageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(p);
}

TShadowLabel* TStageView::LabelAt(const QPointF& at) const
{
    const QList<QObject*>& children = panel_->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* l = dynamic_cast<TShadowLabel*>(*it);
        if (l && !l->isHidden() && QRectF(l->geometry()).contains(at)) return l;
    }
    return nullptr;
}

void TStageView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // A disabled component passes the mouse on to the window, as on screen.
    TShadowLabel* l = LabelAt(ToStage(e->position()));
    pressed_ = l && l->isEnabled() ? l : nullptr;
    pressedBackground_ = !pressed_;
}

void TStageView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // As a label: the click counts when the button comes up inside it.
    TShadowLabel* l = pressed_;
    const bool background = pressedBackground_;
    pressed_ = nullptr;
    pressedBackground_ = false;
    if (l) {
        if (!l->isHidden() && QRectF(l->geometry()).contains(ToStage(e->position())) && l->OnClick) l->OnClick();
    } else if (background && OnBackgroundClick) {
        OnBackgroundClick();
    }
}

void TStageView::mouseMoveEvent(QMouseEvent* e)
{
    const std::vector<QColor> before = Colours(panel_);
    TShadowLabel* l = LabelAt(ToStage(e->position()));
    if (l && l->isEnabled()) {
        if (l->OnMouseMove) l->OnMouseMove();
    } else if (OnBackgroundMove) {
        OnBackgroundMove();
    }
    if (Colours(panel_) != before) update();
}
