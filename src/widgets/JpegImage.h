// A picture loader that decodes JPEG files with libjpeg into its picture.
#pragma once
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

enum class TNumOfColors { _16, _256, TrueColor };
enum class TDCTMethod { Integ, FastInteg, FloatingPoint };
enum class TDither { None, FS, Ordered };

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

    TNumOfColors NumOfColors() const { return numOfColors_; }
    TDCTMethod DCTMethod() const { return dctMethod_; }
    TDither Dither() const { return dither_; }
    bool FastProcessing() const { return boolProps_[0]; }
    bool GrayScale() const { return boolProps_[1]; }
    bool NoSmooth() const { return boolProps_[2]; }
    bool OnePass() const { return boolProps_[3]; }
    const std::string& FileName() const { return fileName_; }

    // Each setter stores its value and decodes the held file again.
    void SetNumOfColors(TNumOfColors v);
    void SetDCTMethod(TDCTMethod v);
    void SetDither(TDither v);
    // 0 FastProcessing, 1 GrayScale, 2 NoSmooth, 3 OnePass.
    void SetBoolProp(int index, bool v);
    void SetFastProcessing(bool v) { SetBoolProp(0, v); }
    void SetGrayScale(bool v) { SetBoolProp(1, v); }
    void SetNoSmooth(bool v) { SetBoolProp(2, v); }
    void SetOnePass(bool v) { SetBoolProp(3, v); }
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
    // Takes a picture decoded earlier from the file at path with the present
    // settings, as SetFileName would give it again. A setter changed later
    // reads the file anew.
    void Adopt(const std::string& path, const QImage& picture);
    // The settings that shape the decoded picture, as a short text: pictures
    // decoded under equal keys are equal.
    std::string SettingsKey() const;

    // Percentage step of OnProgress, 1 to 100; a value outside counts as the
    // nearest end.
    int ProgressStep = 10;
    std::function<void(TJPEGImage*)> OnProgress;
    // The percentage of rows decoded at the latest notification.
    int PercentDone() const { return percentDone_; }

    // The decoded picture: Indexed8 with a 256-entry colour table for
    // quantised or grey output, RGB888 otherwise. Other loaders may put any
    // picture here.
    QImage Picture;
    // Position and size as the window lays the component out.
    QRect Bounds;

private:
    void Decode();
    TNumOfColors numOfColors_ = TNumOfColors::_256;
    TDCTMethod dctMethod_ = TDCTMethod::Integ;
    TDither dither_ = TDither::FS;
    bool boolProps_[4] = {false, false, false, false};
    std::string fileName_;
    std::string bufferName_;  // the file the buffer came from; empty for SetData
    int percentDone_ = 0;
    // Shared so that a decode keeps its bytes even if a progress handler
    // sets a new file meanwhile.
    std::shared_ptr<const std::string> buffer_;
};

// "画像ファイル <name> " for a file, "画像" for bytes given without one.
std::string PictureSubject(const std::string& name);

// The reader's message for a picture too large to show.
std::string PictureTooLargeMessage(const std::string& name, long long width, long long height);

// Qt's picture readers refuse any picture above an allocation limit of their
// own, 128 MB by default: a 6000 x 6000 bitmap already. This sets it so that
// every picture within MaxPixels loads in any format Qt reads, up to eight
// bytes a pixel (16-bit colour with alpha): 512 MB. Call it once at
// start-up, before any picture is read.
void SetPictureAllocationLimit();
