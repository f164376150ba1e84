#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "base/Errors.h"
#include "widgets/JpegMaker.h"
#include "widgets/JpegImage.h"

namespace {

std::string WriteTemp(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The same file decoded by djpeg with the given options, read back as a bitmap.
QImage Djpeg(const QTemporaryDir& dir, const std::string& jpegPath, const QStringList& options)
{
    const QString out = dir.filePath("djpeg.bmp");
    QStringList args = options;
    args << "-bmp" << "-outfile" << out << QString::fromStdString(jpegPath);
    QProcess p;
    p.start("djpeg", args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return QImage();
    return QImage(out, "BMP");
}

bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
    return true;
}

bool GreyTable(const QImage& img)
{
    for (QRgb c : img.colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

// Expects the call to raise EJPEGException with the text and to leave the
// loader's picture as it was.
void ExpectRefused(TJPEGImage& jpeg, const std::function<void()>& call, const std::string& text)
{
    const QImage before = jpeg.Picture;
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const EJPEGException& e) {
        EXPECT_EQ(e.Message(), text);
    }
    EXPECT_EQ(jpeg.Picture, before);
    EXPECT_EQ(jpeg.Picture.constBits(), before.constBits()) << "the picture was replaced";
}

} // namespace

TEST(JpegImage, ConstructionValues)
{
    TJPEGImage jpeg;
    EXPECT_EQ(jpeg.FileName(), "");
    EXPECT_TRUE(jpeg.Picture.isNull());
}

// The window's settings must reach libjpeg as djpeg's matching switches do:
// the pictures agree pixel for pixel.
TEST(JpegImage, DecodesAsDjpegDoesWithTheWindowsSettings)
{
    if (QStandardPaths::findExecutable("djpeg").isEmpty()) GTEST_SKIP() << "djpeg is not installed";
    QTemporaryDir dir;
    const std::string baseline = WriteTemp(dir, "photo.jpg", MakeJpeg(TestPhoto(64, 48)));
    const std::string progressive =
        WriteTemp(dir, "progressive.jpg", MakeJpeg(TestPhoto(64, 48), JpegKind::Colour, 90, true));
    const QStringList djpeg = {"-colors", "256", "-dither", "fs", "-dct", "int"};
    for (const std::string& path : {baseline, progressive}) {
        SCOPED_TRACE(path);
        TJPEGImage jpeg;
        jpeg.SetFileName(path);
        EXPECT_EQ(jpeg.Picture.format(), QImage::Format_Indexed8);
        EXPECT_EQ(jpeg.Picture.colorCount(), 256);
        EXPECT_FALSE(GreyTable(jpeg.Picture));
        const QImage expected = Djpeg(dir, path, djpeg);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(SamePixels(jpeg.Picture, expected));
    }
}

TEST(JpegImage, GreyscaleFileGivesGreyColourTable)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(16, 16, qRgb(90, 0, 0)), JpegKind::Grey));
    ASSERT_EQ(jpeg.Picture.format(), QImage::Format_Indexed8);
    ASSERT_EQ(jpeg.Picture.colorCount(), 256);
    EXPECT_TRUE(GreyTable(jpeg.Picture));
    const QRgb c = jpeg.Picture.pixel(8, 8);
    EXPECT_NEAR(qRed(c), 90, 2);
}

// A picture of few colours gets a map of few entries; the rest of the table
// is black, never what the library left there.
TEST(JpegImage, QuantisedTableIsZeroBeyondTheMap)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(32, 32, qRgb(90, 160, 210))));
    ASSERT_EQ(jpeg.Picture.colorCount(), 256);
    int mapped = 0;
    while (mapped < 256 && jpeg.Picture.color(mapped) != qRgb(0, 0, 0)) ++mapped;
    ASSERT_GE(mapped, 1);
    ASSERT_LT(mapped, 16) << "a flat picture needs few colours";
    for (int i = mapped; i < 256; ++i) EXPECT_EQ(jpeg.Picture.color(i), qRgb(0, 0, 0)) << i;
    EXPECT_LT(jpeg.Picture.pixelIndex(16, 16), mapped);
}

