#include "present/PictureLoad.h"

#include <QBuffer>
#include <QImageReader>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"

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
    const std::string key = (jpeg ? std::string("jpeg") : "qt " + format) + '\n' + file;
    if (const QImage* cached = cache.Find(key, file)) {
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
    QImage img = reader.read();
    if (img.isNull())
        throw EInvalidGraphic("画像ファイル " + DisplayName(path).toStdString() + " は読めません");
    // Pictures are drawn as bitmaps: any transparency is dropped.
    if (img.format() != QImage::Format_Indexed8 && img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    loader.Picture = std::move(img);
    if (stamp) cache.Store(key, *stamp, bytes, loader.Picture);
    return key;
}

