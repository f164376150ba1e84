// How well a line of text stands out from what lies under it, measured as
// WCAG 2 measures contrast, on the pixels the reader sees.
//
// - The relative luminance L of an sRGB colour: each channel c / 255 made
//   linear (c / 12.92 up to 0.04045, else ((c + 0.055) / 1.055) ^ 2.4), then
//   0.2126 R + 0.7152 G + 0.0722 B.
// - The contrast of two colours: (L1 + 0.05) / (L2 + 0.05), the lighter over
//   the darker; 1 to 21. WCAG asks at least 4.5 for text of this size.
// - What lies under a line: the picture as the window shows it without the
//   text (the screen picture and the reader's band, when one is chosen),
//   taken where the text's own ink falls (the glyphs in the text colour, no
//   shadow or outline, at least half covering a pixel) and up to kFieldGrow
//   pixels around it: where the eye compares the strokes with their ground.
// - Each pixel of that field is first averaged with its eight neighbours in
//   linear light: the eye blends a dithered tint (one pixel in two white) and
//   the noise of a JPEG at that scale, so a single pixel does not decide.
// - The line's figure is the lowest contrast between the text colour and any
//   averaged pixel of its field: the worst place of the line, not its mean.
//
// Shadows and outlines are left out on purpose: they help, but a line must
// stand out from its picture by its own colour.
#pragma once
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace contrast {

constexpr int kFieldGrow = 2;

inline double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double Luminance(QRgb c)
{
    return 0.2126 * Linear(qRed(c)) + 0.7152 * Linear(qGreen(c)) + 0.0722 * Linear(qBlue(c));
}

inline double Ratio(double l1, double l2)
{
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

inline double Ratio(QRgb a, QRgb b)
{
    return Ratio(Luminance(a), Luminance(b));
}

// Which pixels of a picture count: one byte a pixel, row by row. (Bytes, not
// bits: the tests run unoptimised under the sanitizers, where every access to
// a packed bit is several calls.)
using Mask = std::vector<std::uint8_t>;

// The box of the pixels a mask holds; empty when it holds none.
inline QRect Bounds(const Mask& mask, int width, int height)
{
    int left = width, top = height, right = -1, bottom = -1;
    const std::uint8_t* m = mask.data();
    for (int y = 0; y < height; ++y, m += width) {
        const std::uint8_t* first = std::find(m, m + width, std::uint8_t(1));
        if (first == m + width) continue;
        const std::uint8_t* last = m + width - 1;
        while (!*last) --last;
        left = std::min(left, int(first - m));
        right = std::max(right, int(last - m));
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A mask of the pixels the text's ink covers at least half: alpha >= 128 of a
// picture on which only the text was painted, on transparent.
inline Mask InkMask(const QImage& textAlone)
{
    const QImage t = textAlone.convertToFormat(QImage::Format_ARGB32);
    Mask ink(size_t(t.width()) * size_t(t.height()));
    std::uint8_t* out = ink.data();
    for (int y = 0; y < t.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(t.constScanLine(y));
        for (int x = 0; x < t.width(); ++x) *out++ = qAlpha(row[x]) >= 128;
    }
    return ink;
}

// The mask grown by r pixels in every direction (a square).
inline Mask Grow(const Mask& mask, int width, int height, int r)
{
    Mask out(mask.size());
    const QRect box = Bounds(mask, width, height);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!mask[size_t(y) * size_t(width) + size_t(x)]) continue;
            const int x0 = std::max(0, x - r), x1 = std::min(width - 1, x + r);
            for (int yy = std::max(0, y - r); yy <= std::min(height - 1, y + r); ++yy)
                std::fill(out.begin() + std::ptrdiff_t(size_t(yy) * size_t(width) + size_t(x0)),
                          out.begin() + std::ptrdiff_t(size_t(yy) * size_t(width) + size_t(x1) + 1), std::uint8_t(1));
        }
    return out;
}

struct LineFigure {
    double Worst = 21;  // the lowest contrast of the field
    int FieldPixels = 0;
    QPoint WorstAt;     // where, in the picture's coordinates
};

// The figure of a line whose text colour is text, with field the pixels of
// under (same size as the mask's picture) that count; pixels outside under
// are skipped. Each pixel's luminance is worked out once, for the field's box
// and a pixel around it, then averaged with its
// neighbours inside the picture.
inline LineFigure Measure(const QImage& under, const Mask& field, int width, int height, QRgb text)
{
    LineFigure f;
    const double lt = Luminance(text);
    const QRect box = Bounds(field, width, height) & QRect(0, 0, under.width(), under.height());
    if (box.isEmpty()) return f;
    const QRect around = box.adjusted(-1, -1, 1, 1) & under.rect();
    std::vector<double> lum(size_t(around.width()) * size_t(around.height()));
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            lum[size_t(y - around.top()) * size_t(around.width()) + size_t(x - around.left())] =
                Luminance(under.pixel(x, y));
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!field[size_t(y) * size_t(width) + size_t(x)]) continue;
            ++f.FieldPixels;
            double sum = 0;
            int n = 0;
            for (int yy = std::max(around.top(), y - 1); yy <= std::min(around.bottom(), y + 1); ++yy)
                for (int xx = std::max(around.left(), x - 1); xx <= std::min(around.right(), x + 1); ++xx) {
                    sum += lum[size_t(yy - around.top()) * size_t(around.width()) + size_t(xx - around.left())];
                    ++n;
                }
            const double r = Ratio(lt, n ? sum / n : 0);
            if (r < f.Worst) {
                f.Worst = r;
                f.WorstAt = QPoint(x, y);
            }
        }
    return f;
}

} // namespace contrast
