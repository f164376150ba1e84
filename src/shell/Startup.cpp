// Start-up and shutdown of the main window.
#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "base/Paths.h"
#include "base/Sjis.h"
#include "present/Masks.h"
#include "shell/ChangeDisplay.h"
#include "shell/MainForm.h"
#include "shell/RealPlatform.h"
#include "shell/StageView.h"
#include "widgets/Image.h"

void TMainForm::FormCreate()
{
    setAcceptDrops(true);
    // The scenario opens after the first frame; the pictures its first page
    // shows are decoded meanwhile, on the other core.
    if (services_.ArgumentAfterFirstFrame && IsOpenableFileName(services_.Argument)) {
        if (services_.FirstPictures && services_.FirstPictures->ScenarioPath() == services_.Argument)
            aheadPictures_ = services_.FirstPictures;
        else
            firstPictures_.Start(services_.Argument);
    }
    ChangeDisplay = new TChangeDisplay(*services_.DisplayModes);
    resize(640, 480);
    MainPanel->resize(640, 480);
    Gamen->setGeometry(0, 0, 640, 480);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    Mbtn->setGeometry(0, 0, MainPanel->width(), MainPanel->height());
    Mbtn->SetCaption("");
    Player.Start(services_.ProgramFolder.empty() ? FindProgramFolder() : services_.ProgramFolder);
    Player.Store.Folder = services_.StateFolder;
    // A step that fails is reported and start-up goes on: the title screen is
    // still drawn and a scenario named on the command line still opens.
    // Only a scenario to open waits for the window; the message for any other
    // file still comes before the window.
    const bool afterFirstFrame = services_.ArgumentAfterFirstFrame && IsOpenableFileName(services_.Argument);
    // A scenario file's first page follows the window's first frame at once:
    // that frame is the blank screen the page is drawn on, not a title nobody
    // reads (its large letters cost a few milliseconds). An archive, or a
    // file that is not there, may not open: the title stays behind the
    // message, as it always did.
    if (afterFirstFrame && IsScenarioFileName(services_.Argument) && FileExists(services_.Argument))
        Player.Screen.Gamen = Player.Screen.BlankScreen();
    else
        DrawTitleScreen();
    if (afterFirstFrame) {
        // See eventFilter: the first paint of the stage hands it on.
        argumentPending_ = true;
        Gamen->installEventFilter(this);
        StageView->installEventFilter(this);
    } else {
        OpenArgument();
    }
    SyncView();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (argumentPending_ && event->type() == QEvent::Paint && (watched == Gamen || watched == StageView)) {
        Gamen->removeEventFilter(this);
        StageView->removeEventFilter(this);
        // After this paint has reached the screen: a job of its own. Until
        // it runs the title screen is no rest for the reader (a timer that
        // comes first must not report one).
        QTimer::singleShot(0, this, [this] {
            Dispatch(EventKind::Command, [this] {
                argumentPending_ = false;
                OpenArgument();
            });
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::OpenArgument()
{
    const std::string& arg = services_.Argument;
    if (!arg.empty()) {
        if (IsOpenableFileName(arg)) {
            Player.ScenarioPath = arg;
            aheadPictures_->HandOver(Player.Screen.Pictures);
            Player.Screen.OfferBlankView(aheadPictures_->TakeBlankView());
            if (!services_.StartAt.empty() || !services_.StartFlags.empty())
                Player.StartPlace = TPlayer::TStartPlace{services_.StartAt, services_.StartFlags, {}, {}, {}, false};
            Player.Guarded([this] { Player.OpenScenario(); });
        } else {
            ShowMessage("「.txt」「.snr」のファイルしかシナリオファイルとして読めません");
        }
    }
}

void TMainForm::DrawTitleScreen()
{
    // The blank screen as the fifth mask shows it, only the part the window
    // shows: the title is never composed with, so the work picture's size
    // (six megabytes held until the first page) would buy nothing.
    QImage title = MakeBlankScreen();
    QPainter p(&title);
    QFont f = p.font();
    f.setPixelSize(67);  // size 50 at 96 dots per inch
    p.setFont(f);
    const QString name = QString::fromStdString(Player.ProductName);
    const struct { int x, y; QColor c; } copies[] = {
        {50, 80, QColor(0x80, 0x80, 0x80)}, {55, 85, QColor(0xC0, 0xC0, 0xC0)}, {60, 90, QColor(0xFF, 0xFF, 0xFF)}};
    for (const auto& c : copies) {
        p.setPen(c.c);
        p.drawText(QRect(c.x, c.y, 1000, 200), Qt::AlignLeft | Qt::AlignTop, name);
    }
    p.end();
    Player.Screen.Gamen = title;
    SyncView();
}

bool TMainForm::FormCloseQuery()
{
    return AskYesNo("終了しますか？");
}

void TMainForm::FormClose()
{
    // Each step is reported on its own failure; the close still runs in order.
    // The reader's place and read lines go to the user's state folder first,
    // while the story is still held.
    Player.Guarded([this] { Player.KeepPlace(); });
    Player.Guarded([this] { Player.KeepGlobalFlags(); });
    Player.Guarded([this] { Player.SaveReadLines(); });
    Player.Close();
    Player.Guarded([this] {
        if (ChangeDisplay) ChangeDisplay->RestoreMode();
    });
}

void TMainForm::FormDestroy()
{
    delete ChangeDisplay;
    ChangeDisplay = nullptr;
}
