// The glyph cache draws a line of large text as Qt draws it (the same
// outlines, the same layout, within a quarter of a pixel), leaves to Qt what
// it does not handle, and keeps its pictures across pages within its budget.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "base/Sjis.h"
#include "widgets/GlyphCache.h"
#include "widgets/ShadowLabel.h"

namespace {

const QString kLine = QString::fromUtf8("「ねえ、今日はどこか寄って帰らない？」");

// A label's rectangle drawn at a scale onto a transparent picture, by Qt or
// by the cache; returns whether the cache drew it.
QImage Draw(TGlyphCache* cache, qreal scale, qreal dpr, int flags, const QString& text, QColor colour,
            bool* drawn = nullptr)
{
    const QRectF rect(0, 0, 581, 31);
    QImage img(qCeil(rect.width() * scale * dpr), qCeil(rect.height() * scale * dpr),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.setFont(GothicFont(kTextPixelSize, true));
    const bool byCache = cache && cache->DrawText(p, rect.translated(2, 2), flags, text, colour);
    if (!cache) {
        p.setPen(colour);
        p.drawText(rect.translated(2, 2), flags, text);
    }
    if (drawn) *drawn = byCache;
    return img;
}

// The box of the pixels with any ink.
QRect Ink(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return box;
}

// The share of inked pixels whose ink differs by more than a quarter from
// that of every pixel of the other picture within one pixel: the cache puts
// a glyph to a quarter of a pixel across and to a whole pixel down.
double Differing(const QImage& a, const QImage& b)
{
    long differ = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int pa = qAlpha(a.pixel(x, y));
            if (!pa && !qAlpha(b.pixel(x, y))) continue;
            ++inked;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = b.valid(x + dx, y + dy) && std::abs(pa - qAlpha(b.pixel(x + dx, y + dy))) <= 64;
            if (!near) ++differ;
        }
    return inked ? double(differ) / double(inked) : 0;
}

} // namespace

TEST(GlyphCache, LargeTextComesOutAsQtDrawsIt)
{
    struct Case {
        const char* name;
        qreal scale, dpr;
        int flags;
        QColor colour;
    };
    const Case cases[] = {
        {"4K, left, white", 4.5, 1, LabelDrawFlags(Qt::AlignLeft, false, true), Qt::white},
        {"4K, centred, black", 4.5, 1, LabelDrawFlags(Qt::AlignHCenter, false, true), Qt::black},
        {"just over Qt's own cache, right", 2.75, 1, LabelDrawFlags(Qt::AlignRight, false, false), QColor(200, 60, 60)},
        {"a device pixel ratio of 2", 2, 2, LabelDrawFlags(Qt::AlignLeft, false, true), Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGlyphCache cache;
        bool drawn = false;
        const QImage got = Draw(&cache, c.scale, c.dpr, c.flags, kLine, c.colour, &drawn);
        const QImage want = Draw(nullptr, c.scale, c.dpr, c.flags, kLine, c.colour);
        ASSERT_TRUE(drawn);
        const QRect a = Ink(got), b = Ink(want);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_LE(std::abs(a.left() - b.left()), 2) << a.left() << " " << b.left();
        EXPECT_LE(std::abs(a.right() - b.right()), 2) << a.right() << " " << b.right();
        EXPECT_LE(std::abs(a.top() - b.top()), 2) << a.top() << " " << b.top();
        EXPECT_LE(std::abs(a.bottom() - b.bottom()), 2) << a.bottom() << " " << b.bottom();
        // Edges may fall a little otherwise (a glyph of 66 pixels has more
        // edge for its ink than one of 108); the outline is the same.
        EXPECT_LT(Differing(got, want), 0.05);
        EXPECT_LT(Differing(want, got), 0.05);
        // Ink in the colour asked for.
        const QPoint mid = a.center();
        bool coloured = false;
        for (int y = a.top(); y <= a.bottom() && !coloured; ++y)
            for (int x = a.left(); x <= a.right() && !coloured; ++x)
                coloured = got.pixel(x, y) == c.colour.rgba();
        EXPECT_TRUE(coloured) << mid.x();
    }
}

TEST(GlyphCache, LeavesToQtWhatItDoesNotDraw)
{
    struct Case {
        const char* name;
        qreal scale;
        int flags;
        QString text;
    };
    const int plain = LabelDrawFlags(Qt::AlignLeft, false, true);
    const Case cases[] = {
        {"glyphs Qt keeps pictures of", 1, plain, kLine},
        {"a mnemonic", 4.5, plain, QStringLiteral("A&B")},
        {"a tab", 4.5, plain, QStringLiteral("A\tB")},
        {"two lines", 4.5, plain, QStringLiteral("A\nB")},
        {"a wrap", 4.5, LabelDrawFlags(Qt::AlignLeft, true, true), kLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGlyphCache cache;
        bool drawn = true;
        const QImage img = Draw(&cache, c.scale, 1, c.flags, c.text, Qt::white, &drawn);
        EXPECT_FALSE(drawn);
        EXPECT_TRUE(Ink(img).isEmpty()) << "nothing drawn";
        EXPECT_EQ(cache.Count(), 0u);
    }
    // A painter that turns.
    TGlyphCache cache;
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.rotate(10);
    p.scale(4, 4);
    p.setFont(GothicFont(kTextPixelSize, true));
    EXPECT_FALSE(cache.DrawText(p, QRectF(0, 0, 40, 31), 0, QStringLiteral("A"), Qt::white));
}

TEST(GlyphCache, KeptAcrossPagesWithinItsBudget)
{
    const int flags = LabelDrawFlags(Qt::AlignLeft, false, true);
    TGlyphCache cache;
    Draw(&cache, 4.5, 1, flags, kLine, Qt::white);
    const size_t made = cache.Made();
    EXPECT_GT(made, 10u);
    Draw(&cache, 4.5, 1, flags, kLine, Qt::white);
    EXPECT_EQ(cache.Made(), made) << "the same page again makes nothing";
    Draw(&cache, 4.5, 1, flags, kLine.left(5), Qt::white);
    EXPECT_EQ(cache.Made(), made) << "nor a line of glyphs seen before";
    Draw(&cache, 4.5, 1, flags, kLine, Qt::black);
    EXPECT_GT(cache.Made(), made) << "a colour of its own";
    const size_t count = cache.Count();
    Draw(&cache, 4, 1, flags, kLine.left(3), Qt::white);
    EXPECT_LT(cache.Count(), count) << "another scale: the pictures of the old one are gone";

    TGlyphCache small(200 * 1024);
    for (const QColor& c : {QColor(Qt::white), QColor(Qt::black), QColor(Qt::red), QColor(Qt::green)})
        Draw(&small, 4.5, 1, flags, kLine, c);
    EXPECT_LE(small.Bytes(), 200u * 1024 + 64 * 1024) << "within the budget, give or take the last picture";
    EXPECT_GT(small.Count(), 0u);
}
