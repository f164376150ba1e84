// The loader's quantiser against libjpeg's own two-pass quantiser, which
// every picture was shown with before: the same palette and the same index
// at every pixel, for every kind of picture, with the nearest colours
// searched eight at a time and one at a time.
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "widgets/JpegImage.h"
#include "widgets/JpegMaker.h"
#include "widgets/Quantise.h"

namespace {

struct Reference {
    std::vector<uint8_t> index;  // rows of width bytes
    std::vector<QRgb> palette;
    int width = 0, height = 0;
};

// What libjpeg gives with the loader's settings of old: its two passes.
Reference LibraryQuantised(const std::string& bytes)
{
    Reference r;
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = 256;
    c.dct_method = JDCT_ISLOW;
    c.dither_mode = JDITHER_FS;
    jpeg_start_decompress(&c);
    r.width = static_cast<int>(c.output_width);
    r.height = static_cast<int>(c.output_height);
    r.index.resize(static_cast<size_t>(r.width) * r.height);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = r.index.data() + static_cast<size_t>(c.output_scanline) * r.width;
        jpeg_read_scanlines(&c, &row, 1);
    }
    for (int i = 0; i < c.actual_number_of_colors; ++i)
        r.palette.push_back(c.out_color_components == 1
                                ? qRgb(c.colormap[0][i], c.colormap[0][i], c.colormap[0][i])
                                : qRgb(c.colormap[0][i], c.colormap[1][i], c.colormap[2][i]));
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return r;
}

// Grain over smooth shading and hard edges: many boxes of the colour space
// are reached, each filled with its nearest colours.
QImage Grainy(int w, int h, unsigned seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grain = static_cast<int>(random() % 33) - 16;
            const int band = ((x / 40 + y / 30) & 1) * 60;
            img.setPixel(x, y, qRgb(std::clamp(40 + x * 200 / std::max(w, 1) + band + grain, 0, 255),
                                    std::clamp(30 + y * 200 / std::max(h, 1) + grain, 0, 255),
                                    std::clamp(220 - band - (x + y) % 90 + grain, 0, 255)));
        }
    return img;
}

// Four colours in bands: far fewer than 256 in the palette.
QImage Bands(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(250, 250, 250)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, colours[(x / 25) % 4]);
    return img;
}

// A flat sky over grain: the sky's one colour (at the middle of its cell of
// the histogram) covers 512 x 512 pixels, four times what a count holds, so
// a count that wrapped instead of stopping would find the cell empty.
QImage SkyOverGrain()
{
    QImage img = Grainy(512, 576, 8);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) img.setPixel(x, y, qRgb(124, 150, 204));
    return img;
}

struct QuantiseCase {
    const char* name;
    std::string jpeg;
};

void PrintTo(const QuantiseCase& c, std::ostream* os) { *os << c.name; }

std::vector<QuantiseCase> Cases()
{
    return {
        {"a grainy picture of the window's size", MakeJpeg(Grainy(640, 480, 1), JpegKind::Colour, 85)},
        {"smooth shading with edges", MakeJpeg(TestPhoto(320, 240), JpegKind::Colour444, 90)},
        // Every pixel in one cell of the histogram: its count stops at 65535.
        {"one flat colour over 300000 pixels", MakeJpeg(Flat(640, 480, qRgb(90, 160, 210)))},
        {"a flat sky over grain", MakeJpeg(SkyOverGrain(), JpegKind::Colour444, 95)},
        {"four colours", MakeJpeg(Bands(200, 100))},
        {"one pixel", MakeJpeg(Flat(1, 1, qRgb(12, 34, 56)))},
        {"one row", MakeJpeg(Grainy(301, 1, 2))},
        {"one column", MakeJpeg(Grainy(1, 157, 3))},
        {"odd sizes", MakeJpeg(Grainy(17, 13, 4), JpegKind::Colour, 70)},
        {"a large grainy picture", MakeJpeg(Grainy(1280, 960, 5), JpegKind::Colour, 80)},
        {"progressive", MakeJpeg(Grainy(320, 240, 6), JpegKind::Colour, 90, true)},
        // Grey stays with the library's quantiser: checked all the same.
        {"grey", MakeJpeg(Grainy(160, 120, 7), JpegKind::Grey)},
    };
}

class QuantiseTest : public ::testing::TestWithParam<QuantiseCase> {
protected:
    void TearDown() override { SetQuantiseVectorSearch(true); }
};

TEST_P(QuantiseTest, GivesTheLibrarysPaletteAndIndexes)
{
    const QuantiseCase& c = GetParam();
    const Reference expected = LibraryQuantised(c.jpeg);
    ASSERT_GT(expected.palette.size(), 0u);
    for (const bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "eight at a time" : "one at a time");
        SetQuantiseVectorSearch(vector);
        TJPEGImage jpeg;
        jpeg.SetData(c.jpeg);
        const QImage& p = jpeg.Picture;
        ASSERT_EQ(p.format(), QImage::Format_Indexed8);
        ASSERT_EQ(p.size(), QSize(expected.width, expected.height));
        ASSERT_EQ(p.colorCount(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(p.color(i), i < static_cast<int>(expected.palette.size()) ? expected.palette[static_cast<size_t>(i)]
                                                                               : qRgb(0, 0, 0))
                << "entry " << i;
        for (int y = 0; y < p.height(); ++y)
            ASSERT_EQ(0, std::memcmp(p.constScanLine(y), expected.index.data() + static_cast<size_t>(y) * p.width(),
                                     static_cast<size_t>(p.width())))
                << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, QuantiseTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<QuantiseCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// A picture of no pixels quantises to nothing, and the quantiser reads and
// writes only the rows it is given (strides wider than the rows).
TEST(Quantise, KeepsToItsRows)
{
    TPalette palette;
    QuantiseTwoPass(nullptr, 0, 0, 0, nullptr, 0, palette);
    EXPECT_EQ(palette.Count, 0);

    const int w = 5, h = 3, stride = 3 * w + 7, outStride = w + 3;
    std::vector<uint8_t> rgb(static_cast<size_t>(stride) * h, 0xEE), out(static_cast<size_t>(outStride) * h, 0xAB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) rgb[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(x * 17 + y * 40);
    QuantiseTwoPass(rgb.data(), w, h, stride, out.data(), outStride, palette);
    // The same pixels packed tightly give the same palette and indexes: the
    // bytes between the rows were never read.
    std::vector<uint8_t> packed, packedOut(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) packed.insert(packed.end(), rgb.begin() + y * stride, rgb.begin() + y * stride + 3 * w);
    TPalette packedPalette;
    QuantiseTwoPass(packed.data(), w, h, 3 * w, packedOut.data(), w, packedPalette);
    ASSERT_EQ(palette.Count, packedPalette.Count);
    EXPECT_GE(palette.Count, 1);
    EXPECT_EQ(0, std::memcmp(palette.Colour, packedPalette.Colour, sizeof palette.Colour));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(out[static_cast<size_t>(y * outStride + x)], packedOut[static_cast<size_t>(y * w + x)]);
        for (int x = w; x < outStride; ++x) EXPECT_EQ(out[static_cast<size_t>(y * outStride + x)], 0xAB);
    }
}

} // namespace
