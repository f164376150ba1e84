// The two-pass quantiser. Every rule here (the histogram's precision, how a
// box is chosen and cut, how a colour is averaged, the weights of the
// distances, the limit on the carried error, the serpentine rows, which of
// two equally near colours wins) is the one libjpeg's jquant2.c follows, so
// that the indexes come out the same; that code is the work of the
// Independent JPEG Group. What differs is only how fast it gets there.
#include "widgets/Quantise.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The histogram: 5 bits of red, 6 of green, 5 of blue; distances weigh red
// twice, green three times, blue once.
constexpr int kRedScale = 2, kGreenScale = 3, kBlueScale = 1;
constexpr int kRedShift = 3, kGreenShift = 2, kBlueShift = 3;
constexpr int kGreens = 64, kBlues = 32;
constexpr int kCells = 32 * kGreens * kBlues;

inline int Cell(int r, int g, int b) { return (r * kGreens + g) * kBlues + b; }

struct Box {
    int r0, r1, g0, g1, b0, b1;  // cell bounds, inclusive
    long long volume;            // the squared, weighted length of its diagonal
    long colourCount;            // cells of the histogram in it that are not empty
};

// The memory of a quantisation: two histograms while the colours are counted
// (alternate pixels, so that a run of one colour does not wait on its own
// count), then the colour and index of every cell the dithering has reached.
struct Work {
    union {
        struct {
            uint16_t counts[kCells];
            uint16_t counts2[kCells];
        } first;
        uint32_t cell[kCells];  // red | green << 8 | blue << 16 | index << 24
    };
    uint8_t boxFilled[8 * 8 * 8];  // the cells of a box of 4 x 8 x 4 are filled together
};

// Narrows the box to the cells that are not empty, and measures it.
void ShrinkBox(const uint16_t* counts, Box& b)
{
    const auto anyInRow = [counts](int r, int g, int b0, int b1) {
        const uint16_t* p = counts + Cell(r, g, b0);
        for (int b = b0; b <= b1; ++b)
            if (*p++) return true;
        return false;
    };
    const auto anyInPlaneR = [&](int r) {
        for (int g = b.g0; g <= b.g1; ++g)
            if (anyInRow(r, g, b.b0, b.b1)) return true;
        return false;
    };
    const auto anyInPlaneG = [&](int g) {
        for (int r = b.r0; r <= b.r1; ++r)
            if (anyInRow(r, g, b.b0, b.b1)) return true;
        return false;
    };
    const auto anyInPlaneB = [&](int bl) {
        for (int r = b.r0; r <= b.r1; ++r)
            for (int g = b.g0; g <= b.g1; ++g)
                if (counts[Cell(r, g, bl)]) return true;
        return false;
    };
    // Each bound moves only while the box is wider than one cell that way:
    // red's first, then green's, then blue's, each low then high.
    const auto narrow = [](int& lo, int& hi, const auto& any) {
        if (hi > lo)
            for (int v = lo; v <= hi; ++v)
                if (any(v)) {
                    lo = v;
                    break;
                }
        if (hi > lo)
            for (int v = hi; v >= lo; --v)
                if (any(v)) {
                    hi = v;
                    break;
                }
    };
    narrow(b.r0, b.r1, anyInPlaneR);
    narrow(b.g0, b.g1, anyInPlaneG);
    narrow(b.b0, b.b1, anyInPlaneB);
    const long long dr = ((b.r1 - b.r0) << kRedShift) * kRedScale;
    const long long dg = ((b.g1 - b.g0) << kGreenShift) * kGreenScale;
    const long long db = ((b.b1 - b.b0) << kBlueShift) * kBlueScale;
    b.volume = dr * dr + dg * dg + db * db;
    long n = 0;
    for (int r = b.r0; r <= b.r1; ++r)
        for (int g = b.g0; g <= b.g1; ++g) {
            const uint16_t* p = counts + Cell(r, g, b.b0);
            for (int bl = b.b0; bl <= b.b1; ++bl) n += *p++ != 0;
        }
    b.colourCount = n;
}

