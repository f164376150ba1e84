// A picture enlarged smoothly onto a painter. The 640 x 480 stage at a 4K
// screen's size is some six million pixels for every step of a fade, and
// Qt's own bilinear sampling fetches both neighbours of every output pixel
// on every row. Here each source row is widened once per frame and each
// output row is a blend of two widened rows: plain streaming work, written
// into the device's own pixels where it has them, else through strips.
// The samples are where Qt takes them (pixel centres, edges, 8-bit weights)
// and at least as close to the exact bilinear value as Qt's: a channel may
// differ from Qt's by a few levels (Qt's own fast path rounds more coarsely
// at 4K), never by a pixel's place.
#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

class QPainter;

class TSmoothScaler {
public:
    // Paints the picture's rectangle (0, 0, source) enlarged to target (in
    // the painter's coordinates), as far as the painter's clip reaches.
    // Returns false, having painted nothing, where it does not apply: a
    // painter that scales or rotates or paints at a device pixel ratio other
    // than 1, a target that is not whole pixels, a picture that is not made
    // larger or not of RGB32 pixels. The caller then lets Qt draw it.
    bool Paint(QPainter& p, const QImage& picture, const QSize& source, const QRectF& target);

    // The same sampling into out, which has the enlarged size: only the
    // part of it given is written.
    void Scale(const QImage& picture, const QSize& source, QImage& out, const QRect& part);

    // Whether Paint applies to this picture and enlargement.
    static bool Applies(const QImage& picture, const QSize& source, const QSize& size);

private:
    // For every output column: its left neighbour in the source row, and
    // the right neighbour's weight (0 to 255) in each of a pixel's four
    // channels. At the edges both neighbours are the edge pixel.
    struct Columns {
        std::vector<int> left;
        std::vector<uint16_t> weights;
        int source = 0, size = 0;
    };
    void MakeColumns(int source, int size);
    // Writes output rows [part.top(), part.bottom()] of the enlargement to
    // size, columns [part.left(), part.right()], each to line(y), a row of
    // part.width() pixels; flush(y) is called once rows up to y are written.
    template <typename Line, typename Flush>
    void ScaleRows(const QImage& picture, const QSize& source, const QSize& size, const QRect& part, Line line,
                   Flush flush);

    Columns columns_;
    std::vector<uint32_t> widened_;  // two source rows widened to the part's width
    QImage strip_;
};
