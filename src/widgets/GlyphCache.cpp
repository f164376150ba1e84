/*
 * Draws one-line text from per-glyph pictures when the glyphs are too large for Qt's own glyph
 * cache. DrawText turns away what it leaves to Qt and drops every picture when the device scale or
 * pixel ratio changes. It lays the text out through LayOut, which keeps only the last text and
 * font, and draws each glyph from Glyph. Glyph keeps a least-recently-used list indexed by a hash
 * and fills outlines at the scale DrawText stored, so that scale must be set before Glyph runs.
 */
#include "widgets/GlyphCache.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

// Indexes are handed out in order of first sight and never removed, so a key's font index keeps
// meaning the same font.
int TGlyphCache::FontIndex(const QString& identity)
{
    const auto it = fonts_.constFind(identity);
    if (it != fonts_.constEnd()) return it.value();
    const int n = static_cast<int>(fonts_.size());
    fonts_.insert(identity, n);
    return n;
}

const TGlyphCache::Entry& TGlyphCache::Glyph(const Key& key, const QRawFont& font, qreal dpr)
{
    if (const auto it = index_.find(key); it != index_.end()) {
        // splice moves the hit to the front without invalidating iterators, so index_ stays
        // correct.
        entries_.splice(entries_.begin(), entries_, it->second);
        return *it->second;
    }
    // The outline Qt would fill for this glyph, at the output's scale and
    // starting at its quarter of a pixel, filled once.
    QPainterPath path = QTransform::fromScale(scaleX_, scaleY_).map(font.pathForGlyph(key.glyph));
    // Phase 2 shifts the outline half a pixel right, so the picture matches where the glyph starts
    // within its pixel.
    path.translate(key.phase / 4.0, 0);
    const QRectF bounds = path.boundingRect();
    Entry e{key, QImage(), QPoint()};
    if (!bounds.isEmpty()) {
        // One pixel of margin around the rounded-out bounds keeps antialiased edges inside the
        // picture: bounds from 3.2 to 9.7 give columns 2 to 11.
        const QRect box(QPoint(static_cast<int>(std::floor(bounds.left())) - 1, static_cast<int>(std::floor(bounds.top())) - 1),
                        QPoint(static_cast<int>(std::ceil(bounds.right())) + 1, static_cast<int>(std::ceil(bounds.bottom())) + 1));
        e.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        e.image.fill(Qt::transparent);
        QPainter p(&e.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-box.topLeft());
        p.fillPath(path, QColor::fromRgba(key.colour));
        p.end();
        e.image.setDevicePixelRatio(dpr);
        e.offset = box.topLeft();
    }
    ++made_;
    // An empty glyph such as a space still costs its entry's size, so the budget counts every
    // entry.
    bytes_ += static_cast<size_t>(e.image.sizeInBytes()) + sizeof(Entry);
    entries_.push_front(std::move(e));
    index_.emplace(key, entries_.begin());
    // The one just made stays, however small the budget.
    while (bytes_ > mostBytes_ && entries_.size() > 1) {
        const Entry& last = entries_.back();
        bytes_ -= static_cast<size_t>(last.image.sizeInBytes()) + sizeof(Entry);
        index_.erase(last.key);
        entries_.pop_back();
    }
    return entries_.front();
}

const TGlyphCache::Layout& TGlyphCache::LayOut(const QString& text, const QFont& font)
{
    const QString fontKey = font.key();
    // A default Layout has null text, so the first call never takes this shortcut.
    if (last_.text == text && last_.font == fontKey && !last_.text.isNull()) return last_;
    last_ = Layout{text, fontKey, 0, 0, {}};
    // As QPainter lays out a line of text in a rectangle: the line at the
    // top, after the font's leading; the alignment moves it as a whole.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return last_;  // nothing to draw
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, std::ceil(static_cast<qreal>(QFontMetrics(font).leading()))));
    // A second line means the layout broke the text; a height of -1 tells DrawText to leave it to
    // Qt.
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        last_.height = -1;  // left to Qt
        return last_;
    }
    last_.advance = line.horizontalAdvance();
    last_.height = line.height();
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const int font = FontIndex(raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                                   QString::number(raw.pixelSize()) + QLatin1Char('\n') + QString::number(raw.weight()) +
                                   QLatin1Char('\n') + QString::number(static_cast<int>(raw.style())));
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            last_.glyphs.push_back(Placed{font, raw, glyphs[i], positions[i]});
    }
    return last_;
}

bool TGlyphCache::DrawText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QColor& colour)
{
    if (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextJustificationForced)) return false;
    if ((flags & Qt::TextShowMnemonic) && text.contains(QLatin1Char('&'))) return false;
    for (const QChar c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return false;
    // Smaller glyphs come from Qt's own cache of glyph pictures.
    const QFont font = painter.font();
    const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // This is the glyph's size in device pixels: 24-pixel text at scale 3 (determinant 9) comes to
    // 72 and is drawn here, while at scale 2 it comes to 48 and goes to Qt.
    if (pixelSize * std::sqrt(std::abs(device.determinant())) <= kLargestQtGlyph) return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (device.m11() != scaleX_ || device.m22() != scaleY_ || dpr != dpr_) {
        // Another scale: none of the pictures fits any more.
        entries_.clear();
        index_.clear();
        bytes_ = 0;
        scaleX_ = device.m11();
        scaleY_ = device.m22();
        dpr_ = dpr;
    }
    const Layout& layout = LayOut(text, font);
    if (layout.height < 0) return false;
    qreal x = rect.x(), y = rect.y();
    // Alignment moves the laid-out line as a whole, since the layout's origin is its top left.
    if (flags & Qt::AlignRight) x += rect.width() - layout.advance;
    else if (flags & Qt::AlignHCenter) x += (rect.width() - layout.advance) / 2;
    if (flags & Qt::AlignBottom) y += rect.height() - layout.height;
    else if (flags & Qt::AlignVCenter) y += (rect.height() - layout.height) / 2;

    const QRgb rgba = colour.rgba();
    painter.save();
    // From here in device pixels (the painter keeps the device's own ratio).
    painter.setWorldTransform(QTransform());
    for (const Placed& g : layout.glyphs) {
        const QPointF at = device.map(QPointF(x, y) + g.at);
        int ix = static_cast<int>(std::floor(at.x()));
        // x keeps a quarter-pixel phase: 10.9 gives pixel 10 and 3.6, which rounds to 4 and
        // carries to pixel 11 with phase 0; y is rounded to a whole pixel.
        int phase = static_cast<int>(std::lround((at.x() - ix) * 4));
        if (phase == 4) {
            ++ix;
            phase = 0;
        }
        const int iy = static_cast<int>(std::lround(at.y()));
        const Entry& e = Glyph(Key{g.font, g.glyph, phase, rgba}, g.raw, dpr);
        if (!e.image.isNull())
            painter.drawImage(QPointF((ix + e.offset.x()) / dpr, (iy + e.offset.y()) / dpr), e.image);
    }
    painter.restore();
    return true;
}
