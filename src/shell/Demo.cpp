#include "shell/Demo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Errors.h"

namespace {

bool HasDemo(const QString& folder)
{
    return QFileInfo(folder + QStringLiteral("/demo.snr")).isFile();
}

bool SameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    return fa.readAll() == fb.readAll();
}

} // namespace

namespace {

struct DemoFolder {
    QString path;
    bool shipped = false;  // installed with the program, not the source tree
};

DemoFolder FindDemo(const std::string& programFolder)
{
    const QString program = QString::fromStdString(programFolder);
    QStringList shipped = {program + QStringLiteral("/../share/qorix/demo")};
#ifdef QORIX_DATA_DIR
    shipped << QStringLiteral(QORIX_DATA_DIR "/demo");
#endif
    for (const QString& c : shipped)
        if (HasDemo(c)) return {QDir::cleanPath(QFileInfo(c).absoluteFilePath()), true};
#ifdef QORIX_SOURCE_DEMO
    if (HasDemo(QStringLiteral(QORIX_SOURCE_DEMO))) return {QStringLiteral(QORIX_SOURCE_DEMO), false};
#endif
    return {};
}

} // namespace

std::string FindDemoFolder(const std::string& programFolder)
{
    return FindDemo(programFolder).path.toStdString();
}

std::string PrepareDemo(const std::string& programFolder)
{
    const DemoFolder found = FindDemo(programFolder);
    if (found.path.isEmpty()) throw Exception("デモが見つかりません (share/qorix/demo にありません)");
    // A build plays the demo of its source tree in place, as scripts/run does.
    if (!found.shipped) return (found.path + QStringLiteral("/demo.snr")).toStdString();

    // A shipped demo is never written to, whoever runs it: its save file
    // goes beside a copy in the reader's own data folder.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString to = data + QStringLiteral("/qorix/demo");
    if (!QDir().mkpath(to)) throw Exception("デモをコピーするフォルダ " + to.toStdString() + " を作成できません");
    const QDir source(found.path);
    for (const QFileInfo& f : source.entryInfoList(QDir::Files)) {
        // The reader's bookmarks and flags stay as they are.
        if (f.suffix() == QStringLiteral("ssv")) continue;
        const QString target = to + QLatin1Char('/') + f.fileName();
        if (SameBytes(f.absoluteFilePath(), target)) continue;
        QFile::remove(target);
        if (!QFile::copy(f.absoluteFilePath(), target))
            throw Exception("デモのファイル " + f.fileName().toStdString() + " を " + to.toStdString() +
                            " にコピーできません");
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return (to + QStringLiteral("/demo.snr")).toStdString();
}