// Cuts boxes in two until there are as many as colours wanted or none can be
// cut: first the box with the most colours, past half the colours the
// largest; each across its longest side, at the middle.
int MedianCut(const uint16_t* counts, Box* boxes, int wanted)
{
    int n = 1;
    while (n < wanted) {
        Box* cut = nullptr;
        if (n * 2 <= wanted) {
            long most = 0;
            for (int i = 0; i < n; ++i)
                if (boxes[i].colourCount > most && boxes[i].volume > 0) {
                    cut = &boxes[i];
                    most = boxes[i].colourCount;
                }
        } else {
            long long most = 0;
            for (int i = 0; i < n; ++i)
                if (boxes[i].volume > most) {
                    cut = &boxes[i];
                    most = boxes[i].volume;
                }
        }
        if (!cut) break;
        Box& other = boxes[n];
        other = *cut;
        const int lr = ((cut->r1 - cut->r0) << kRedShift) * kRedScale;
        const int lg = ((cut->g1 - cut->g0) << kGreenShift) * kGreenScale;
        const int lb = ((cut->b1 - cut->b0) << kBlueShift) * kBlueScale;
        // Green first, then red, then blue: the first of equal sides.
        int longest = lg, side = 1;
        if (lr > longest) {
            longest = lr;
            side = 0;
        }
        if (lb > longest) side = 2;
        if (side == 0) {
            const int middle = (cut->r1 + cut->r0) / 2;
            cut->r1 = middle;
            other.r0 = middle + 1;
        } else if (side == 1) {
            const int middle = (cut->g1 + cut->g0) / 2;
            cut->g1 = middle;
            other.g0 = middle + 1;
        } else {
            const int middle = (cut->b1 + cut->b0) / 2;
            cut->b1 = middle;
            other.b0 = middle + 1;
        }
        ShrinkBox(counts, *cut);
        ShrinkBox(counts, other);
        ++n;
    }
    return n;
}

// The colour of a box: the mean of its pixels, each counted at the centre of
// its cell, rounded.
void MeanColour(const uint16_t* counts, const Box& b, int index, TPalette& palette)
{
    long total = 0, red = 0, green = 0, blue = 0;
    for (int r = b.r0; r <= b.r1; ++r)
        for (int g = b.g0; g <= b.g1; ++g) {
            const uint16_t* p = counts + Cell(r, g, b.b0);
            for (int bl = b.b0; bl <= b.b1; ++bl) {
                const long count = *p++;
                if (!count) continue;
                total += count;
                red += ((r << kRedShift) + (1 << kRedShift >> 1)) * count;
                green += ((g << kGreenShift) + (1 << kGreenShift >> 1)) * count;
                blue += ((bl << kBlueShift) + (1 << kBlueShift >> 1)) * count;
            }
        }
    palette.Colour[0][index] = static_cast<uint8_t>((red + (total >> 1)) / total);
    palette.Colour[1][index] = static_cast<uint8_t>((green + (total >> 1)) / total);
    palette.Colour[2][index] = static_cast<uint8_t>((blue + (total >> 1)) / total);
}

// A box of 4 x 8 x 4 cells (number box: red, green, blue, 3 bits each) and
// the colours that may be nearest to some cell of it: those whose nearest
// point of the box is no farther than the least of the colours' farthest
// points. Returns how many, in palette order.
struct BoxCorner {
    int r, g, b;  // the centre of the box's first cell
};

BoxCorner CornerOf(int box)
{
    return {((box >> 6) << 5) + 4, (((box >> 3) & 7) << 5) + 2, ((box & 7) << 5) + 4};
}