TEST(JpegImage, ReadsFilesLargerThanOneChunk)
{
    TJPEGImage jpeg;
    const std::string bytes = MakeJpeg(TestPhoto(200, 150));
    ASSERT_GT(bytes.size(), 3 * 4096u);
    jpeg.SetData(bytes);
    ASSERT_EQ(jpeg.Picture.size(), QSize(200, 150));
    // The bottom rows came from the last chunk: the corner is red and green
    // at full strength, on average over the dithered pixels, within what 256
    // colours for the whole picture allow.
    int red = 0, green = 0;
    for (int y = 146; y < 150; ++y)
        for (int x = 196; x < 200; ++x) {
            red += qRed(jpeg.Picture.pixel(x, y));
            green += qGreen(jpeg.Picture.pixel(x, y));
        }
    EXPECT_NEAR(red / 16, 255, 32);
    EXPECT_NEAR(green / 16, 255, 32);
}

TEST(JpegImage, TruncatedFileIsRefusedAndPictureKept)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    ASSERT_FALSE(jpeg.Picture.isNull());
    const std::string whole = MakeJpeg(TestPhoto(200, 150));
    for (size_t cut : {whole.size() / 2, whole.size() - 2, size_t{300}}) {
        SCOPED_TRACE(cut);
        ExpectRefused(jpeg, [&] { jpeg.SetData(whole.substr(0, cut)); }, "Premature end of JPEG file");
    }
}

TEST(JpegImage, NonJpegIsRefusedWithItsFirstBytes)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    ExpectRefused(jpeg, [&] { jpeg.SetData("BM this is a bitmap"); }, "Not a JPEG file: starts with $42 $4d");
    ExpectRefused(jpeg, [&] { jpeg.SetData(std::string("\xFF\x00\x01", 3)); }, "Not a JPEG file: starts with $ff $00");
}

TEST(JpegImage, CorruptDataIsRefusedAtTheFirstWarning)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    std::string bytes = MakeJpeg(TestPhoto(64, 64));
    // Garbage in the middle of the scan data.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i) bytes[i] = static_cast<char>(0xFF - i % 7);
    const QImage before = jpeg.Picture;
    try {
        jpeg.SetData(bytes);
        ADD_FAILURE() << "no error";
    } catch (const EJPEGException& e) {
        EXPECT_EQ(e.Message().rfind("Corrupt JPEG data", 0), 0u) << e.Message();
    }
    EXPECT_EQ(jpeg.Picture.constBits(), before.constBits());
}

TEST(JpegImage, HeaderOnlyFileEndsQuickly)
{
    TJPEGImage jpeg;
    ExpectRefused(jpeg, [&] { jpeg.SetData(std::string("\xFF\xD8\xFF\xE0", 4)); }, "Premature end of JPEG file");
}

TEST(JpegImage, FourChannelFileIsRefused)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    ExpectRefused(jpeg, [&] { jpeg.SetData(MakeJpeg(Flat(16, 16, qRgb(1, 2, 3)), JpegKind::Cmyk)); },
                  "画像は 4 チャンネル (CMYK) などの JPEG 画像なので表示できません");
}

TEST(JpegImage, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    const std::string small = MakeJpeg(Flat(16, 16, qRgb(1, 2, 3)));
    ExpectRefused(jpeg, [&] { jpeg.SetData(WithDeclaredSize(small, 60000, 60000)); },
                  "画像は大きすぎて表示できません (60000 x 60000、上限 6710 万画素)");
    // One pixel row past the limit is enough.
    ExpectRefused(jpeg, [&] { jpeg.SetData(WithDeclaredSize(small, 8192, 8193)); },
                  "画像は大きすぎて表示できません (8192 x 8193、上限 6710 万画素)");
}

