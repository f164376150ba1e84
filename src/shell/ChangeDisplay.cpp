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

void TMainForm::FullScreen(int width, int height)
{
    ++screenCommand_;
    // Where the mode cannot be had (none of that size, no XRandR, not X11)
    // the picture would sit small in a corner of the screen: fill it instead.
    if (!ChangeDisplay->HasMode(width, height)) {
        FitScreen();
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
}

void TMainForm::FitScreen()
{
    ++screenCommand_;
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
    setWindowState(Qt::WindowNoState);
    auto place = [this] {
        SetBorderless(false);
        resize(640, 480);
        MainPanel->move(0, 0);
        fullScreenPanel_.reset();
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
        QTimer::singleShot(ms, this, [this, command, place] {
            if (command != screenCommand_ || size() == QSize(640, 480)) return;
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
