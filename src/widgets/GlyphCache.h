// Text drawn from glyph pictures made once per glyph, colour and output
// scale, and kept across pages. Qt draws a glyph larger than 64 pixels (the
// window's 24-pixel text on a 4K screen) as an outline, filled anew at every
// paint; here each glyph is filled once, the same way, and copied after that.
#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

class QPainter;
class QRectF;

class TGlyphCache {
public:
    // The largest glyph, in device pixels, that Qt draws from pictures of its own.
    static constexpr qreal kLargestQtGlyph = 64;

    // At most about mostBytes of glyph pictures are kept, the least recently
    // drawn given up first.
    explicit TGlyphCache(size_t mostBytes = 32u << 20) : mostBytes_(mostBytes) {}

    // Draws text as painter.drawText(rect, flags, text) would with the
    // painter's font and the colour as its pen, at the painter's scale, and
    // returns true; returns false, drawing nothing, for what it leaves to Qt:
    // glyphs small enough for Qt's own cache, more than one line, a wrap, a
    // tab, a mnemonic, a painter that rotates or shears.
    bool DrawText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QColor& colour);

    size_t Bytes() const { return bytes_; }
    size_t Count() const { return entries_.size(); }
    // Pictures made since the cache was made (a glyph in a new colour or at a new scale counts anew).
    size_t Made() const { return made_; }

private:
    struct Key {
        int font;        // index into fonts_
        quint32 glyph;
        int phase;       // the quarter of a device pixel the glyph starts at
        QRgb colour;
        bool operator==(const Key& o) const
        {
            return font == o.font && glyph == o.glyph && phase == o.phase && colour == o.colour;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return (static_cast<size_t>(k.glyph) * 1000003u) ^ (static_cast<size_t>(k.font) << 40) ^
                   (static_cast<size_t>(k.phase) << 36) ^ (static_cast<size_t>(k.colour) * 31u);
        }
    };
    struct Entry {
        Key key;
        QImage image;  // in device pixels
        QPoint offset; // of the image's top left from the glyph's origin
    };

    int FontIndex(const QString& identity);
    // The glyphs of a line of text as QPainter lays it out, the first at the
    // line's origin: a label draws its text two or three times in a row.
    struct Placed {
        int font;
        QRawFont raw;
        quint32 glyph;
        QPointF at;
    };
    struct Layout {
        QString text, font;
        qreal advance = 0, height = 0;
        std::vector<Placed> glyphs;
    };
    const Layout& LayOut(const QString& text, const QFont& font);
    const Entry& Glyph(const Key& key, const QRawFont& font, qreal dpr);

    size_t mostBytes_;
    size_t bytes_ = 0;
    size_t made_ = 0;
    qreal scaleX_ = 0, scaleY_ = 0, dpr_ = 0;  // the device scale the pictures were made at
    std::list<Entry> entries_;       // most recently drawn first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    QHash<QString, int> fonts_;
    Layout last_;
};