// Every error about a file names it and says what is wrong in the reader's
// words; the library's own text, where there is one, follows in brackets.
TEST(JpegImage, ErrorsAboutAFileNameIt)
{
    QTemporaryDir dir;
    const std::string good = MakeJpeg(Flat(16, 16, qRgb(1, 2, 3)));
    std::string badTable = good;
    // The first quantisation table's marker length, made impossible.
    const size_t dqt = badTable.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    badTable[dqt + 2] = 0, badTable[dqt + 3] = 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::string after;  // the message after "画像ファイル <path> "
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "は途中で切れています (Premature end of JPEG file)"},
        {"not a jpeg", "GIF89a", "は JPEG ファイルではありません (Not a JPEG file: starts with $47 $49)"},
        {"four channels", MakeJpeg(Flat(16, 16, qRgb(1, 2, 3)), JpegKind::Cmyk),
         "は 4 チャンネル (CMYK) などの JPEG 画像なので表示できません"},
        {"too large", WithDeclaredSize(good, 60000, 60000),
         "は大きすぎて表示できません (60000 x 60000、上限 6710 万画素)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteTemp(dir, "p.jpg", c.bytes);
        TJPEGImage jpeg;
        ExpectRefused(jpeg, [&] { jpeg.SetFileName(path); }, "画像ファイル " + path + " " + c.after);
    }
    // Any other damage: the file, the reader's words, then the library's text.
    const std::string path = WriteTemp(dir, "t.jpg", badTable);
    TJPEGImage jpeg;
    try {
        jpeg.SetFileName(path);
        ADD_FAILURE() << "a broken table is refused";
    } catch (const EJPEGException& e) {
        const std::string head = "画像ファイル " + path + " は壊れているため表示できません (";
        EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
        EXPECT_GT(e.Message().size(), head.size() + 2) << e.Message();
    }
}

TEST(JpegImage, FileNameReadsTheFileEachTime)
{
    QTemporaryDir dir;
    const std::string path = WriteTemp(dir, "a.jpg", MakeJpeg(Flat(8, 8, qRgb(250, 250, 250))));
    TJPEGImage jpeg;
    jpeg.SetFileName(path);
    EXPECT_EQ(jpeg.FileName(), path);
    EXPECT_EQ(jpeg.Picture.size(), QSize(8, 8));
    WriteTemp(dir, "a.jpg", MakeJpeg(Flat(8, 4, qRgb(0, 0, 0))));
    jpeg.SetFileName(path);
    EXPECT_EQ(jpeg.Picture.size(), QSize(8, 4));
}

TEST(JpegImage, MissingFileRaisesOpenErrorAndKeepsPicture)
{
    QTemporaryDir dir;
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    const QImage before = jpeg.Picture;
    const std::string missing = dir.filePath("missing.jpg").toStdString();
    try {
        jpeg.SetFileName(missing);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + missing + " は開けません");
    }
    EXPECT_EQ(jpeg.FileName(), missing);
    EXPECT_EQ(jpeg.Picture, before);
}

TEST(JpegImage, EmptyFileChangesNothing)
{
    QTemporaryDir dir;
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
    const QImage before = jpeg.Picture;
    jpeg.SetFileName(WriteTemp(dir, "empty.jpg", ""));
    EXPECT_EQ(jpeg.Picture, before);
}

// ---- Limits ---------------------------------------------------------------