int Candidates(const TPalette& palette, const BoxCorner& c, uint8_t* list)
{
    const int rHi = c.r + 24, gHi = c.g + 28, bHi = c.b + 24;
    const int rMid = (c.r + rHi) >> 1, gMid = (c.g + gHi) >> 1, bMid = (c.b + bHi) >> 1;
    int nearest[256];
    int leastFarthest = 0x7FFFFFFF;
    for (int i = 0; i < palette.Count; ++i) {
        int nearestSq = 0, farthestSq = 0;
        const auto side = [&](int x, int lo, int hi, int mid, int scale) {
            const int outside = std::max(std::max(lo - x, x - hi), 0) * scale;
            nearestSq += outside * outside;
            const int far = (x <= mid ? hi - x : x - lo) * scale;
            farthestSq += far * far;
        };
        side(palette.Colour[0][i], c.r, rHi, rMid, kRedScale);
        side(palette.Colour[1][i], c.g, gHi, gMid, kGreenScale);
        side(palette.Colour[2][i], c.b, bHi, bMid, kBlueScale);
        nearest[i] = nearestSq;
        leastFarthest = std::min(leastFarthest, farthestSq);
    }
    int n = 0;
    for (int i = 0; i < palette.Count; ++i)
        if (nearest[i] <= leastFarthest) list[n++] = static_cast<uint8_t>(i);
    return n;
}

// The squared distances of a candidate to the cells of a box are a red part
// (4 of them), plus a green and blue part (32): the 128 cells in the order
// red, green, blue.
struct Parts {
    int red[4];
    int greenBlue[32];
};

Parts PartsOf(const TPalette& palette, const BoxCorner& c, int i)
{
    Parts p;
    const int dr = (c.r - palette.Colour[0][i]) * kRedScale;
    const int dg = (c.g - palette.Colour[1][i]) * kGreenScale;
    const int db = (c.b - palette.Colour[2][i]) * kBlueScale;
    for (int r = 0; r < 4; ++r) {
        const int e = dr + r * (1 << kRedShift) * kRedScale;
        p.red[r] = e * e;
    }
    for (int g = 0; g < 8; ++g) {
        const int eg = dg + g * (1 << kGreenShift) * kGreenScale;
        for (int b = 0; b < 4; ++b) {
            const int eb = db + b * (1 << kBlueShift) * kBlueScale;
            p.greenBlue[g * 4 + b] = eg * eg + eb * eb;
        }
    }
    return p;
}

// The nearest candidate of every cell, one at a time; the first of equals.
void NearestOneByOne(const TPalette& palette, const BoxCorner& c, const uint8_t* list, int n, int* best)
{
    int bestSq[128];
    std::fill(bestSq, bestSq + 128, 0x7FFFFFFF);
    for (int k = 0; k < n; ++k) {
        const Parts p = PartsOf(palette, c, list[k]);
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 32; ++j) {
                const int sq = p.red[r] + p.greenBlue[j];
                if (sq < bestSq[r * 32 + j]) {
                    bestSq[r * 32 + j] = sq;
                    best[r * 32 + j] = list[k];
                }
            }
    }
}

#if defined(__x86_64__) || defined(__i386__)
using Int8 = int __attribute__((vector_size(32)));

// The same, eight cells at a time.
__attribute__((target("avx2"))) void NearestEightAtATime(const TPalette& palette, const BoxCorner& c,
                                                         const uint8_t* list, int n, int* best)
{
    Int8 bestSq[16], bestIndex[16];
    for (int v = 0; v < 16; ++v) {
        bestSq[v] = Int8{} + 0x7FFFFFFF;
        bestIndex[v] = Int8{};
    }
    for (int k = 0; k < n; ++k) {
        const Parts p = PartsOf(palette, c, list[k]);
        Int8 greenBlue[4];
        std::memcpy(greenBlue, p.greenBlue, sizeof greenBlue);
        const Int8 index = Int8{} + list[k];
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j) {
                Int8& sq = bestSq[r * 4 + j];
                const Int8 here = p.red[r] + greenBlue[j];
                const Int8 nearer = here < sq;
                sq = nearer ? here : sq;
                bestIndex[r * 4 + j] = nearer ? index : bestIndex[r * 4 + j];
            }
    }
    std::memcpy(best, bestIndex, sizeof bestIndex);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#else
