#include "widgets/SmoothScale.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Rows of the output painted at a time: small enough to stay in the cache
// between their making and their copy to the device.
constexpr int kStripRows = 32;

// Where output pixel i of size samples a source of the given length, in
// 16.16 fixed point, as Qt's smooth transform places it: the centre of the
// output pixel mapped back, less half a pixel.
int SamplePoint(int i, int source, int size)
{
    return static_cast<int>(std::floor((i + 0.5) * source / size * 65536.0)) - 32768;
}

// The first of the two source pixels output pixel i samples, and the
// second one's weight (0 to 255). At the edges both are the edge pixel.
struct Sample {
    int first, weight;
};
Sample SampleAt(int i, int source, int size)
{
    const int f = SamplePoint(i, source, size);
    const int first = f >> 16;  // rounded down, also below 0
    if (first < 0) return {0, 0};
    if (first >= source - 1) return {source - 1, 0};
    return {first, (f & 0xffff) >> 8};
}

// (x * (256 - w) + y * w) / 256 in each channel, rounded down.
inline uint32_t Blend(uint32_t x, uint32_t y, uint32_t w)
{
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((x & 0xff00ff) * iw + (y & 0xff00ff) * w) >> 8) & 0xff00ff;
    const uint32_t ag = (((x >> 8) & 0xff00ff) * iw + ((y >> 8) & 0xff00ff) * w) & 0xff00ff00;
    return rb | ag;
}

#if defined(__SSE2__)
// The same for four pixels, with a weight for each channel of each.
inline __m128i Blend4(__m128i x, __m128i y, __m128i wLow, __m128i wHigh)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), _mm_sub_epi16(full, wLow)),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wLow));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), _mm_sub_epi16(full, wHigh)),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wHigh));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time where the processor has AVX2.
__attribute__((target("avx2"))) int BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t w, int count,
                                                  uint32_t* out)
{
    const __m256i zero = _mm256_setzero_si256(), wv = _mm256_set1_epi16(static_cast<short>(w)),
                  iw = _mm256_set1_epi16(static_cast<short>(256 - w));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), iw),
                                            _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), wv));
        const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), iw),
                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), wv));
        // The unpacks and the pack work within each 128-bit half alike, so
        // the pixels come back in their order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Two rows blended with one weight for every pixel.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t w, int count, uint32_t* out)
{
    if (w == 0) {
        std::memcpy(out, a, static_cast<size_t>(count) * 4);
        return;
    }
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx2) i = BlendRowsAvx2(a, b, w, count, out);
#endif
#if defined(__SSE2__)
    const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 4 <= count; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend4(x, y, wv, wv));
    }
#endif
    for (; i < count; ++i) out[i] = Blend(a[i], b[i], w);
}

} // namespace

bool TSmoothScaler::Applies(const QImage& picture, const QSize& source, const QSize& size)
{
    // Of the same size Qt copies it as it is, which nothing here beats.
    return picture.format() == QImage::Format_RGB32 && !source.isEmpty() && size != source && source.width() <= picture.width() &&
           source.height() <= picture.height() && size.width() >= source.width() &&
           size.height() >= source.height();
}

void TSmoothScaler::MakeColumns(int source, int size)
{
    if (columns_.source == source && columns_.size == size) return;
    columns_.source = source;
    columns_.size = size;
    columns_.left.assign(size, 0);
    columns_.weights.assign(static_cast<size_t>(size) * 4, 0);
    for (int x = 0; x < size; ++x) {
        const Sample at = SampleAt(x, source, size);
        columns_.left[x] = at.first;
        for (int c = 0; c < 4; ++c)
            columns_.weights[static_cast<size_t>(x) * 4 + c] = static_cast<uint16_t>(at.weight);
    }
}

template <typename Line, typename Flush>
void TSmoothScaler::ScaleRows(const QImage& picture, const QSize& source, const QSize& size, const QRect& part,
                              Line line, Flush flush)
{
    MakeColumns(source.width(), size.width());
    const int width = part.width(), sw = source.width(), sh = source.height();
    widened_.resize(static_cast<size_t>(width) * 2);
    uint32_t* slot[2] = {widened_.data(), widened_.data() + width};
    int held[2] = {-1, -1};  // the source row each slot holds

    // A source row widened to the part's columns: each output pixel blends
    // its two neighbours with the column's weight.
    const auto widen = [&](int row, uint32_t* out) {
        const auto* in = reinterpret_cast<const uint32_t*>(picture.constScanLine(row));
        const int* left = columns_.left.data() + part.left();
        const uint16_t* weights = columns_.weights.data() + static_cast<size_t>(part.left()) * 4;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= width; i += 4) {
            const int l0 = left[i], l1 = left[i + 1], l2 = left[i + 2], l3 = left[i + 3];
            // At the right edge the right neighbour is the edge pixel itself.
            const int r0 = std::min(l0 + 1, sw - 1), r1 = std::min(l1 + 1, sw - 1), r2 = std::min(l2 + 1, sw - 1),
                      r3 = std::min(l3 + 1, sw - 1);
            const __m128i x = _mm_set_epi32(static_cast<int>(in[l3]), static_cast<int>(in[l2]),
                                            static_cast<int>(in[l1]), static_cast<int>(in[l0]));
            const __m128i y = _mm_set_epi32(static_cast<int>(in[r3]), static_cast<int>(in[r2]),
                                            static_cast<int>(in[r1]), static_cast<int>(in[r0]));
            const __m128i wLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + static_cast<size_t>(i) * 4));
            const __m128i wHigh =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + static_cast<size_t>(i) * 4 + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend4(x, y, wLow, wHigh));
        }
