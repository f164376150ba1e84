#include "present/Masks.h"

#include "base/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

QRgb MaskPixel(int level, int x, int y)
{
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    switch (level) {
    case 1: return qRgb(254, 252, 252);
    case 5: return kBlankColor;
    default: break;
    }
    // The lower-left pixel is white in every pattern.
    if (x == 0 && y == 479) return white;
    bool isBlack;
    switch (level) {
    case 2: isBlack = x % 2 == 0 && y % 2 == 1; break;
    case 3: isBlack = (x + y) % 2 == 1; break;
    default: isBlack = !(x % 2 == 0 && y % 2 == 0); break;
    }
    return isBlack ? black : white;
}

void FillBlank(QImage& img)
{
    img.fill(kBlankColor);
    for (int y = 956; y <= 957; ++y)
        for (int x = 1; x <= 2; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
}

namespace {

// An RGB32 picture in memory of its own from NewHugePages; an ordinary one
// when there is none.
QImage HugePagePicture(int w, int h)
{
    const int bytesPerLine = w * 4;
    HugeBytes data = NewHugePages(static_cast<size_t>(bytesPerLine) * h);
    if (!data) return QImage(w, h, QImage::Format_RGB32);
    uint8_t* bits = data.release();
    return QImage(bits, w, h, bytesPerLine, QImage::Format_RGB32, [](void* p) { std::free(p); }, bits);
}

} // namespace

QImage NewWorkPicture()
{
    // In memory of its own, aligned and rounded to 2 MB and offered to the
    // kernel as huge pages: filling a work picture then takes three page
    // faults instead of some twelve hundred, which were most of its cost (on
    // this virtual machine 4.9 MB in small pages took 25 ms, in huge pages
    // under 1 ms). Even its last 0.7 MB in small pages took 7 ms: the 1.3 MB
    // the third huge page holds for nothing is the cheaper side.
    return HugePagePicture(kWorkPictureSize.width(), kWorkPictureSize.height());
}

QImage MakeBlankScreen()
{
    // In a huge page as well: the title and a story's first screen are made
    // before the first page, and 300 small pages cost some 7 ms here.
    QImage img = HugePagePicture(640, 480);
    img.fill(kBlankColor);
    return img;
}

QImage MakeMaskPicture(int level)
{
    if (level < 1 || level > 5) return QImage();
    if (level == 5) {
        QImage img = NewWorkPicture();
        FillBlank(img);
        return img;
    }
    QImage img(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 640; ++x) row[x] = MaskPixel(level, x, y);
    }
    return img;
}

namespace {

bool Is32Bit(const QImage& img)
{
    return img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32;
}

// Row y, columns x .. x + w - 1 of source as RGB32 values; converts into
// scratch when the picture is not stored that way.
const QRgb* RowOf(const QImage& source, int x, int y, int w, std::vector<QRgb>& scratch)
{
    const uchar* line = source.constScanLine(y);
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return reinterpret_cast<const QRgb*>(line) + x;
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = source.colorTable();
        const qsizetype n = table.size();
        for (int i = 0; i < w; ++i) {
            const uchar index = line[x + i];
            scratch[static_cast<size_t>(i)] = index < n ? table[index] : qRgb(0, 0, 0);
        }
        return scratch.data();
    }
    case QImage::Format_RGB888: {
        const uchar* p = line + 3 * x;
        for (int i = 0; i < w; ++i, p += 3) scratch[static_cast<size_t>(i)] = qRgb(p[0], p[1], p[2]);
        return scratch.data();
    }
    default: {
        const QImage part = source.copy(x, y, w, 1).convertToFormat(QImage::Format_RGB32);
        const QRgb* p = reinterpret_cast<const QRgb*>(part.constScanLine(0));
        std::copy(p, p + w, scratch.begin());
        return scratch.data();
    }
    }
}

} // namespace

void CopyRect(QImage& target, QPoint dest, const QImage& source, const QRect& srcRect, RasterOp op)
{
    if (target.isNull() || source.isNull()) return;
    // Cut the rectangle to the source and to the target.
    int sx = srcRect.x(), sy = srcRect.y(), w = srcRect.width(), h = srcRect.height();
    int dx = dest.x(), dy = dest.y();
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min({w, source.width() - sx, target.width() - dx});
    h = std::min({h, source.height() - sy, target.height() - dy});
    if (w <= 0 || h <= 0) return;
    if (!Is32Bit(target)) target = target.convertToFormat(QImage::Format_RGB32);
    // A picture copied onto itself would read rows already written.
    const QImage src = source.constBits() == target.constBits() ? source.copy() : source;
    std::vector<QRgb> scratch(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const QRgb* s = RowOf(src, sx, sy + y, w, scratch);
        QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(dy + y)) + dx;
        switch (op) {
        case RasterOp::Copy:
            for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
            break;
        case RasterOp::And:
            for (int x = 0; x < w; ++x) d[x] = (d[x] & s[x]) | 0xFF000000u;
            break;
        case RasterOp::Or:
            for (int x = 0; x < w; ++x) d[x] = d[x] | s[x] | 0xFF000000u;
            break;
        }
    }
}

namespace {

bool MakeWritable32(QImage& target)
{
    if (target.isNull()) return false;
    if (!Is32Bit(target)) target = target.convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace

void CombineWithMask(QImage& target, int level, RasterOp op)
{
    if (level < 1 || level > 5 || !MakeWritable32(target)) return;
    const int w = std::min(640, target.width()), h = std::min(480, target.height());
    // Every pattern repeats every two rows and columns, but for its white
    // lower-left pixel: the rows are worked out once, not a pixel at a time.
    std::vector<QRgb> rows[2] = {std::vector<QRgb>(static_cast<size_t>(w)), std::vector<QRgb>(static_cast<size_t>(w))};
    for (int parity = 0; parity < 2; ++parity)
        for (int x = 0; x < w; ++x) rows[parity][static_cast<size_t>(x)] = MaskPixel(level, x, parity);
    std::vector<QRgb> last;
    for (int y = 0; y < h; ++y) {
        const QRgb* m = rows[y % 2].data();
        if (y == 479 && w > 0) {
            last = rows[1];
            last[0] = MaskPixel(level, 0, 479);
            m = last.data();
        }
        QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y));
        switch (op) {
        case RasterOp::Copy:
            for (int x = 0; x < w; ++x) d[x] = m[x] | 0xFF000000u;
            break;
        case RasterOp::And:
            for (int x = 0; x < w; ++x) d[x] = (d[x] & m[x]) | 0xFF000000u;
            break;
        case RasterOp::Or:
            for (int x = 0; x < w; ++x) d[x] = d[x] | m[x] | 0xFF000000u;
            break;
        }
    }
}

void FillRect(QImage& target, const QRect& rect, QRgb colour)
{
    const QRect r = rect.intersected(target.rect());
    if (r.isEmpty() || !MakeWritable32(target)) return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y)) + r.left();
        std::fill(d, d + r.width(), colour);
    }
}
