// Makes small JPEG files in memory for the tests, with libjpeg's compressor.
#pragma once
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include <jpeglib.h>

// Colour444 keeps the colour channels at full resolution, where Colour halves
// them both ways as encoders do by default.
enum class JpegKind { Colour, Colour444, Grey, Cmyk };

// A legal progressive scan script of exactly `count` scans for a picture of
// `components` channels: the DC coefficients in one scan, then the AC band
// of each channel split into narrower bands, and past one scan per
// coefficient, successive approximation (up to 13 refinements of a
// coefficient). Empty when no legal script has that many scans.
inline std::vector<jpeg_scan_info> ProgressiveScans(int components, int count)
{
    std::vector<jpeg_scan_info> scans;
    const int singles = 63 * components;
    if (count < 1 + components || count > 1 + singles * 14) return scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) dc.component_index[c] = c;
    scans.push_back(dc);
    const int rest = count - 1;
    const auto ac = [&](int c, int first, int last, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = c;
        s.Ss = first;
        s.Se = last;
        s.Ah = ah;
        s.Al = al;
        scans.push_back(s);
    };
    if (rest <= singles) {
        // Bands of nearly equal width, `rest` of them in all.
        for (int c = 0; c < components; ++c) {
            const int bands = rest / components + (c < rest % components ? 1 : 0);
            for (int b = 0, first = 1; b < bands; ++b) {
                const int width = 63 / bands + (b < 63 % bands ? 1 : 0);
                ac(c, first, first + width - 1, 0, 0);
                first += width;
            }
        }
        return scans;
    }
    // One scan per coefficient, each sent in `1 + refinements` passes.
    std::vector<int> refinements(static_cast<size_t>(singles), (rest - singles) / singles);
    for (int i = 0; i < (rest - singles) % singles; ++i) ++refinements[static_cast<size_t>(i)];
    for (int i = 0; i < singles; ++i) ac(i / 63, 1 + i % 63, 1 + i % 63, 0, refinements[static_cast<size_t>(i)]);
    for (int i = 0; i < singles; ++i)
        for (int al = refinements[static_cast<size_t>(i)]; al > 0; --al) ac(i / 63, 1 + i % 63, 1 + i % 63, al, al - 1);
    return scans;
}

// The picture encoded as a baseline (or progressive) JPEG: colour (YCbCr),
// one grey channel (the red values), or four CMYK channels. A non-empty
// scan script makes it progressive with exactly those scans.
inline std::string MakeJpeg(const QImage& picture, JpegKind kind = JpegKind::Colour, int quality = 95,
                            bool progressive = false, const std::vector<jpeg_scan_info>& scans = {})
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(img.width());
    c.image_height = static_cast<JDIMENSION>(img.height());
    c.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (kind == JpegKind::Colour444) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    if (!scans.empty()) {
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(img.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const uchar* src = img.constScanLine(static_cast<int>(c.next_scanline));
        for (int x = 0; x < img.width(); ++x) {
            const uchar r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
            switch (kind) {
            case JpegKind::Grey: row[static_cast<size_t>(x)] = r; break;
            case JpegKind::Colour:
            case JpegKind::Colour444:
                row[3 * static_cast<size_t>(x)] = r;
                row[3 * static_cast<size_t>(x) + 1] = g;
                row[3 * static_cast<size_t>(x) + 2] = b;
                break;
            case JpegKind::Cmyk:
                row[4 * static_cast<size_t>(x)] = static_cast<JSAMPLE>(255 - r);
                row[4 * static_cast<size_t>(x) + 1] = static_cast<JSAMPLE>(255 - g);
                row[4 * static_cast<size_t>(x) + 2] = static_cast<JSAMPLE>(255 - b);
                row[4 * static_cast<size_t>(x) + 3] = 0;
                break;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// A picture whose colours change smoothly and in small details, so that
// quantisation and dithering show.
// The 54-byte header of a 24-bit bitmap file of the given size, bottom-up,
// with rows padded to four bytes; the pixels are the caller's.
inline std::string BmpFileHeader(int width, int height)
{
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
    std::string h = "BM";
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&](uint16_t v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8); };
    put32(54 + row * static_cast<uint32_t>(height));
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(width));
    put32(static_cast<uint32_t>(height));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    return h;
}

inline QImage TestPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / (w > 1 ? w - 1 : 1), (y * 255) / (h > 1 ? h - 1 : 1),
                                    ((x / 7 + y / 5) % 2) ? 200 : 40));
    return img;
}

inline QImage Flat(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Replaces the size in the frame header (baseline SOF0, extended SOF1 or
// progressive SOF2) of a JPEG file.
inline std::string WithDeclaredSize(std::string jpeg, int width, int height)
{
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) >= 0xC0 &&
            static_cast<unsigned char>(jpeg[i + 1]) <= 0xC2) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    return jpeg;
}

// The bytes up to and including the header of the given scan (1 the first):
// the file as far as a decoder reads before that scan's data.
inline std::string UpToScan(const std::string& jpeg, int scan)
{
    int seen = 0;
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDA &&
            ++seen == scan) {
            const size_t length =
                (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
            return jpeg.substr(0, i + 2 + length);
        }
    return jpeg;
}
