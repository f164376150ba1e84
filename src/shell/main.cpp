#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <dlfcn.h>
#include <exception>
#include <malloc.h>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "tools/Checker.h"
#include "tools/Explorer.h"
#include "tools/Graph.h"
#include "tools/Headless.h"
#include "tools/Stats.h"
#include "shell/CommandLine.h"
#include "shell/Demo.h"
#include "shell/MainForm.h"
#include "shell/RealPlatform.h"

namespace {

// qorix --headless FILE [INPUT...]: plays FILE with no window from the inputs
// given, or from standard input one per line when none are given, and prints
// the transcript.
int Headless(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: qorix --headless FILE [INPUT...]\n";
        return 2;
    }
    std::vector<std::string> inputs(argv + 3, argv + argc);
    if (inputs.empty())
        for (std::string line; std::getline(std::cin, line);) inputs.push_back(line);
    return RunHeadless(argv[2], inputs, std::cout, std::cerr);
}

// qorix --check [--format=json] FILE...: reports what is wrong in each
// scenario, by line.
int Check(int argc, char** argv)
{
    std::vector<std::string> files;
    CheckFormat format = CheckFormat::Text;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--format=json") {
            format = CheckFormat::Json;
        } else if (arg == "--format=text") {
            format = CheckFormat::Text;
        } else if (arg.rfind("--format", 0) == 0) {
            std::cerr << "qorix: unknown format " << arg << " (--format=text or --format=json)\n";
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: qorix --check [--format=json] FILE...\n";
        return 2;
    }
    // Text is measured with the window's font; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Music and sounds are decoded, never played: no sound device is opened.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    return RunCheck(files, std::cout, format);
}

// qorix --explore FILE [--format=json] [--bound N] [--path-to LINE]: every
// path of answers and flag tests, without a window; progress on standard error.
int Explore(int argc, char** argv)
{
    const char* usage = "usage: qorix --explore FILE [--format=json|text] [--bound N] [--path-to LINE|LABEL]\n";
    ExploreRun run;
    run.Progress = &std::cerr;
    std::string file;
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* option, std::string& v) { return OptionValue(args, i, option, v); };
        std::string v;
        if (value("--format", v) && (v == "json" || v == "text")) run.Json = v == "json";
        else if (a.rfind("--format", 0) == 0) {
            std::cerr << "qorix: --format takes json or text\n" << usage;
            return 2;
        } else if (value("--bound", v)) {
            if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos || v == "0") {
                std::cerr << "qorix: --bound takes a number of states from 1\n" << usage;
                return 2;
            }
            run.MaxStates = std::stoul(v);
        } else if (value("--path-to", v)) run.PathTo = v;
        else if (file.empty() && (a.empty() || a[0] != '-' || a == "-")) file = a;
        else {
            std::cerr << usage;
            return 2;
        }
    }
    if (file.empty()) {
        std::cerr << usage;
        return 2;
    }
    return RunExplore(file, std::cout, std::cerr, run);
}

// qorix --stats FILE and qorix --graph FILE.
int Report(int argc, char** argv, int (*report)(const std::string&, std::ostream&, std::ostream&))
{
    if (argc != 3) {
        std::cerr << "usage: qorix " << argv[1] << " FILE\n";
        return 2;
    }
    return report(argv[2], std::cout, std::cerr);
}

// Qt warns on every start when the session has no runtime folder (a root
// shell, a login without systemd) and then uses one of its own, which is all
// the player needs; the reader can do nothing about it. Other messages pass.
QtMessageHandler g_qtMessages = nullptr;

void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_qtMessages) g_qtMessages(type, context, text);
}

// Fontconfig reads its configuration (some forty files here, about 4 ms)
// the first time a font is asked for, which is on the way to the first
// page. It is read on a thread of its own while Qt connects to the display
// and the window is made; Qt's own call then finds it done. Fontconfig's
// start is safe from any thread; the library is Qt's, found by name.
class FontconfigAhead {
public:
    FontconfigAhead()
        : thread_([] {
              using Init = int (*)();
              if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) init();
          })
    {
    }
    ~FontconfigAhead() { thread_.join(); }
    FontconfigAhead(const FontconfigAhead&) = delete;
    FontconfigAhead& operator=(const FontconfigAhead&) = delete;

private:
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    // One heap for every thread: a thread that decodes a picture ahead would
    // otherwise get a heap of its own, about a megabyte held for the whole
    // reading; the few threads here seldom allocate at the same moment.
    mallopt(M_ARENA_MAX, 1);
    // Usage, version and unknown options are answered here, before Qt looks
    // for a display: no window opens for them.
    if (const int status = AnswerOnTerminal(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
        status >= 0)
        return status;
    g_qtMessages = qInstallMessageHandler(QtMessage);
    if (argc > 1 && std::string(argv[1]) == "--headless") return Headless(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--check") return Check(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--explore") return Explore(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--stats")
        return Report(argc, argv, [](const std::string& f, std::ostream& o, std::ostream& e) { return RunStats(f, o, e); });
    if (argc > 1 && std::string(argv[1]) == "--graph") return Report(argc, argv, RunGraph);
    FontconfigAhead fontconfig;
    // A scenario's first pictures are decoded from here on, while Qt starts,
    // connects to the display and the window is made: begun when the window
    // is, they were sometimes still decoding when the first page wanted them.
    // Qt has not yet taken its own options out of the arguments, so this is
    // a guess; the window checks it against the argument it gets.
    TFirstPictures firstPictures;
    {
        PlayerArguments guess;
        std::ostringstream ignored;
        if (ReadPlayerArguments(std::vector<std::string>(argv + 1, argv + argc), guess, ignored) && !guess.Demo &&
            IsOpenableFileName(guess.File) && FileExists(guess.File))
            firstPictures.Start(guess.File);
    }
    QApplication app(argc, argv);
    try {
        SetUpApplication();
        // The icon lives in this program's resources; the version box shows it too.
        // Read as a PNG and nothing else: left to find the format, the
        // reader asks every image plugin whether it can read the file, which
        // loads three of them before the first page.
        QImageReader iconReader(QStringLiteral(":/qorix.png"), "png");
        iconReader.setAutoDetectImageFormat(false);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(iconReader.read())));
        // Lets the desktop match the window with its desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("qorix"));
        Services services;
        // Qt has taken its own options out of argv; what is left is the
        // scenario, or --demo for the demo that comes with the player, and
        // where to start it.
        PlayerArguments args;
        if (!ReadPlayerArguments(std::vector<std::string>(argv + 1, argv + argc), args, std::cerr)) return 2;
        if (args.Demo)
            services.Argument = PrepareDemo(QCoreApplication::applicationDirPath().toStdString());
        else
            services.Argument = args.File;
        services.StartAt = args.At;
        services.StartFlags = args.Flags;
        services.ArgumentAfterFirstFrame = true;
        services.FirstPictures = &firstPictures;
        // The reader's own reading state, apart from the story's folder.
        services.StateFolder = PrepareReadingFolder();
        TMainForm form(services);
        form.LoadPreferences();
        // The window opens as the reader left it, the first time in the
        // middle of the screen.
        if (QScreen* s = form.screen(); s && !form.RestoreWindow()) {
            QRect r = form.frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            form.move(r.topLeft());
        }
        form.show();
        return app.exec();
    } catch (const Exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Qorix"), QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Qorix"), QString::fromLocal8Bit(e.what()));
    }
    // A start that failed is no success to whoever started the player.
    return 1;
}
