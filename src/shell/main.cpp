#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "tools/Checker.h"
#include "tools/Explorer.h"
#include "tools/Headless.h"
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

// qorix --explore FILE: every path of answers and flag tests, without a window.
int Explore(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: qorix --explore FILE\n";
        return 2;
    }
    return RunExplore(argv[2], std::cout, std::cerr);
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

} // namespace

int main(int argc, char** argv)
{
    // Usage, version and unknown options are answered here, before Qt looks
    // for a display: no window opens for them.
    if (const int status = AnswerOnTerminal(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
        status >= 0)
        return status;
    g_qtMessages = qInstallMessageHandler(QtMessage);
    if (argc > 1 && std::string(argv[1]) == "--headless") return Headless(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--check") return Check(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--explore") return Explore(argc, argv);
    QApplication app(argc, argv);
    try {
        SetUpApplication();
        // The icon lives in this program's resources; the version box shows it too.
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/qorix.png")));
        // Lets the desktop match the window with its desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("qorix"));
        Services services;
        // Qt has taken its own options out of argv; the first one left is the
        // scenario, or --demo for the demo that comes with the player.
        if (argc > 1 && std::string(argv[1]) == "--demo")
            services.Argument = PrepareDemo(QCoreApplication::applicationDirPath().toStdString());
        else if (argc > 1)
            services.Argument = argv[1];
        services.ArgumentAfterFirstFrame = true;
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