// Progressive files decode to the same picture as baseline ones up to the
// scan limit; past it they are refused before the next scan is read.
TEST(JpegImage, ProgressiveFilesAreRefusedPastTheScanLimit)
{
    QTemporaryDir dir;
    const QImage photo = TestPhoto(48, 40);
    TJPEGImage jpeg;
    jpeg.SetData(MakeJpeg(photo));
    const QImage baseline = jpeg.Picture;
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"the usual progression", MakeJpeg(photo, JpegKind::Colour, 95, true), false},
        {"one scan per band", MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 40)), false},
        {"as many scans as allowed",
         MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, TJPEGImage::MaxScans)), false},
        {"grey, as many as allowed",
         MakeJpeg(photo, JpegKind::Grey, 95, true, ProgressiveScans(1, TJPEGImage::MaxScans)), false},
        {"one scan more", MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, TJPEGImage::MaxScans + 1)),
         true},
        {"694 scans", MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 694)), true},
        {"grey, 400 scans", MakeJpeg(photo, JpegKind::Grey, 95, true, ProgressiveScans(1, 400)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.refused) {
            TJPEGImage other;
            other.SetData(c.bytes);
            if (std::string(c.what).find("grey") == std::string::npos) {
                EXPECT_EQ(other.Picture, baseline) << "the same coefficients, the same picture";
            } else {
                EXPECT_TRUE(GreyTable(other.Picture));
            }
            continue;
        }
        ExpectRefused(jpeg, [&] { jpeg.SetData(c.bytes); },
                      "画像はプログレッシブ JPEG の走査が多すぎて表示できません (上限 64 回)");
        const std::string path = WriteTemp(dir, "many.jpg", c.bytes);
        ExpectRefused(jpeg, [&] { jpeg.SetFileName(path); },
                      "画像ファイル " + path + " はプログレッシブ JPEG の走査が多すぎて表示できません (上限 64 回)");
    }
    // Nothing past the header of the scan after the limit is read: a file
    // that ends there is refused for its scans, not for its end.
    const std::string many = MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 694));
    ExpectRefused(jpeg, [&] { jpeg.SetData(UpToScan(many, TJPEGImage::MaxScans + 1)); },
                  "画像はプログレッシブ JPEG の走査が多すぎて表示できません (上限 64 回)");
    ExpectRefused(jpeg, [&] { jpeg.SetData(UpToScan(many, TJPEGImage::MaxScans)); }, "Premature end of JPEG file");
}

// The memory a decoding takes is counted from the header, and a picture past the limit is refused before anything is
// allocated. The headers declare sizes their data does not hold: a picture
// within the limit is decoded until its data runs out.
TEST(JpegImage, PicturesThatNeedTooMuchMemoryAreRefusedFromTheirHeader)
{
    const QImage small = TestPhoto(16, 16);
    const std::string baseline = MakeJpeg(small);
    const std::string progressive = MakeJpeg(small, JpegKind::Colour, 95, true);
    const std::string full = MakeJpeg(small, JpegKind::Colour444, 95, true);
    const std::string grey = MakeJpeg(small, JpegKind::Grey, 95, true);
    struct Case {
        const char* what;
        const std::string* file;
        int width, height;
        int megabytes;  // of a refused picture, 0 when it is decoded
    };
    const Case cases[] = {
        // 64 MB for the picture and 192 for the colours before quantising.
        {"largest baseline", &baseline, 8192, 8192, 0},
        // And 192 more for the coefficients of every block.
        {"largest progressive", &progressive, 8192, 8192, 448},
        {"largest progressive grey", &grey, 8192, 8192, 0},
        {"progressive strip", &full, 640, 60000, 0},
        // Colour at full resolution: ten bytes a pixel.
        {"full colour, just within", &full, 6300, 6300, 0},
        {"full colour, just past", &full, 6400, 6400, 391},
        {"full colour, very wide", &full, 38000, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TJPEGImage jpeg;
        jpeg.SetData(MakeJpeg(Flat(8, 8, qRgb(10, 200, 30))));
        const std::string bytes = WithDeclaredSize(*c.file, c.width, c.height);
        if (c.megabytes) {
            ExpectRefused(jpeg, [&] { jpeg.SetData(bytes); },
                          "画像は展開に " + std::to_string(c.megabytes) + " MB が要るため表示できません (" +
                              std::to_string(c.width) + " x " + std::to_string(c.height) + "、上限 384 MB)");
            continue;
        }
        try {
            jpeg.SetData(bytes);
            ADD_FAILURE() << "the data cannot fill the picture";
        } catch (const EJPEGException& e) {
            EXPECT_EQ(e.Message().find("表示できません"), std::string::npos) << e.Message();
        }
    }
    QTemporaryDir dir;
    const std::string path = WriteTemp(dir, "huge.jpg", WithDeclaredSize(progressive, 8192, 8192));
    TJPEGImage jpeg;
    ExpectRefused(jpeg, [&] { jpeg.SetFileName(path); },
                  "画像ファイル " + path + " は展開に 448 MB が要るため表示できません (8192 x 8192、上限 384 MB)");
}

// The header of a picture file, cut after its first row: enough for Qt's
// reader to decide whether it may allocate the picture.
std::string BmpHeader(int width, int height)
{
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
    return BmpFileHeader(width, height) + std::string(row, '\x7f');  // the reader wants some pixels before it allocates
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string PngHeader(int width, int height, int bitDepth, int colourType)
{
    const auto be32 = [](uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<uint32_t>(data.size())) + type + data + be32(Crc32(type + data));
    };
    const std::string ihdr = be32(static_cast<uint32_t>(width)) + be32(static_cast<uint32_t>(height)) +
                             static_cast<char>(bitDepth) + static_cast<char>(colourType) + std::string(3, '\0');
    // The start of a compressed stream: the reader allocates, then finds no rows.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + be32(100) + "IDAT" + std::string("\x78\x01", 2);
}

std::vector<std::string> g_imageWarnings;

// Qt's readers refuse a picture above their allocation limit before they
// read its pixels, with a warning; a picture allowed is allocated, and then
// found cut short or filled as far as its bytes go.
bool RefusedForItsSize(const std::string& bytes, const char* format)
{
    g_imageWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        g_imageWarnings.push_back(m.toStdString());
    });
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, format);
    (void)reader.read();
    qInstallMessageHandler(previous);
    for (const std::string& w : g_imageWarnings)
        if (w.find("allocation limit") != std::string::npos) return true;
    return false;
}

