#include "present/PictureLoad.h"

#include <QBuffer>
#include <QImageReader>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"

namespace {

unsigned ReadLE(const std::string& b, size_t at, int bytes)
{
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// An uncompressed bitmap whose file ends before the pixels its header
// claims: the reader would make the whole picture (gigabytes for a forged
// header of a kilobyte) and show what is missing as black, without a word.
bool BitmapCutShort(const std::string& b)
{
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
    const unsigned long long offset = ReadLE(b, 10, 4), header = ReadLE(b, 14, 4);
    long long width = 0, height = 0;
    unsigned bits = 0, compression = 0;
    if (header == 12) {
        width = ReadLE(b, 18, 2);
        height = ReadLE(b, 20, 2);
        bits = ReadLE(b, 24, 2);
    } else if (header >= 40 && b.size() >= 34) {
        width = static_cast<int32_t>(ReadLE(b, 18, 4));
        height = static_cast<int32_t>(ReadLE(b, 22, 4));
        bits = ReadLE(b, 28, 2);
        compression = ReadLE(b, 30, 4);
    } else {
        return false;
    }
    // Only the plain layouts say how many bytes the pixels take.
    if (compression != 0 && compression != 3 && compression != 6) return false;
    if (width <= 0 || height == 0 || bits == 0 || bits > 32) return false;
    if (height < 0) height = -height;
    const unsigned long long row = ((static_cast<unsigned long long>(width) * bits + 31) / 32) * 4;
    return offset + row * static_cast<unsigned long long>(height) > b.size();
}

void CheckPlace(const TJPEGImage& loader, const std::string& file, int width, int height)
{
    if (loader.MostSize.isValid() && (width > loader.MostSize.width() || height > loader.MostSize.height()))
        throw EInvalidGraphic(PictureTooLargeForItsPlaceMessage(file, width, height, loader.MostSize));
}

// The key a decoded file is cached under.
std::string PictureKey(bool jpeg, const std::string& format, const std::string& file)
{
    return (jpeg ? std::string("jpeg") : "qt " + format) + '\n' + file;
}

} // namespace

std::string LoadPictureFile(TPictureCache& cache, TJPEGImage& loader, const std::string& path)
{
    const std::string ext = ScenarioFileExt(path);
    const std::string lower = LowerAscii(ext);
    const std::string file = ResolveScenarioFile(path);
    const bool jpeg = lower == ".jpg" || lower == ".jpeg";
    // Everything else goes to Qt's readers, chosen by the extension as the
    // bitmap loader did.
    const std::string format = jpeg || lower.empty() ? std::string() : lower.substr(1);
    const QByteArray formatName = QByteArray::fromStdString(format);
    if (!jpeg && (format.empty() || !QImageReader::supportedImageFormats().contains(formatName)))
        throw EInvalidGraphic("拡張子 ." + DisplayName(ext.empty() ? ext : ext.substr(1)).toStdString() +
                              " の画像形式は処理できません");
    const std::string key = PictureKey(jpeg, format, file);
    if (const QImage* cached = cache.Find(key, file)) {
        CheckPlace(loader, file, cached->width(), cached->height());
        if (jpeg) loader.Adopt(file, *cached);
        else loader.Picture = *cached;
        return key;
    }
    // Taken before the bytes are read: a change while they are read shows
    // as a different file at the next use.
    const std::optional<TPictureCache::Stamp> stamp = TPictureCache::StampOf(file);
    // The file is read first so that a missing file gets the usual message.
    std::string bytes = ReadFileBytes(file);
    if (jpeg) {
        // An empty file leaves the loader as it was: nothing to keep.
        if (bytes.empty()) {
            loader.SetFileData(file, std::move(bytes));
            return key;
        }
        loader.SetFileData(file, bytes);
        if (stamp) cache.Store(key, *stamp, bytes, loader.Picture);
        return key;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatName);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > TJPEGImage::MaxPixels)
        throw EInvalidGraphic(PictureTooLargeMessage(file, size.width(), size.height()));
    // Bounded from the header, before any pixel is made.
    if (size.isValid()) CheckPlace(loader, file, size.width(), size.height());
    if (format == "bmp" && BitmapCutShort(bytes))
        throw EInvalidGraphic("画像ファイル " + DisplayName(path).toStdString() + " は途中で切れています");
    QImage img = reader.read();
    // A reader that gives no size first is held to the place afterwards.
    if (!img.isNull()) CheckPlace(loader, file, img.width(), img.height());
    if (img.isNull())
        throw EInvalidGraphic("画像ファイル " + DisplayName(path).toStdString() + " は読めません");
    // Pictures are drawn as bitmaps: any transparency is dropped.
    if (img.format() != QImage::Format_Indexed8 && img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    loader.Picture = std::move(img);
    if (stamp) cache.Store(key, *stamp, bytes, loader.Picture);
    return key;
}

std::optional<TDecodedPicture> DecodeAhead(const std::string& path)
{
    try {
        const std::string lower = LowerAscii(ScenarioFileExt(path));
        if (lower != ".jpg" && lower != ".jpeg") return std::nullopt;
        const std::string file = ResolveScenarioFile(path);
        const std::optional<TPictureCache::Stamp> stamp = TPictureCache::StampOf(file);
        if (!stamp) return std::nullopt;
        std::string bytes = ReadFileBytes(file);
        if (bytes.empty()) return std::nullopt;
        TJPEGImage loader;
        loader.SetFileData(file, bytes);
        // Changed while it was read: the player reads it again itself.
        const std::optional<TPictureCache::Stamp> after = TPictureCache::StampOf(file);
        if (!after || !after->Same(*stamp) || loader.Picture.isNull()) return std::nullopt;
        return TDecodedPicture{PictureKey(true, std::string(), file), *stamp, std::move(bytes), loader.Picture};
    } catch (...) {
        // The player meets the same file and gives its error then.
        return std::nullopt;
    }
}
