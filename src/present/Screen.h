// The screen: the picture layers the story has set, the pictures composed from
// them, and the pacing of the waits between the steps of a fade or a pan. It
// owns every picture the player makes (the screen picture Gamen, the work
// pictures, the masks, the decoded-picture cache and the loaders) and shows
// them only through the stage.
#pragma once
#include <QImage>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/Stage.h"
#include "present/Masks.h"
#include "present/PictureCache.h"
#include "widgets/JpegImage.h"
#include "widgets/SpriteStrip.h"

// What the screen needs of whoever runs the story.
class IScreenHost {
public:
    virtual ~IScreenHost() = default;
    // Every step of a fade or a pan takes the reader's clicks away.
    virtual void LockInput() = 0;
    // The reader skips: every step is drawn, none is waited for.
    virtual bool Skipping() const = 0;
    // The run is to end (the reader asked to leave): no wait is waited for.
    virtual bool RunEnding() const { return false; }
};

class TScreen {
public:
    TScreen(Stage& stage, IScreenHost& host);
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    // ---- The layers, as the story's commands set them ---------------------
    std::string BackPicName;                   // "nothing": black
    std::string SubPicName;                    // "nothing": none
    std::array<std::string, 5> PersonPicName;  // slots 1 to 4; [0] unused
    std::array<std::string, 5> PersonPos;      // "l", "c" or "r"; [0] unused
    int FadeLevel = 0;                         // the tint, 1 (none) to 5
    std::string FadeColor;                     // "black" or "white"
    std::string TransitionMode;                // "normal" or "fade"
    bool BackChanged = false;                  // a new background waits for its transition

    // ---- What is shown ----------------------------------------------------
    QImage Gamen;                    // the screen picture
    QImage BufPic, TmpPic;           // the composed screen (640 x 480) and a tinted copy
    QImage RollPic;                  // the work picture a pan moves across (1279 x 959)
    TMaskPictures MaskPics;          // levels 1 to 5
    // The text lines and the speaker are shown; a transition hides them for
    // its length. The speaker shows from the first composition on.
    bool TextShown = true;
    bool SpeakerShown = false;
    int ScreenWidth = 0, ScreenHeight = 0;
    int CenterDivisor = 0;

    // Loaders of the pictures, the sprite that places persons, and the
    // decoded pictures kept between compositions.
    TJPEGImage BackPic, PersonPic, SubPic;
    TSprite Sprite;
    TPictureCache Pictures;

    // The layers back to a story's start: black, no persons, no tint.
    void ResetLayers();
    // Composes the layers into Gamen and shows it; a changed background
    // fades through the tint colour when the transition says so.
    void Compose();
    // For a tool that only follows where the story goes (the explorer): a
    // composition loads its pictures, whose failures are the story's, and
    // draws nothing.
    bool PicturesUnseen = false;
    // A background taller (wider) than the screen, panned from its bottom
    // (right) end to its top (left).
    void PanVertical();
    void PanHorizontal();
    void FadeOut();
    void FadeIn(int lowest);
    // Hides the text lines and the speaker, or shows them, drawn at once.
    void HideText();
    void ShowText();

    // Loads the picture of a file into the loader, from the cache when the
    // file is unchanged; returns the picture's key in the cache.
    std::string LoadPicture(TJPEGImage& loader, const std::string& path);
    // Makes work a copy of from, writing into pixels of its own or of the
    // picture the screen showed before when no one else holds them, so a
    // composition does not allocate and fault in a fresh work picture.
    void CopyIntoWork(QImage& work, const QImage& from);
    // Makes work the blank work picture (the fifth mask) in the same way,
    // without the mask picture itself: what a pan moves across.
    void BlankWork(QImage& work);
    // Makes view a 640 x 480 picture of the blank colour in the same way:
    // the part of the blank work picture the window shows, which is all a
    // composition needs, since every layer is cut to the window.
    void BlankView(QImage& view);
    // A blank view made ahead (on another thread, before the first page),
    // taken by the next BlankView that would otherwise make one.
    void OfferBlankView(QImage blank);
    // Gamen := picture; what it showed before is kept for CopyIntoWork.
    void SetGamen(const QImage& picture);
    // The blank screen (the part of the fifth mask the window shows), made
    // once and shared until a picture is composed: whoever draws on it draws
    // on a copy of their own.
    const QImage& BlankScreen();
    void PlacePerson(const std::string& path, const std::string& position);
    void DrawSubPicture(QImage& target);
    void ApplyMask(int level, QImage& target);

    // A pause or a transition step on the stage; the time it took is added to
    // WaitedMilliseconds, so that a run's own work can be told from its waits.
    // Inside a transition (see TStepTimeline) a wait ends at its deadline,
    // the start of the transition plus every step so far, so the work done
    // between two steps is taken from the sleep instead of added to it.
    void Wait(int milliseconds);
    long long WaitedMilliseconds = 0;
    // The clock of the waits; null is the steady clock. Tests give their own.
    using TimePoint = std::chrono::steady_clock::time_point;
    std::function<TimePoint()> Clock;
    TimePoint Now() const { return Clock ? Clock() : std::chrono::steady_clock::now(); }
    // False gives every transition step its whole length after its work, as
    // the player once did: only for measuring the difference.
    bool PacedSteps = true;
    // How many compositions have run: one may show the very picture the one
    // before showed (the shared blank screen), and is still a new frame.
    long long Compositions = 0;

private:
    friend class TStepTimeline;
    void Pan(bool vertical);
    // Leaves target a detached RGB32 picture of size with pixels of its own
    // or of the picture the screen showed before; false when neither fits
    // (target is then as it was).
    bool ReuseForWork(QImage& target, QSize size);
    std::optional<TimePoint> stepDeadline_;  // set while a transition runs
    QImage spareWork_;                       // what Gamen showed before (a view or a work picture)
    QImage blankScreen_;                     // see BlankScreen
    QImage readyBlankView_;                  // see OfferBlankView
    Stage& stage_;
    IScreenHost& host_;
};

// While one lives, the waits of the screen keep to one timeline that starts
// now (a transition: the fade out, the loading of the new pictures, the fade
// in and the last pause are one). One inside another continues the outer.
class TStepTimeline {
public:
    explicit TStepTimeline(TScreen& screen);
    ~TStepTimeline();
    TStepTimeline(const TStepTimeline&) = delete;
    TStepTimeline& operator=(const TStepTimeline&) = delete;

private:
    TScreen& screen_;
    bool outer_;
};
