#include "shell/StageView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "widgets/Image.h"
#include "widgets/ShadowLabel.h"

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
    // The panel takes the window's colour where nothing covers it; an
    // opaque picture covering the whole panel leaves only the bands.
    bool covered = false;
    if (picture_ && !picture_->isHidden() && !picture_->Picture.isNull() && !picture_->Picture.hasAlphaChannel()) {
        const QRect shown(picture_->geometry().topLeft(), picture_->Picture.size().boundedTo(picture_->size()));
        covered = shown.contains(QRect(QPoint(0, 0), panel_->size()));
    }
    if (!covered) p.fillRect(rect(), blank);
    for (QObject* o : panel_->children()) {
        auto* w = dynamic_cast<QWidget*>(o);
        if (!w || w->isHidden()) continue;
        const QRect g = w->geometry();
        if (w == picture_) {
            // Scaled once per picture and size, in device pixels: a repaint
            // for the pointer or the text does not scale it again.
            const QRect target(stage.x() + qRound(g.x() * sx), stage.y() + qRound(g.y() * sy), qRound(g.width() * sx),
                               qRound(g.height() * sy));
            const QImage& picture = picture_->Picture;
            if (!covered) p.fillRect(target, Qt::black);
            if (picture.isNull()) continue;
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            const QSize shown = picture.size().boundedTo(g.size());
            const QSize device(qRound(shown.width() * sx * dpr), qRound(shown.height() * sy * dpr));
            if (scaledKey_ != picture.cacheKey() || scaled_.size() != device) {
                const QImage source = shown == picture.size() ? picture : picture.copy(QRect(QPoint(0, 0), shown));
                scaled_ = source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                scaled_.setDevicePixelRatio(dpr);
                scaledKey_ = picture.cacheKey();
            }
            p.drawImage(target.topLeft(), scaled_);
        } else if (auto* label = dynamic_cast<TShadowLabel*>(w)) {
            // The label's own painting under the scale: the glyphs are laid
            // out as at 1:1 and rasterised at the output size.
            p.save();
            p.translate(stage.topLeft());
            p.scale(sx, sy);
            p.translate(g.topLeft());
            p.setRenderHint(QPainter::TextAntialiasing);
            label->PaintTo(p);
            p.restore();
        }
    }
    // A label may reach past the stage's edge; the bands stay blank.
    p.setClipping(false);
    const QRegion bands = QRegion(rect()) - QRegion(stage);
    for (const QRect& r : bands) p.fillRect(r, blank);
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
