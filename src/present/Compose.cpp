// Composing the screen from the picture layers.
#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <optional>
#include <QImageReader>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "present/Masks.h"
#include "player/Player.h"

std::string TPlayer::LoadPicture(TJPEGImage& loader, const std::string& path)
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
    const std::string key = (jpeg ? loader.SettingsKey() : "qt " + format) + '\n' + file;
    if (const QImage* cached = Pictures.Find(key, file)) {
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
        if (stamp) Pictures.Store(key, *stamp, bytes, loader.Picture);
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
    if (stamp) Pictures.Store(key, *stamp, bytes, loader.Picture);
    return key;
}

void TPlayer::CopyIntoWork(QImage& work, const QImage& from)
{
    const auto fits = [&from](const QImage& p) {
        return p.isDetached() && p.size() == from.size() && p.format() == from.format() &&
               p.bytesPerLine() == from.bytesPerLine();
    };
    if (!fits(work)) {
        if (!fits(spareWork_) || &work == &spareWork_) {
            work = from.copy();
            return;
        }
        work = std::move(spareWork_);
        spareWork_ = QImage();
    }
    std::memcpy(work.bits(), from.constBits(), static_cast<size_t>(from.sizeInBytes()));
}

void TPlayer::SetGamen(const QImage& picture)
{
    QImage before = std::move(Gamen);
    Gamen = picture;
    if (before.constBits() != picture.constBits()) spareWork_ = std::move(before);
}

void TPlayer::ApplyMask(int level, QImage& target)
{
    // A level outside 1 to 5 can come only from a hand-edited bookmark; it
    // tints as the nearest level, so no other picture is ever read.
    level = std::clamp(level, 1, 5);
    if (FadeColor == "black")
        CopyRect(target, {0, 0}, MaskPics[level], QRect(0, 0, 640, 480), RasterOp::And);
    else if (FadeColor == "white")
        CopyRect(target, {0, 0}, MaskPics[6 - level], QRect(0, 0, 640, 480), RasterOp::Or);
}

void TPlayer::PlacePerson(const std::string& path, const std::string& position)
{
    ScreenWidth = 640;
    ScreenHeight = 480;
    const std::string key = LoadPicture(PersonPic, path);
    const QImage& pic = PersonPic.Picture;
    const int w = pic.width(), h = pic.height();
    // An empty JPEG file leaves the loader as it was, possibly empty.
    if (w <= 0 || h <= 0) return;
    int s = 0;
    if (position == "r") s = w / 4;
    else if (position == "l") s = -(w / 4);
    const int y = CentredOffset(480, h, CenterDivisor);
    const int x = CentredOffset(640, w, 2);
    // The masks are built once per picture and key colour, and kept with
    // the decoded picture.
    Sprite.SetMasks(Pictures.Masks(key, pic, pic.pixel(0, h - 1)));
    Sprite.Destination = &TmpPic;
    Sprite.SetCount(1);
    Sprite.SetIndex(0);
    Sprite.DrawAt(x + s, y, 0);
}

void TPlayer::DrawSubPicture(QImage& target)
{
    if (SubPicName == "nothing") return;
    const QRect b = SubPic.Bounds;
    LoadPicture(SubPic, SubPicName);
    CopyRect(target, {b.x() - 2, b.y() - 2}, MaskPics[5], QRect(b.x() - 2, b.y() - 2, b.width() + 4, b.height() + 4),
             RasterOp::Copy);
    // Only the picture's own pixels are copied: of a picture smaller than the
    // window the rest of the window keeps the frame colour RGB (2, 4, 4).
    CopyRect(target, {b.x(), b.y()}, SubPic.Picture, QRect(0, 0, b.width(), b.height()), RasterOp::Copy);
}

void TPlayer::HideText()
{
    HitoNamaeLabel.Visible = false;
    for (TLabelState& l : TextLines) l.Visible = false;
    stage_.PaintText();
}

void TPlayer::ShowText()
{
    HitoNamaeLabel.Visible = true;
    for (TLabelState& l : TextLines) l.Visible = true;
    stage_.PaintText();
}

void TPlayer::ComposeScreen()
{
    ScreenWidth = 640;
    ScreenHeight = 480;
    // Text set before this call shows while the pictures load.
    RepaintText();
    const bool fade = TransitionMode == "fade" && BackChanged;
    // A fade is one timeline from its first step to its last pause: the
    // loading of the new pictures in between is taken from the waits.
    std::optional<TStepTimeline> timeline;
    if (fade) timeline.emplace(*this);
    if (fade) {
        HideText();
        FadeOut();
    }
    if (BackPicName == "nothing") BackPic.Picture = MaskPics[5];
    else LoadPicture(BackPic, BackPicName);
    const int w = BackPic.Picture.width(), h = BackPic.Picture.height();
    CopyIntoWork(TmpPic, MaskPics[5]);
    CopyRect(TmpPic, {CentredOffset(640, w, 2), CentredOffset(480, h, CenterDivisor)}, BackPic.Picture,
             QRect(0, 0, w, h), RasterOp::Copy);
    for (int slot = 1; slot <= 4; ++slot)
        if (PersonPicName[slot] != "nothing") PlacePerson(PersonPicName[slot], PersonPos[slot]);
    if (fade) {
        FadeIn(FadeLevel);
        TmpPic = BufPic;
        Wait(500);
    } else {
        ApplyMask(FadeLevel, TmpPic);
    }
    DrawSubPicture(TmpPic);
    SetGamen(TmpPic);
    stage_.PaintFrame("");
    ShowText();
    BackChanged = false;
}