#endif
        for (; i < width; ++i) {
            const int l = left[i];
            out[i] = Blend(in[l], in[std::min(l + 1, sw - 1)], weights[static_cast<size_t>(i) * 4]);
        }
    };
    const auto widened = [&](int row) -> const uint32_t* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == row) return slot[s];
        return nullptr;
    };

    for (int y = part.top(); y <= part.bottom(); ++y) {
        const Sample at = SampleAt(y, sh, size.height());
        const int top = at.first, w = at.weight;
        const int bottom = std::min(top + 1, sh - 1);
        // The rows move down the picture: a slot that holds neither row is
        // free, and the row above is the one kept.
        const uint32_t* a = widened(top);
        if (!a) {
            const int s = held[0] == bottom ? 1 : 0;
            widen(top, slot[s]);
            held[s] = top;
            a = slot[s];
        }
        const uint32_t* b = a;
        if (w != 0) {
            b = widened(bottom);
            if (!b) {
                const int s = held[0] == top ? 1 : 0;
                widen(bottom, slot[s]);
                held[s] = bottom;
                b = slot[s];
            }
        }
        BlendRows(a, b, static_cast<uint32_t>(w), width, line(y));
        flush(y);
    }
}

void TSmoothScaler::Scale(const QImage& picture, const QSize& source, QImage& out, const QRect& part)
{
    const QRect inside = part & out.rect();
    if (inside.isEmpty() || !Applies(picture, source, out.size())) return;
    ScaleRows(
        picture, source, out.size(), inside,
        [&](int y) { return reinterpret_cast<uint32_t*>(out.scanLine(y)) + inside.left(); }, [](int) {});
}

bool TSmoothScaler::Paint(QPainter& p, const QImage& picture, const QSize& source, const QRectF& target)
{
    const QTransform& t = p.transform();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRect whole = target.toRect();
    const auto integral = [](qreal v) { return std::abs(v - std::round(v)) < 1e-9; };
    if (t.type() > QTransform::TxTranslate || dpr != 1.0 || !integral(t.dx()) || !integral(t.dy()) ||
        QRectF(whole) != target || !Applies(picture, source, whole.size()) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0)
        return false;
    // Only what the clip lets through is made, in the target's own pixels.
    QRect part = QRect(QPoint(0, 0), whole.size());
    if (p.hasClipping()) part &= p.clipBoundingRect().toAlignedRect().translated(-whole.topLeft());
    if (part.isEmpty()) return true;

    // Painting into a picture in memory (a window's back buffer, for one),
    // the rows are written where they go, as far as its own clip (the part
    // of the window being painted) lets them: copying them there from a
    // strip was a third of the work at 4K.
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform& toDevice = p.deviceTransform();
    if (engine && engine->type() == QPaintEngine::Raster && device && device->devType() == QInternal::Image &&
        toDevice.type() <= QTransform::TxTranslate && integral(toDevice.dx()) && integral(toDevice.dy())) {
        auto* image = static_cast<QImage*>(device);
        if ((image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied) &&
            image->devicePixelRatio() == 1.0) {
            const QPoint offset(static_cast<int>(std::round(toDevice.dx())) + whole.left(),
                                static_cast<int>(std::round(toDevice.dy())) + whole.top());
            QRegion allowed = QRegion(part.translated(offset)) & QRegion(image->rect());
            if (p.hasClipping()) allowed &= toDevice.map(p.clipRegion());
            const QRegion system = engine->systemClip();
            if (!system.isEmpty()) allowed &= system;
            for (const QRect& r : allowed) {
                // The engine writes to the same memory: no copy is made of it.
                uchar* bits = const_cast<uchar*>(image->constBits());
                const qsizetype stride = image->bytesPerLine();
                ScaleRows(
                    picture, source, whole.size(), r.translated(-offset),
                    [&](int y) {
                        return reinterpret_cast<uint32_t*>(bits + stride * (y + offset.y())) + r.left();
                    },
                    [](int) {});
            }
            return true;
        }
    }

    if (strip_.width() < part.width() || strip_.height() < kStripRows)
        strip_ = QImage(std::max(part.width(), strip_.width()), kStripRows, QImage::Format_RGB32);
    int stripTop = part.top();
    ScaleRows(
        picture, source, whole.size(), part,
        [&](int y) { return reinterpret_cast<uint32_t*>(strip_.scanLine(y - stripTop)); },
        [&](int y) {
            if (y - stripTop + 1 < kStripRows && y < part.bottom()) return;
            const int rows = y - stripTop + 1;
            p.drawImage(QPoint(whole.left() + part.left(), whole.top() + stripTop), strip_,
                        QRect(0, 0, part.width(), rows));
            stripTop = y + 1;
        });
    return true;
}