const bool kHasAvx2 = false;
#endif

std::atomic<bool> g_vectorSearch{true};

// Gives every cell of a box its nearest colour and that colour's index.
void FillBox(Work& work, const TPalette& palette, int box)
{
    const BoxCorner corner = CornerOf(box);
    uint8_t list[256];
    const int n = Candidates(palette, corner, list);
    int best[128];
#if defined(__x86_64__) || defined(__i386__)
    if (kHasAvx2 && g_vectorSearch.load(std::memory_order_relaxed))
        NearestEightAtATime(palette, corner, list, n, best);
    else
#endif
        NearestOneByOne(palette, corner, list, n, best);
    const int r0 = (box >> 6) << 2, g0 = ((box >> 3) & 7) << 3, b0 = (box & 7) << 2;
    int k = 0;
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 8; ++g) {
            uint32_t* cell = work.cell + Cell(r0 + r, g0 + g, b0);
            for (int b = 0; b < 4; ++b, ++k) {
                const int i = best[k];
                cell[b] = uint32_t{palette.Colour[0][i]} | uint32_t{palette.Colour[1][i]} << 8 |
                          uint32_t{palette.Colour[2][i]} << 16 | static_cast<uint32_t>(i) << 24;
            }
        }
    work.boxFilled[box] = 1;
}

// The carried error as it is added to a pixel: error sums are in sixteenths
// (the sum of the error from the pixel before, 7/16, and from the row above,
// 3, 5 and 1 sixteenths) and are rounded, then limited: whole up to 16,
// halved up to 48, then 32 at most. Indexed by the sum itself (it stays
// within 4096 either way), so the rounding costs no step of its own.
struct ErrorLimit {
    int8_t table[8192];
    ErrorLimit()
    {
        // Rounded errors reach 255 either way; the table's last entries
        // (never used) round to 256.
        int limited[513];
        int* at = limited + 256;
        int in = 0, out = 0;
        for (; in < 16; ++in, ++out) at[in] = out, at[-in] = -out;
        for (; in < 48; ++in, out += (in & 1) ? 0 : 1) at[in] = out, at[-in] = -out;
        for (; in <= 256; ++in) at[in] = out, at[-in] = -out;
        for (int sum = -4096; sum < 4096; ++sum) table[sum + 4096] = static_cast<int8_t>(at[(sum + 8) >> 4]);
    }
    const int8_t* Centre() const { return table + 4096; }
};

const ErrorLimit kErrorLimit;

} // namespace

void SetQuantiseVectorSearch(bool on) { g_vectorSearch.store(on); }

size_t QuantiseWorkBytes() { return sizeof(Work); }