// Qt's own readers take every picture within the player's pixel limit, in
// the format that needs most memory per pixel too (16-bit colour with
// alpha); the limit stays a limit.
TEST(PictureAllocationLimit, EveryPictureWithinThePixelLimitMayBeAllocated)
{
    const int before = QImageReader::allocationLimit();
    struct Case {
        const char* what;
        std::string header;
        const char* format;
        bool within;  // the player's limits
    } cases[] = {
        {"6000x6000 bitmap", BmpHeader(6000, 6000), "bmp", true},
        {"640x60000 bitmap", BmpHeader(640, 60000), "bmp", true},
        {"8192x8192 PNG", PngHeader(8192, 8192, 8, 2), "png", true},
        {"8192x8192 PNG, 16-bit with alpha", PngHeader(8192, 8192, 16, 6), "png", true},
        {"8192x8193 PNG, 16-bit with alpha", PngHeader(8192, 8193, 16, 6), "png", false},
    };
    QImageReader::setAllocationLimit(128);  // Qt's own
    for (const Case& c : cases) EXPECT_TRUE(RefusedForItsSize(c.header, c.format)) << c.what;
    SetPictureAllocationLimit();
    for (const Case& c : cases) EXPECT_EQ(RefusedForItsSize(c.header, c.format), !c.within) << c.what;
    QImageReader::setAllocationLimit(before);
}

// The scans are counted over the file's markers, before any is decoded, as
// many as the file has (stopping once past the bound asked for).
TEST(JpegImage, ScansAreCountedWithoutDecoding)
{
    const QImage photo = TestPhoto(48, 40);
    struct Case {
        const char* what;
        std::string bytes;
        int scans;
    };
    const Case cases[] = {
        {"baseline", MakeJpeg(photo), 1},
        {"40 scans", MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 40)), 40},
        {"694 scans", MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 694)), 694},
        {"grey, 400 scans", MakeJpeg(photo, JpegKind::Grey, 95, true, ProgressiveScans(1, 400)), 400},
        {"no JPEG", "BM not a jpeg", 0},
        {"cut in its first marker", std::string("\xFF\xD8\xFF", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountJpegScans(c.bytes, 100000), c.scans);
        EXPECT_EQ(CountJpegScans(c.bytes, 10), std::min(c.scans, 11));
    }
    // A file that ends after its 66th scan header counts that scan.
    const std::string many = MakeJpeg(photo, JpegKind::Colour, 95, true, ProgressiveScans(3, 694));
    EXPECT_EQ(CountJpegScans(UpToScan(many, 66), 100000), 66);
}
