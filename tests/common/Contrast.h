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

// A mask of the pixels the text's ink covers at least half: alpha >= 128 of a
// picture on which only the text was painted, on transparent.
inline std::vector<bool> InkMask(const QImage& textAlone)
{
    const QImage t = textAlone.convertToFormat(QImage::Format_ARGB32);
    std::vector<bool> ink(size_t(t.width()) * size_t(t.height()));
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) ink[size_t(y) * size_t(t.width()) + size_t(x)] = qAlpha(t.pixel(x, y)) >= 128;
    return ink;
}

// The mask grown by r pixels in every direction (a square).
inline std::vector<bool> Grow(const std::vector<bool>& mask, int width, int height, int r)
{
    std::vector<bool> out(mask.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!mask[size_t(y) * size_t(width) + size_t(x)]) continue;
            for (int yy = std::max(0, y - r); yy <= std::min(height - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(width - 1, x + r); ++xx)
                    out[size_t(yy) * size_t(width) + size_t(xx)] = true;
        }
    return out;
}

// The luminance of (x, y) averaged with its neighbours inside the picture.
inline double BlendedLuminance(const QImage& picture, int x, int y)
{
    double sum = 0;
    int n = 0;
    for (int yy = std::max(0, y - 1); yy <= std::min(picture.height() - 1, y + 1); ++yy)
        for (int xx = std::max(0, x - 1); xx <= std::min(picture.width() - 1, x + 1); ++xx) {
            sum += Luminance(picture.pixel(xx, yy));
            ++n;
        }
    return n ? sum / n : 0;
}

struct LineFigure {
    double Worst = 21;  // the lowest contrast of the field
    int FieldPixels = 0;
    QPoint WorstAt;     // where, in the picture's coordinates
};

// The figure of a line whose text colour is text, with field the pixels of
// under (same size as the mask's picture) that count; pixels outside under
// are skipped.
inline LineFigure Measure(const QImage& under, const std::vector<bool>& field, int width, int height, QRgb text)
{
    LineFigure f;
    const double lt = Luminance(text);
    for (int y = 0; y < height && y < under.height(); ++y)
        for (int x = 0; x < width && x < under.width(); ++x) {
            if (!field[size_t(y) * size_t(width) + size_t(x)]) continue;
            ++f.FieldPixels;
            const double r = Ratio(lt, BlendedLuminance(under, x, y));
            if (r < f.Worst) {
                f.Worst = r;
                f.WorstAt = QPoint(x, y);
            }
        }
    return f;
}

} // namespace contrast
