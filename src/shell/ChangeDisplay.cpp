#include "shell/ChangeDisplay.h"

#include <QTimer>

#include "shell/MainForm.h"
#include "shell/StageView.h"

TChangeDisplay::TChangeDisplay(IDisplayModes& modes) : modes_(modes)
{
    OrigWidth = modes_.ScreenWidth();
    OrigHeight = modes_.ScreenHeight();
    Changed = false;
}

bool TChangeDisplay::ChangeMode(int width, int height)
{
    DisplayMode mode, chosen;
    bool found = false;
    for (int i = 0; modes_.EnumMode(i, mode); ++i) {
        if (mode.Width != width || mode.Height != height) continue;
        if (modes_.TestMode(mode)) {
            chosen = mode;
            found = true;
        }
    }
    if (found) {
        modes_.ApplyMode(chosen);
        Changed = true;
    }
    return found;
}

bool TChangeDisplay::RestoreMode()
{
    if (!Changed) return false;
    bool result = ChangeMode(OrigWidth, OrigHeight);
    Changed = false;
    return result;
}

// The placements change the frame before the window state: a frame change
// takes the window off the screen and puts it back, and the window manager
// forgets a maximize or keeps an old size that was asked for before it.
bool TChangeDisplay::HasMode(int width, int height)
{
    DisplayMode mode;
    for (int i = 0; modes_.EnumMode(i, mode); ++i)
        if (mode.Width == width && mode.Height == height && modes_.TestMode(mode)) return true;
    return false;
}

void TMainForm::KeepWindowPlace()
{
    // Only the window's own place: a second full-screen command keeps the
    // place from before the first.
    if (screenMode_ == TScreenMode::Window) windowPlace_ = geometry();
}

void TMainForm::SetScreenMode(TScreenMode mode)
{
    screenMode_ = mode;
    ShowScreenMode();
}

void TMainForm::ShowScreenMode()
{
    const std::pair<QAction*, TScreenMode> items[] = {{KaizoudoHyoujun, TScreenMode::Window},
                                                      {Kaizoudo800, TScreenMode::Full800},
                                                      {Kaizoudo640, TScreenMode::Full640},
                                                      {KaizoudoFit, TScreenMode::Fit}};
    for (const auto& [item, mode] : items)
        if (item) item->setChecked(mode == screenMode_);
}

void TMainForm::KaizoudoFitClick()
{
    // F11 and Alt+Enter go into full screen and out of it again; from a
    // switched mode they go to the scaled one.
    if (screenMode_ == TScreenMode::Fit) LeaveFullScreen();
    else FitScreen();
}

void TMainForm::LeaveFullScreen()
{
    // Back where the window was and as large as it was.
    const std::optional<QRect> place = windowPlace_;
    BackToWindow(place ? place->size() : QSize(640, 480));
}

void TMainForm::FullScreen(int width, int height)
{
    ++screenCommand_;
    KeepWindowPlace();
    // Where the mode cannot be had (none of that size, no XRandR, not X11)
    // the picture would sit small in a corner of the screen: fill it instead.
    if (!ChangeDisplay->HasMode(width, height)) {
        FitScreen();
        SetScreenMode(width == 800 ? TScreenMode::Full800 : TScreenMode::Full640);
        return;
    }
    const QPoint panelAt((width - 640) / 2, (height - 480) / 2);
    auto place = [&] {
        resize(width, height);
        SetBorderless(true);
        setWindowState(Qt::WindowMaximized);
        MainPanel->move(panelAt);
        fullScreenPanel_ = panelAt;
        UpdateStageView();
    };
    place();
    ChangeDisplay->ChangeMode(width, height);
    place();
    place();
    SetScreenMode(width == 800 ? TScreenMode::Full800 : TScreenMode::Full640);
}

void TMainForm::FitScreen()
{
    ++screenCommand_;
    KeepWindowPlace();
    SetScreenMode(TScreenMode::Fit);
    ChangeDisplay->RestoreMode();
    fullScreenPanel_.reset();
    setWindowState(Qt::WindowFullScreen);
    FormResize();
    UpdateStageView();
}

bool TMainForm::Scaled() const
{
    return StageView && !StageView->isHidden();
}

void TMainForm::UpdateStageView()
{
    if (!StageView) return;
    // A switched display mode shows the panel 1:1 where the command put it.
    const bool scaled = !fullScreenPanel_ && FitStage(size(), MainPanel->size()).size() != MainPanel->size();
    if (scaled) {
        StageView->setGeometry(rect());
        StageView->raise();
        StageView->show();
        StageView->update();
    } else {
        StageView->hide();
    }
}

void TMainForm::StandardScreen()
{
    BackToWindow(QSize(640, 480));
}

void TMainForm::BackToWindow(QSize clientSize)
{
    // From full screen the window goes back to where it was, its title bar
    // on the screen; a window already a window stays where it is.
    std::optional<QPoint> at;
    if (screenMode_ != TScreenMode::Window && windowPlace_) at = windowPlace_->topLeft();
    SetScreenMode(TScreenMode::Window);
    setWindowState(Qt::WindowNoState);
    auto place = [this, clientSize, at] {
        SetBorderless(false);
        if (at && geometry().topLeft() != *at) setGeometry(QRect(*at, clientSize));
        else resize(clientSize);
        MainPanel->move(0, 0);
        fullScreenPanel_.reset();
        FormResize();
        UpdateStageView();
    };
    place();
    ChangeDisplay->RestoreMode();
    place();
    place();
    // The window manager fits windows to the restored screen on its own time,
    // and may still be undoing the maximize when it does: once it has had
    // that time, put the window back if it was moved off the standard size.
    const int command = ++screenCommand_;
    for (int ms : {200, 600, 1200}) {
        QTimer::singleShot(ms, this, [this, command, place, clientSize, at] {
            if (command != screenCommand_ || (size() == clientSize && (!at || geometry().topLeft() == *at))) return;
            // The window manager can hold the window maximized while Qt
            // thinks it is not, and then the end of the maximize is never
            // asked for: ask for the maximize first, so that its end is.
            if (!(windowState() & Qt::WindowMaximized)) setWindowState(Qt::WindowMaximized);
            setWindowState(Qt::WindowNoState);
            place();
        });
    }
}

void TMainForm::SetBorderless(bool on)
{
    if (bool(windowFlags() & Qt::FramelessWindowHint) == on) return;
    // Changing the frame recreates the native window, which hides it.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, on);
    if (shown) show();
}

void TMainForm::FormResize()
{
    if (!MainPanel) return;
    int top = height() > MainPanel->height() ? (height() - MainPanel->height()) / 2 : 0;
    int left = width() > MainPanel->width() ? (width() - MainPanel->width()) / 2 : 0;
    MainPanel->move(left, top);
}
