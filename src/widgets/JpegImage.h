// A picture loader that decodes JPEG files with libjpeg into its picture, as
// the window always did: 256 colours chosen in two passes with Floyd-Steinberg
// dithering, the accurate integer transform, smooth upsampling.
#pragma once
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

class TJPEGImage {
public:
    TJPEGImage();
    ~TJPEGImage();
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Pictures with more pixels than this are refused before anything is
    // allocated for them: a damaged or hostile header could otherwise ask for
    // gigabytes. Eight times the largest picture the screen can use.
    static constexpr long long MaxPixels = 8192LL * 8192LL;
    // The memory one decoding may take, the picture included, counted before
    // anything is allocated: the largest baseline picture takes 256 MB with
    // two-pass quantisation; a progressive one about ten bytes a pixel, so
    // this admits those of up to 38 million pixels, a 640 x 60000 strip. At
    // this size decoding takes about two seconds.
    static constexpr long long MaxDecodeBytes = 384LL << 20;
    // Progressive files with more scans than this are refused: every scan
    // is a pass over all blocks of its channels, so a small file of a
    // thousand scans keeps the decoder busy for many seconds. Encoders write
    // ten or so.
    static constexpr int MaxScans = 64;

    const std::string& FileName() const { return fileName_; }

    // The largest picture this loader takes (a person's or the sub
    // picture's); an empty size takes any up to MaxPixels. A larger one is
    // refused from its header, before anything is decoded.
    QSize MostSize;

    // Reads the whole file (EFOpenError when it cannot), then decodes it.
    // Decoding errors raise EJPEGException; the picture then stays as it was.
    // Pictures past MaxPixels, MaxDecodeBytes or MaxScans are refused the same
    // way, with a message naming the file and the limit.
    //
    // Warnings: libjpeg reports damaged data (a file cut short, corrupt
    // entropy data, extra bytes before a marker) as warnings. Decoding stops
    // at the first one with an EJPEGException carrying its text, for example
    // "Premature end of JPEG file", so a damaged picture is never shown half
    // grey and garbage cannot keep the decoder busy with thousands of them.
    void SetFileName(const std::string& path);
    // The same with the file's bytes already read.
    void SetFileData(const std::string& path, std::string bytes);
    // Decodes bytes held in memory as if they had been read from a file.
    void SetData(const std::string& bytes);
    // Takes a picture decoded earlier from the file at path, as SetFileName
    // would give it again.
    void Adopt(const std::string& path, const QImage& picture);

    // The decoded picture: Indexed8 with a 256-entry colour table. Other
    // loaders may put any picture here.
    QImage Picture;
    // Position and size as the window lays the component out.
    QRect Bounds;

private:
    // Decodes bytes; name is the file they came from, empty for SetData.
    void Decode(const std::string& bytes, const std::string& name);
    std::string fileName_;
};

// "画像ファイル <name> " for a file, "画像" for bytes given without one.
std::string PictureSubject(const std::string& name);

// The scans (start-of-scan markers) of a JPEG file, counted over its markers
// without decoding: a hostile file is refused before its first scan is
// decoded. Counting stops once past `most`.
int CountJpegScans(const std::string& bytes, int most);

// The reader's message for a picture larger than its loader takes.
std::string PictureTooLargeForItsPlaceMessage(const std::string& name, long long width, long long height,
                                              const QSize& most);

// The reader's message for a picture too large to show.
std::string PictureTooLargeMessage(const std::string& name, long long width, long long height);

// Qt's picture readers refuse any picture above an allocation limit of their
// own, 128 MB by default: a 6000 x 6000 bitmap already. This sets it so that
// every picture within MaxPixels loads in any format Qt reads, up to eight
// bytes a pixel (16-bit colour with alpha): 512 MB. Call it once at
// start-up, before any picture is read.
void SetPictureAllocationLimit();
