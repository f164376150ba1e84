// The view's own enlargement of the stage picture samples it where Qt's
// smooth transform does, at least as close to the exact bilinear sample,
// paints only inside the clip, and gives the same pixels whether it writes
// into the device or through strips.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "widgets/SmoothScale.h"

namespace {

// Detail in every channel, so that a wrong neighbour or weight shows.
QImage Picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * x + y * 5) & 255, ((x ^ y) * 29) & 255));
    return img;
}

// The exact bilinear sample at Qt's pixel centres, channel by channel.
QImage Exact(const QImage& picture, const QSize& source, const QSize& out)
{
    QImage img(out, QImage::Format_RGB32);
    const auto place = [](int i, int from, int to, int& a, int& b, double& f) {
        const double s = (i + 0.5) * from / to - 0.5;
        a = static_cast<int>(std::floor(s));
        f = s - a;
        b = a + 1;
        a = std::clamp(a, 0, from - 1);
        b = std::clamp(b, 0, from - 1);
    };
    for (int y = 0; y < out.height(); ++y) {
        int y0, y1;
        double fy;
        place(y, source.height(), out.height(), y0, y1, fy);
        for (int x = 0; x < out.width(); ++x) {
            int x0, x1;
            double fx;
            place(x, source.width(), out.width(), x0, x1, fx);
            int c[3];
            for (int ch = 0; ch < 3; ++ch) {
                const auto at = [&](int px, int py) {
                    const QRgb v = picture.pixel(px, py);
                    return double(ch == 0 ? qRed(v) : ch == 1 ? qGreen(v) : qBlue(v));
                };
                const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
                const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
                c[ch] = static_cast<int>(std::lround(top * (1 - fy) + bottom * fy));
            }
            img.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    }
    return img;
}

QImage ByQt(const QImage& picture, const QSize& source, const QSize& out)
{
    QImage img(out, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), picture, QRectF(QPointF(0, 0), QSizeF(source)));
    return img;
}

// The largest difference of any channel, and how many pixels differ at all.
std::pair<int, int> Compare(const QImage& a, const QImage& b)
{
    int most = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            most = std::max(most, d);
            differing += d != 0;
        }
    return {most, differing};
}

struct ScaleCase {
    const char* name;
    QSize picture, source, out;
};

// Named in test listings by its name, not its bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class SmoothScaleTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(SmoothScaleTable, SamplesAtQtsPixelCentresAsCloseToExactAsQt)
{
    const ScaleCase& c = GetParam();
    const QImage picture = Picture(c.picture.width(), c.picture.height());
    QImage scaled(c.out, QImage::Format_RGB32);
    scaled.fill(Qt::magenta);
    TSmoothScaler scaler;
    ASSERT_TRUE(TSmoothScaler::Applies(picture, c.source, c.out));
    scaler.Scale(picture, c.source, scaled, scaled.rect());
    // Weights of 8 bits and two roundings down: within three levels of the
    // exact sample, and never further from it than Qt's own smooth drawing
    // (whose fast path at 4K is up to six off), where a wrong neighbour or
    // weight would be tens on this picture.
    const QImage exact = Exact(picture, c.source, c.out);
    const int ours = Compare(scaled, exact).first;
    EXPECT_LE(ours, 3);
    EXPECT_LE(ours, Compare(ByQt(picture, c.source, c.out), exact).first);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmoothScaleTable,
    testing::Values(ScaleCase{"full_hd", {640, 480}, {640, 480}, {1440, 1080}},
                    ScaleCase{"four_k", {640, 480}, {640, 480}, {2880, 2160}},
                    ScaleCase{"uneven", {640, 480}, {640, 480}, {1024, 768}},
                    ScaleCase{"odd_sizes", {37, 23}, {37, 23}, {101, 67}},
                    // The shown part of a larger work picture: its right and
                    // bottom edges are the part's, not the picture's.
                    ScaleCase{"part_of_a_larger_picture", {1279, 959}, {640, 480}, {1000, 750}},
                    ScaleCase{"one_pixel", {1, 1}, {1, 1}, {5, 3}}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(SmoothScale, LeavesSmallerAndEqualSizesAndOtherFormatsToQt)
{
    const QImage picture = Picture(64, 48);
    EXPECT_FALSE(TSmoothScaler::Applies(picture, QSize(64, 48), QSize(32, 24)));
    EXPECT_FALSE(TSmoothScaler::Applies(picture, QSize(64, 48), QSize(64, 48)));
    EXPECT_FALSE(TSmoothScaler::Applies(picture.convertToFormat(QImage::Format_Indexed8), QSize(64, 48), QSize(128, 96)));
    EXPECT_TRUE(TSmoothScaler::Applies(picture, QSize(64, 48), QSize(128, 96)));

    QImage device(200, 100, QImage::Format_RGB32);
    QPainter p(&device);
    TSmoothScaler scaler;
    EXPECT_FALSE(scaler.Paint(p, picture, QSize(64, 48), QRectF(0.5, 0, 128, 96))) << "not whole pixels";
    p.scale(2, 2);
    EXPECT_FALSE(scaler.Paint(p, picture, QSize(64, 48), QRectF(0, 0, 64, 48))) << "a painter that scales";
}

// Painted at an offset through a clip that is not a rectangle, into a
// picture (written in place) and into one of another layout (through
// strips): the same pixels inside the clip as the whole enlargement,
// nothing outside it.
TEST(SmoothScale, PaintsOnlyInsideTheClipAndTheSameInPlaceAndThroughStrips)
{
    const QImage picture = Picture(80, 60);
    const QRect target(30, 20, 200, 150);
    QImage whole(target.size(), QImage::Format_RGB32);
    TSmoothScaler().Scale(picture, picture.size(), whole, whole.rect());
    const QRegion clip = QRegion(40, 25, 100, 40) + QRegion(60, 100, 170, 90);

    QImage inPlace(300, 200, QImage::Format_RGB32);
    inPlace.fill(Qt::magenta);
    // Pixels of another layout are not written in place.
    QImage strips(300, 200, QImage::Format_RGBX8888);
    strips.fill(Qt::magenta);
    TSmoothScaler scaler;
    for (QImage* d : {&inPlace, &strips}) {
        QPainter p(d);
        p.setClipRegion(clip);
        ASSERT_TRUE(scaler.Paint(p, picture, picture.size(), QRectF(target)));
    }
    const QImage viaStrips = strips.convertToFormat(QImage::Format_RGB32);
    for (const QImage* img : {static_cast<const QImage*>(&inPlace), &viaStrips})
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const QPoint pt(x, y);
                const QRgb want = clip.contains(pt) && target.contains(pt) ? whole.pixel(pt - target.topLeft())
                                                                            : qRgb(255, 0, 255);
                ASSERT_EQ(img->pixel(pt), want) << (img == &inPlace ? "in place " : "strips ") << x << "," << y;
            }
}

} // namespace
