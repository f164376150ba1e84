#include "shell/RealPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTranslator>
#include <unistd.h>

#include "shell/AboutBox.h"
#include "shell/EventLog.h"
#include "widgets/JpegImage.h"
#include "widgets/ShadowLabel.h"
#include "shell/RunScheduler.h"
#include "shell/ScenarioList.h"

namespace {

const QString kTitle = QStringLiteral("Qorix");

// The application title: the product name, or the title line of the open
// scenario. The simple boxes carry it; the close question names the product.
QString ApplicationTitle()
{
    const QVariant t = qApp ? qApp->property("qorixTitle") : QVariant();
    return t.isValid() ? t.toString() : kTitle;
}

// With QORIX_MESSAGE_LOG set, every box's text is also appended to that file,
// one line each: the end-to-end checks and long play sessions read it to tell
// an error from a bookmark's notice.
void LogMessage(const QString& text)
{
    const QString path = qEnvironmentVariable("QORIX_MESSAGE_LOG");
    if (path.isEmpty()) return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text)) log.write(text.toUtf8() + "\n");
}

class RealDialogs : public IDialogs {
public:
    // The version box is made the first time it is asked for (making it
    // with the window took a fifth of the time to the first frame) and is
    // shown again on later requests.
    explicit RealDialogs(QWidget* owner) : owner_(owner) {}
    void ShowMessage(const QString& text) override
    {
        LogMessage(text);
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, owner_);
        LogShownAndHidden(&box, QStringLiteral("box"));
        box.exec();
    }
    bool AskYesNo(const QString& text) override
    {
        LogMessage(text);
        QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Yes | QMessageBox::No, owner_);
        LogShownAndHidden(&box, QStringLiteral("box"));
        return box.exec() == QMessageBox::Yes;
    }
    int AskChoice(const QString& text, const QStringList& captions) override
    {
        LogMessage(text);
        QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::NoButton, owner_);
        std::vector<QAbstractButton*> buttons;
        for (const QString& c : captions) buttons.push_back(box.addButton(c, QMessageBox::AcceptRole));
        if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        LogShownAndHidden(&box, QStringLiteral("box"));
        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
        return 1;  // closed without a choice: the careful answer
    }
    int ChooseFromList(const QString& text, const QStringList& items) override
    {
        LogMessage(text);
        return ChooseFromListDialog(owner_, ApplicationTitle(), text, items);
    }
    std::optional<std::string> ChooseScenarioFile() override
    {
        QFileDialog dialog(owner_, QStringLiteral("ScenarioFile読み込み"));
        dialog.setNameFilters({QStringLiteral("シナリオファイル・テキストファイル (*.snr *.txt)"),
                               QStringLiteral("全てのファイル (*)"),
                               // Stories as they came: opened from the archive itself.
                               QStringLiteral("書庫ファイル (*.lzh *.LZH *.lha *.zip *.ZIP *.exe *.EXE)")});
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        LogShownAndHidden(&dialog, QStringLiteral("dialog"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    }
    void ShowAbout() override
    {
        if (!about_) {
            about_ = std::make_unique<TAboutBox>(owner_);
            LogShownAndHidden(about_.get(), QStringLiteral("box"));
        }
        about_->exec();
    }

private:
    QWidget* owner_;
    std::unique_ptr<TAboutBox> about_;
};

// Waits on the scheduler: inside a run the event loop goes on meanwhile and
// shows the repaints made before the wait.
class RealSleeper : public ISleeper {
public:
    explicit RealSleeper(TRunScheduler& scheduler) : scheduler_(scheduler) {}
    void Sleep(int ms) override { scheduler_.Sleep(ms); }

private:
    TRunScheduler& scheduler_;
};

} // namespace

std::unique_ptr<IDialogs> CreateRealDialogs(QWidget* owner)
{
    return std::make_unique<RealDialogs>(owner);
}

std::unique_ptr<ISleeper> CreateRealSleeper(TRunScheduler& scheduler)
{
    return std::make_unique<RealSleeper>(scheduler);
}

void SetUpApplication()
{
    // Every picture within the player's own limits loads, whatever its format.
    SetPictureAllocationLimit();
    InstallGothicSubstitution();
    QApplication::setApplicationName(kTitle);
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

std::string FindProgramFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    QByteArray bytes = QFile::encodeName(dir);
    // A program installed with its shared files (<prefix>/bin beside
    // <prefix>/share/qorix, as the package and "cmake --install" put it)
    // never writes beside itself, even for a user who could.
    const bool installed = QFileInfo(dir + QStringLiteral("/../share/qorix")).isDir();
    if (!installed && !bytes.isEmpty() && ::access(bytes.constData(), W_OK) == 0) return bytes.toStdString() + "/";
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
    QString folder = state + QStringLiteral("/qorix");
    QDir().mkpath(folder);
    return QFile::encodeName(folder).toStdString() + "/";
}

std::string PrepareReadingFolder(const QString& dataHome)
{
    QString data = dataHome.isEmpty() ? qEnvironmentVariable("XDG_DATA_HOME") : dataHome;
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = data + QStringLiteral("/qorix/reading");
    QDir().mkpath(folder);
    const QString oldFolder = data + QStringLiteral("/Qorix/reading");
    const QFileInfo oldInfo(oldFolder);
    // On a file system blind to letter case the two names are one folder.
    if (oldInfo.isDir() && oldInfo.canonicalFilePath() != QFileInfo(folder).canonicalFilePath()) {
        for (const QFileInfo& f : QDir(oldFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
            const QString target = folder + QLatin1Char('/') + f.fileName();
            if (QFileInfo::exists(target)) continue;
            if (!QFile::rename(f.absoluteFilePath(), target) && QFile::copy(f.absoluteFilePath(), target))
                QFile::remove(f.absoluteFilePath());
        }
        // Gone when nothing is left in them.
        QDir().rmdir(oldFolder);
        QDir().rmdir(data + QStringLiteral("/Qorix"));
    }
    return QFile::encodeName(folder).toStdString() + "/";
}
