// The five mask pictures and the raster operations on pictures.
#pragma once
#include <QImage>
#include <QRect>
#include <array>

// Mask picture of level 1 to 5 (RGB32): 640 x 480 for levels 1 to 4,
// 1279 x 959 for level 5, which is also the blank base of every work picture.
// Any other level gives a null picture.
QImage MakeMaskPicture(int level);
// The pixel (x, y) of the mask picture of a level, for x < 640 and y < 480
// (level 1 to 5): what a tint reads, worked out without the picture.
QRgb MaskPixel(int level, int x, int y);
// The size of the work pictures, and of the fifth mask.
inline constexpr QSize kWorkPictureSize{1279, 959};
// The part of a work picture the window shows: the size of a composed screen.
inline constexpr QSize kViewSize{640, 480};
// A new 1279 x 959 RGB32 picture, its pixels not yet written.
QImage NewWorkPicture();
// Writes the fifth mask into a 1279 x 959 RGB32 picture: the blank work picture.
void FillBlank(QImage& picture);
// A 640 x 480 RGB32 picture of the blank colour: what the screen shows of the
// blank work picture (a composition starts on one, the title is drawn on one).
QImage MakeBlankScreen();

// The five mask pictures, each made the first time it is asked for: a story
// that never fades never needs levels 1 to 4, and making all five took a
// quarter of the time to the first frame.
class TMaskPictures {
public:
    // Level 1 to 5; an empty picture for any other.
    const QImage& operator[](int level) const
    {
        if (level < 1 || level > 5) return pictures_[0];
        QImage& p = pictures_[static_cast<size_t>(level)];
        if (p.isNull()) p = MakeMaskPicture(level);
        return p;
    }

private:
    mutable std::array<QImage, 6> pictures_;
};

// The colour of the blank work picture.
constexpr QRgb kBlankColor = 0xFF020404;

enum class RasterOp { Copy, And, Or };
// Combines the rectangle src of source with target at dest, each 8-bit red,
// green and blue value on its own. Whatever of the rectangle lies outside
// either picture is skipped: the target keeps its pixels there. The source
// may be of any format (only the rows used are converted); a target that is
// not RGB32 or ARGB32 is converted to RGB32 first.
void CopyRect(QImage& target, QPoint dest, const QImage& source, const QRect& src, RasterOp op);
// The same as CopyRect(target, {0, 0}, MakeMaskPicture(level), QRect(0, 0, 640, 480), op)
// for level 1 to 5, with no mask picture made.
void CombineWithMask(QImage& target, int level, RasterOp op);
// Fills the part of rect inside target with colour (a target that is not
// RGB32 or ARGB32 is converted first, as by CopyRect).
void FillRect(QImage& target, const QRect& rect, QRgb colour);

// Where a picture of the given size starts in the space: (space - size) /
// divisor when it is smaller, else 0. A zero divisor (a window used before
// start-up set it) counts as a picture at the edge.
inline int CentredOffset(int space, int size, int divisor)
{
    if (size >= space || divisor == 0) return 0;
    return (space - size) / divisor;
}
