// The real event loop with a scenario whose runs wait: clicks, answer and
// letter keys, menu commands and close requests arrive while a run pauses,
// fades or pans, in any order. Waits are shortened a hundredfold so that a
// run takes milliseconds; they still go through the timers and the fiber.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>

#include "FuzzSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/RunScheduler.h"

namespace {

class QuickSleeper : public ISleeper {
public:
    TRunScheduler* Scheduler = nullptr;
    void Sleep(int ms) override
    {
        if (Scheduler) Scheduler->Sleep(ms / 100);
    }
};

struct EventWindow {
    TestWindow Doubles;
    QuickSleeper Sleeper;
    std::unique_ptr<TMainForm> Form;
    EventWindow()
    {
        Services s;
        s.Dialogs = &Doubles.Dialogs;
        s.Sleeper = &Sleeper;
        s.DisplayModes = &Doubles.Display;
        s.Music = &Doubles.Music;
        s.Sound = &Doubles.Sound;
        s.ProgramFolder = Doubles.Folder;
        Form = std::make_unique<TMainForm>(s);
        Sleeper.Scheduler = Form->Scheduler;
        auto save = [&](const char* name, int w, int h) {
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(qRgb(w % 256, h % 256, 90));
            img.save(QString::fromStdString(Doubles.Folder + name), "BMP");
        };
        save("a.bmp", 640, 480);
        save("tall.bmp", 640, 600);
        save("wide.bmp", 800, 480);
    }
};

EventWindow& Window()
{
    FuzzApplication();
    static EventWindow* w = new EventWindow;
    w->Doubles.Dialogs.Messages.clear();
    return *w;
}

void Spin(int ms)
{
    QElapsedTimer t;
    t.start();
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    EventWindow& w = Window();
    TMainForm& f = *w.Form;
    const size_t scriptLength = std::min<size_t>(data[0] % 32, size - 1);
    const std::string scenario(reinterpret_cast<const char*>(data + 1), size - 1 - scriptLength);
    const uint8_t* script = data + size - scriptLength;
    const std::string path = w.Doubles.WriteFile("story.snr", scenario);
    // Every close question is answered No: the window stays for the next input.
    f.Dispatch(TMainForm::EventKind::Command, [&f, path] { f.Player.DropFile(path); });
    for (size_t i = 0; i < scriptLength; ++i) {
        switch (script[i] % 10) {
        case 0: case 1: PostClick(f.Mbtn); break;
        case 2: PostKey(&f, Qt::Key_Space, " "); break;
        case 3: PostKey(&f, Qt::Key_1 + script[i] / 10 % 3, QString::number(1 + script[i] / 10 % 3)); break;
        case 4: PostKey(&f, Qt::Key_S, "s"); break;
        case 5: PostKey(&f, Qt::Key_L, "l"); break;
        case 6: PostKey(&f, Qt::Key_R, "r"); break;
        case 7: f.Save1->trigger(); break;
        case 8: QCoreApplication::postEvent(&f, new QCloseEvent); break;
        case 9: f.Load1->trigger(); break;
        }
        Spin(script[i] / 32);  // 0 to 7 ms: inside or between the waits of a run
    }
    // Everything given ends, and the page is whole.
    QElapsedTimer t;
    t.start();
    while (f.RunInProgress() && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (f.RunInProgress()) __builtin_trap();
    if (f.Player.TextLineIndex < 0 || f.Player.TextLineIndex > f.Player.TextLineCount) __builtin_trap();
    return 0;
}
