// Fades and pans.
#include <algorithm>

#include "present/Masks.h"
#include "present/Screen.h"

void TScreen::FadeOut()
{
    const TStepTimeline timeline(*this);
    host_.LockInput();
    for (int level = 1; level <= 5; ++level) {
        Wait(220);
        ApplyMask(level, Gamen);
        stage_.PaintFrame("fade out " + std::to_string(level));
    }
}

void TScreen::FadeIn(int lowest)
{
    const TStepTimeline timeline(*this);
    host_.LockInput();
    // Only the five masks exist: a lowest level outside them counts as the
    // nearest one, so the loop always leaves a picture in BufPic.
    lowest = std::clamp(lowest, 1, 5);
    for (int level = 5; level >= lowest; --level) {
        CopyIntoWork(BufPic, TmpPic);
        ApplyMask(level, BufPic);
        Wait(220);
        SetGamen(BufPic);
        stage_.PaintFrame("fade in " + std::to_string(level));
    }
}

namespace {

enum class Axis { Vertical, Horizontal };

// Copies the 640 x 480 window of roll at offset s onto the top-left of
// target. The first window of a background 1280 wide or 960 high reaches one
// column or row past the 1279 x 959 work picture; that part shows the blank
// colour RGB (2, 4, 4), as the rest of an empty screen does.
void CopyWindow(QImage& target, const QImage& roll, Axis axis, int s)
{
    const QRect window = axis == Axis::Vertical ? QRect(0, s, 640, 480) : QRect(s, 0, 640, 480);
    const QRect inside = window.intersected(roll.rect());
    if (inside != window) {
        const QRect outside(0, 0, std::min(640, target.width()), std::min(480, target.height()));
        for (int y = outside.top(); y <= outside.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
            std::fill(row, row + outside.width(), kBlankColor);
        }
    }
    CopyRect(target, {0, 0}, roll, window, RasterOp::Copy);
}

} // namespace

void TScreen::Pan(bool vertical)
{
    const Axis axis = vertical ? Axis::Vertical : Axis::Horizontal;
    TScreen& f = *this;
    // The steps keep to the time of the whole pan, whatever their work takes.
    const TStepTimeline timeline(f);
    f.ScreenWidth = 640;
    f.ScreenHeight = 480;
    f.HideText();
    const bool fade = f.TransitionMode == "fade" && f.BackChanged;
    if (fade) f.FadeOut();
    if (f.BackPicName == "nothing") f.BackPic.Picture = f.MaskPics[5];
    else f.LoadPicture(f.BackPic, f.BackPicName);
    const int w = f.BackPic.Picture.width(), h = f.BackPic.Picture.height();
    int x = 0, y = 0, n;
    if (axis == Axis::Vertical) {
        x = CentredOffset(640, w, 2);
        int hc = std::min(h, 960);
        if (hc < 480) hc = 481;
        n = hc - 480;
    } else {
        y = CentredOffset(480, h, f.CenterDivisor);
        int wc = std::min(w, 1280);
        if (wc < 640) wc = 641;
        n = wc - 640;
    }
    f.BlankWork(f.RollPic);
    CopyRect(f.RollPic, {x, y}, f.BackPic.Picture, QRect(0, 0, w, h), RasterOp::Copy);
    f.BlankView(f.TmpPic);
    CopyWindow(f.TmpPic, f.RollPic, axis, n);
    if (fade) f.FadeIn(1);
    for (int s = n; s > 0; s -= 5) {
        f.host_.LockInput();
        // Gamen shares TmpPic's pixels from the step before; letting go of
        // them first lets the window be written in place instead of copying
        // the whole work picture at every step.
        f.Gamen = QImage();
        CopyWindow(f.TmpPic, f.RollPic, axis, s);
        f.Gamen = f.TmpPic;
        const std::string step = "pan " + std::to_string(s);
        stage_.PaintFrame(step);
        f.Wait(100);
        stage_.PaintFrame(step);
    }
    f.Wait(500);
    f.ApplyMask(f.FadeLevel, f.RollPic);
    f.DrawSubPicture(f.RollPic);
    f.SetGamen(f.RollPic);
    stage_.PaintFrame("");
    f.ShowText();
    f.BackChanged = false;
}

void TScreen::PanVertical() { Pan(true); }
void TScreen::PanHorizontal() { Pan(false); }
