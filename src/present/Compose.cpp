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
#include "present/PictureLoad.h"
#include "present/Screen.h"

TScreen::TScreen(Stage& stage, IScreenHost& host) : stage_(stage), host_(host)
{
    BackPic.Bounds = QRect(376, 56, 33, 33);
    PersonPic.Bounds = QRect(416, 56, 33, 25);
    SubPic.Bounds = QRect(424, 284, 100, 100);
    // A person or the sub picture is drawn within the 640 x 480 work
    // picture; twice that each way leaves room for pictures made larger than
    // they show, and keeps each one to a few megabytes (its masks too).
    PersonPic.MostSize = SubPic.MostSize = QSize(2 * 640, 2 * 480);
    Sprite.SetCount(1);
    Sprite.SetIndex(0);
    Sprite.Transparent = true;
    Sprite.Centering = false;
    Sprite.SetColorKey(qRgb(255, 255, 255));
}

void TScreen::ResetLayers()
{
    FadeLevel = 1;
    BackPicName = "nothing";
    SubPicName = "nothing";
    FadeColor = "black";
    for (int s = 1; s <= 4; ++s) {
        PersonPicName[static_cast<size_t>(s)] = "nothing";
        PersonPos[static_cast<size_t>(s)] = "c";
    }
    TransitionMode = "normal";
}

std::string TScreen::LoadPicture(TJPEGImage& loader, const std::string& path)
{
    return LoadPictureFile(Pictures, loader, path);
}

void TScreen::CopyIntoWork(QImage& work, const QImage& from)
{
    if (from.format() == QImage::Format_RGB32 && ReuseForWork(work, from.size()) &&
        work.bytesPerLine() == from.bytesPerLine())
        std::memcpy(work.bits(), from.constBits(), static_cast<size_t>(from.sizeInBytes()));
    else
        work = from.copy();
}

namespace {

bool FitsForWork(const QImage& p, QSize size)
{
    return p.isDetached() && p.size() == size && p.format() == QImage::Format_RGB32;
}

} // namespace

bool TScreen::ReuseForWork(QImage& target, QSize size)
{
    if (FitsForWork(target, size)) return true;
    if (&target == &spareWork_ || !FitsForWork(spareWork_, size)) return false;
    target = std::move(spareWork_);
    spareWork_ = QImage();
    return true;
}

void TScreen::BlankWork(QImage& work)
{
    if (!ReuseForWork(work, kWorkPictureSize)) work = NewWorkPicture();
    FillBlank(work);
}

void TScreen::BlankView(QImage& view)
{
    if (!FitsForWork(view, kViewSize) && FitsForWork(readyBlankView_, kViewSize)) {
        // Made blank ahead: nothing is left to fill.
        view = std::move(readyBlankView_);
        readyBlankView_ = QImage();
        return;
    }
    if (ReuseForWork(view, kViewSize)) view.fill(kBlankColor);
    else view = MakeBlankScreen();
}

void TScreen::OfferBlankView(QImage blank)
{
    // BlankView takes it only if it is a blank view of its own.
    readyBlankView_ = std::move(blank);
}

void TScreen::SetGamen(const QImage& picture)
{
    QImage before = std::move(Gamen);
    Gamen = picture;
    // What the screen showed before is kept for the next composition to
    // write into: a view (the title screen too) or a work picture.
    if (before.constBits() != picture.constBits() && before.format() == QImage::Format_RGB32 &&
        (before.size() == kWorkPictureSize || before.size() == kViewSize))
        spareWork_ = std::move(before);
}

const QImage& TScreen::BlankScreen()
{
    if (blankScreen_.isNull()) blankScreen_ = MakeBlankScreen();
    return blankScreen_;
}

void TScreen::ApplyMask(int level, QImage& target)
{
    // A level outside 1 to 5 can come only from a hand-edited bookmark; it
    // tints as the nearest level, so no other picture is ever read.
    level = std::clamp(level, 1, 5);
    // The masks' pixels are worked out as they are combined: no mask picture
    // is made for a tint.
    if (FadeColor == "black") CombineWithMask(target, level, RasterOp::And);
    else if (FadeColor == "white") CombineWithMask(target, 6 - level, RasterOp::Or);
}

void TScreen::PlacePerson(const std::string& path, const std::string& position)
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

void TScreen::DrawSubPicture(QImage& target)
{
    if (SubPicName == "nothing") return;
    const QRect b = SubPic.Bounds;
    LoadPicture(SubPic, SubPicName);
    // The frame: the fifth mask's blank there.
    FillRect(target, QRect(b.x() - 2, b.y() - 2, b.width() + 4, b.height() + 4), kBlankColor);
    // Only the picture's own pixels are copied: of a picture smaller than the
    // window the rest of the window keeps the frame colour RGB (2, 4, 4).
    CopyRect(target, {b.x(), b.y()}, SubPic.Picture, QRect(0, 0, b.width(), b.height()), RasterOp::Copy);
}

void TScreen::HideText()
{
    TextShown = SpeakerShown = false;
    stage_.PaintText();
}

void TScreen::ShowText()
{
    TextShown = SpeakerShown = true;
    stage_.PaintText();
}

void TScreen::Compose()
{
    ++Compositions;
    ScreenWidth = 640;
    ScreenHeight = 480;
    if (PicturesUnseen) {
        if (BackPicName != "nothing") LoadPicture(BackPic, BackPicName);
        for (int slot = 1; slot <= 4; ++slot)
            if (PersonPicName[slot] != "nothing") LoadPicture(PersonPic, PersonPicName[slot]);
        if (SubPicName != "nothing") LoadPicture(SubPic, SubPicName);
        stage_.PaintFrame("");
        ShowText();
        BackChanged = false;
        return;
    }
    // Text set before this call shows while the pictures load.
    stage_.PaintText();
    const bool fade = TransitionMode == "fade" && BackChanged;
    // A fade is one timeline from its first step to its last pause: the
    // loading of the new pictures in between is taken from the waits.
    std::optional<TStepTimeline> timeline;
    if (fade) timeline.emplace(*this);
    if (fade) {
        HideText();
        FadeOut();
    }
    const bool anyPerson = std::any_of(PersonPicName.begin() + 1, PersonPicName.end(),
                                       [](const std::string& name) { return name != "nothing"; });
    if (!fade && BackPicName == "nothing" && !anyPerson && SubPicName == "nothing") {
        // Nothing on the blank (every story's start is such a screen): only
        // the part the window shows is made, and no work picture is held for it.
        BackPic.Picture = QImage();
        // The lightest tint leaves the blank as it is, towards black or
        // white: no picture is made for every story's first screen.
        if (std::clamp(FadeLevel, 1, 5) == 1) {
            TmpPic = BlankScreen();
        } else {
            TmpPic = MakeBlankScreen();
            ApplyMask(FadeLevel, TmpPic);
        }
        SetGamen(TmpPic);
        stage_.PaintFrame("");
        ShowText();
        BackChanged = false;
        return;
    }
    // The blank screen is not kept once a picture is shown: it is two
    // megabytes of memory, and made again if a story comes back to it.
    blankScreen_ = QImage();
    // No background: the blank work picture is the fifth mask, and copying
    // the mask onto it would change nothing.
    if (BackPicName == "nothing") BackPic.Picture = QImage();
    else LoadPicture(BackPic, BackPicName);
    const int w = BackPic.Picture.width(), h = BackPic.Picture.height();
    // Only the part of the screen the window shows is composed: what lies
    // beyond it is cut off by every layer and shown by nothing.
    BlankView(TmpPic);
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