void QuantiseTwoPass(const uint8_t* rgb, int width, int height, ptrdiff_t stride, uint8_t* out, ptrdiff_t outStride,
                     TPalette& palette, void* workMemory)
{
    palette = TPalette{};
    if (width <= 0 || height <= 0) return;
    std::unique_ptr<Work> own;
    if (!workMemory) own = std::make_unique_for_overwrite<Work>();
    Work* const work = own ? own.get() : static_cast<Work*>(workMemory);

    // First pass: how many pixels fall in each cell, at most 65535.
    uint16_t* counts = work->first.counts;
    uint16_t* counts2 = work->first.counts2;
    std::memset(counts, 0, sizeof work->first.counts);
    std::memset(counts2, 0, sizeof work->first.counts2);
    const auto count = [](uint16_t& c) {
        if (++c == 0) --c;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgb + y * stride;
        int x = 0;
        for (; x + 1 < width; x += 2, p += 6) {
            count(counts[Cell(p[0] >> kRedShift, p[1] >> kGreenShift, p[2] >> kBlueShift)]);
            count(counts2[Cell(p[3] >> kRedShift, p[4] >> kGreenShift, p[5] >> kBlueShift)]);
        }
        if (x < width) count(counts[Cell(p[0] >> kRedShift, p[1] >> kGreenShift, p[2] >> kBlueShift)]);
    }
    for (int i = 0; i < kCells; ++i) counts[i] = static_cast<uint16_t>(std::min(counts[i] + counts2[i], 65535));

    Box boxes[256];
    boxes[0] = {0, 31, 0, kGreens - 1, 0, kBlues - 1, 0, 0};
    ShrinkBox(counts, boxes[0]);
    palette.Count = MedianCut(counts, boxes, 256);
    for (int i = 0; i < palette.Count; ++i) MeanColour(counts, boxes[i], i, palette);

    // Second pass: the histogram's memory now holds the colour of each cell
    // the dithering reaches, filled a box at a time as it is first reached.
    std::memset(work->boxFilled, 0, sizeof work->boxFilled);
    uint32_t* const cells = work->cell;
    const uint8_t* const filled = work->boxFilled;
    const int8_t* const limit = kErrorLimit.Centre();
    // The error each column passes to the row below, with a column of room
    // on either side; rows go left to right and right to left in turn.
    std::vector<int16_t> below(static_cast<size_t>(width + 2) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const bool leftward = y % 2 == 1;
        const ptrdiff_t step = leftward ? -1 : 1, step3 = 3 * step;
        const uint8_t* in = rgb + y * stride + (leftward ? (width - 1) * 3 : 0);
        uint8_t* index = out + y * outStride + (leftward ? width - 1 : 0);
        int16_t* err = below.data() + (leftward ? (width + 1) * 3 : 0);  // the column before this one
        long carried0 = 0, carried1 = 0, carried2 = 0;  // 7/16 of the last pixel's error, in sixteenths
        int next0 = 0, next1 = 0, next2 = 0;            // what the column just done passes down so far
        int under0 = 0, under1 = 0, under2 = 0;         // the last pixel's error, for the column after
        for (int x = width; x > 0; --x) {
            const long v0 = std::clamp<long>(limit[carried0 + err[step3 + 0]] + in[0], 0, 255);
            const long v1 = std::clamp<long>(limit[carried1 + err[step3 + 1]] + in[1], 0, 255);
            const long v2 = std::clamp<long>(limit[carried2 + err[step3 + 2]] + in[2], 0, 255);
            const long box = (v0 >> 5) << 6 | (v1 >> 5) << 3 | (v2 >> 5);
            if (__builtin_expect(!filled[box], 0)) FillBox(*work, palette, static_cast<int>(box));
            const uint32_t c = cells[((v0 & 0xF8) << 8) | ((v1 & 0xFC) << 3) | (v2 >> 3)];
            *index = static_cast<uint8_t>(c >> 24);
            const int e0 = static_cast<int>(v0) - static_cast<int>(c & 0xFF);
            const int e1 = static_cast<int>(v1) - static_cast<int>((c >> 8) & 0xFF);
            const int e2 = static_cast<int>(v2) - static_cast<int>((c >> 16) & 0xFF);
            err[0] = static_cast<int16_t>(next0 + e0 * 3);
            err[1] = static_cast<int16_t>(next1 + e1 * 3);
            err[2] = static_cast<int16_t>(next2 + e2 * 3);
            next0 = under0 + e0 * 5;
            next1 = under1 + e1 * 5;
            next2 = under2 + e2 * 5;
            under0 = e0;
            under1 = e1;
            under2 = e2;
            carried0 = e0 * 7;
            carried1 = e1 * 7;
            carried2 = e2 * 7;
            in += step3;
            index += step;
            err += step3;
        }
        err[0] = static_cast<int16_t>(next0);
        err[1] = static_cast<int16_t>(next1);
        err[2] = static_cast<int16_t>(next2);
    }
}
