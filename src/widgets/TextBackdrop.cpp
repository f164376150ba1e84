#include "widgets/TextBackdrop.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/ShadowLabel.h"

int BackdropAlpha(TBackdrop level)
{
    switch (level) {
    case TBackdrop::Light: return 160;
    case TBackdrop::Dark: return 216;
    case TBackdrop::None: break;
    }
    return 0;
}

QColor BackdropColor(TBackdrop level)
{
    return QColor(0, 0, 0, BackdropAlpha(level));
}

TTextBackdrop::TTextBackdrop(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TTextBackdrop::SetLevel(TBackdrop level)
{
    if (level == level_) return;
    level_ = level;
    update();
}

void TTextBackdrop::SetLabels(std::vector<TShadowLabel*> lines, std::vector<TShadowLabel*> others)
{
    lines_ = std::move(lines);
    others_ = std::move(others);
    update();
}

namespace {

// Where a shown label draws text, in its parent's coordinates; empty for a
// hidden label or one with blanks only.
QRect InkRect(const TShadowLabel* l)
{
    if (l->isHidden()) return {};
    const QString text = l->DisplayText();
    if (text.trimmed().isEmpty()) return {};  // trimmed() also takes the ideographic space
    const QFontMetrics fm(l->font());
    const int width = std::min(fm.horizontalAdvance(text), l->width());
    int left = 0;
    if (l->Alignment() & Qt::AlignRight) left = l->width() - width;
    else if (l->Alignment() & Qt::AlignHCenter) left = (l->width() - width) / 2;
    // The label's whole height: the bands of neighbouring lines meet.
    return QRect(l->x() + left, l->y(), width, l->height());
}

// The band reaches this far around the text: past the outline and the shadow.
constexpr int kMarginX = 10;
constexpr int kMarginTop = 4;
constexpr int kMarginBottom = 4;

} // namespace

std::vector<QRect> TTextBackdrop::Bands() const
{
    std::vector<QRect> bands;
    if (level_ == TBackdrop::None) return bands;
    QRect page;
    for (const TShadowLabel* l : lines_) page |= InkRect(l);
    const QRect area = rect();
    auto add = [&](const QRect& ink) {
        if (ink.isEmpty()) return;
        const QRect band = ink.adjusted(-kMarginX, -kMarginTop, kMarginX, kMarginBottom).intersected(area);
        if (!band.isEmpty()) bands.push_back(band);
    };
    add(page);
    for (const TShadowLabel* l : others_) add(InkRect(l));
    return bands;
}

void TTextBackdrop::Refresh()
{
    std::vector<QRect> bands = Bands();
    if (bands == shown_) return;
    QRegion changed;
    for (const QRect& b : shown_) changed += b;
    for (const QRect& b : bands) changed += b;
    shown_ = std::move(bands);
    changed_ += changed;
    update(changed);
}

void TTextBackdrop::RepaintChanged()
{
    if (changed_.isEmpty() || !isVisible()) return;
    const QRegion r = changed_;
    changed_ = QRegion();
    repaint(r);
}

void TTextBackdrop::PaintTo(QPainter& p)
{
    const std::vector<QRect> bands = Bands();
    if (bands.empty()) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(BackdropColor(level_));
    p.setRenderHint(QPainter::Antialiasing);
    // Bands that overlap are painted as one, so their overlap is no darker.
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (const QRect& b : bands) all.addRoundedRect(QRectF(b), 6, 6);
    p.drawPath(all.simplified());
    p.restore();
}

void TTextBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(p);
}
