/*
 * Draws one frame of a horizontal picture strip into a destination image, leaving out pixels of a
 * key colour. Each picture set is turned by TSpriteMasks::Build into three RGB32 images: the
 * picture, a mask and a cut-out. SetMasks stores them and recomputes the frame size through
 * SetCount. Draw clips the chosen frame to both images, then either copies it or combines the mask
 * and cut-out with the destination.
 */
#include "widgets/SpriteStrip.h"

#include <algorithm>

void TSprite::SetCount(int n)
{
    count_ = n > 0 ? n : 1;
    if (!hasPicture_) return;
    // Frames are the picture's width divided by the count, rounded down: 100 pixels at count 3
    // give 33-pixel frames and leave the last column unused.
    width_ = picture_.width() / count_;
    height_ = picture_.height();
}

void TSprite::SetIndex(int i)
{
    index_ = i < 0 ? 0 : std::min(i, count_ - 1);
}

void TSprite::SetColorKey(QRgb key)
{
    colorKey_ = key;
    if (hasPicture_) {
        // A held picture is rebuilt so its masks follow the new key.
        const QImage copy = picture_;
        SetPicture(&copy);
    }
}

void TSprite::SetPicture(const QImage* picture)
{
    if (!picture) {
        hasPicture_ = false;
        picture_ = mask_ = cutOut_ = QImage();
        return;
    }
    SetMasks(TSpriteMasks::Build(*picture, colorKey_));
}

TSpriteMasks TSpriteMasks::Build(const QImage& picture, QRgb key)
{
    TSpriteMasks m;
    m.Key = key;
    m.Picture = picture.convertToFormat(QImage::Format_RGB32);
    const int w = m.Picture.width(), h = m.Picture.height();
    m.Mask = QImage(w, h, QImage::Format_RGB32);
    m.CutOut = QImage(w, h, QImage::Format_RGB32);
    // Alpha is ignored on both sides, so only the colour decides which pixels match the key.
    const QRgb k = key & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(m.Picture.constScanLine(y));
        QRgb* mask = reinterpret_cast<QRgb*>(m.Mask.scanLine(y));
        QRgb* cut = reinterpret_cast<QRgb*>(m.CutOut.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb rgb = src[x] & 0xFFFFFF;
            const bool isKey = rgb == k;
            mask[x] = isKey ? 0xFFFFFFFFu : 0xFF000000u;
            cut[x] = isKey ? 0xFF000000u : (0xFF000000u | rgb);
        }
    }
    return m;
}

void TSprite::SetMasks(const TSpriteMasks& masks)
{
    hasPicture_ = true;
    colorKey_ = masks.Key;
    picture_ = masks.Picture;
    mask_ = masks.Mask;
    cutOut_ = masks.CutOut;
    // Recomputes the frame width and height from the picture just taken.
    SetCount(count_);
}

void TSprite::Refresh()
{
    SetCount(count_);
    SetColorKey(colorKey_);
    if (hasPicture_) {
        const QImage copy = picture_;
        SetPicture(&copy);
    }
}

void TSprite::MoveTo(int x, int y)
{
    X = x;
    Y = y;
}

void TSprite::DrawAt(int x, int y, int index)
{
    MoveTo(x, y);
    SetIndex(index);
    Draw();
}

void TSprite::Draw()
{
    if (!Destination || !hasPicture_ || Destination->isNull()) return;
    QImage& dest = *Destination;
    if (dest.format() != QImage::Format_RGB32 && dest.format() != QImage::Format_ARGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    // With Centering, (X, Y) is the frame's centre: a 33 x 20 frame at X = 50 starts at column 34.
    const int dx = Centering ? width_ / 2 : 0;
    const int dy = Centering ? height_ / 2 : 0;
    // Source frame and target position, then both cut to their pictures.
    int sx = width_ * index_, sy = 0, w = width_, h = height_;
    int tx = X - dx, ty = Y - dy;
    if (sx < 0 || sx >= picture_.width()) return;
    w = std::min(w, picture_.width() - sx);
    h = std::min(h, picture_.height() - sy);
    // A target left of the picture moves the source start right by the same amount: tx = -5 gives
    // sx + 5 and w - 5.
    if (tx < 0) { sx -= tx; w += tx; tx = 0; }
    if (ty < 0) { sy -= ty; h += ty; ty = 0; }
    w = std::min(w, dest.width() - tx);
    h = std::min(h, dest.height() - ty);
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(dest.scanLine(ty + y)) + tx;
        if (Transparent) {
            // AND the mask in, then OR the cut-out over it.
            const QRgb* m = reinterpret_cast<const QRgb*>(mask_.constScanLine(sy + y)) + sx;
            const QRgb* c = reinterpret_cast<const QRgb*>(cutOut_.constScanLine(sy + y)) + sx;
            // Key pixels have an all-ones mask and a black cut-out, so the destination stays with
            // alpha set; other pixels keep only alpha and take the picture's colour.
            for (int x = 0; x < w; ++x) d[x] = (d[x] & m[x]) | c[x];
        } else {
            const QRgb* p = reinterpret_cast<const QRgb*>(picture_.constScanLine(sy + y)) + sx;
            std::copy(p, p + w, d);
        }
    }
}
