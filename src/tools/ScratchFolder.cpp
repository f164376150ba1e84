/*
 * Gives each tool run its own temporary folder named after its process id, first deleting this
 * user's folders of that name form whose process no longer exists.
 */
#include "tools/ScratchFolder.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <cerrno>

namespace {

void RemoveAbandoned(const QDir& temp)
{
    static const QRegularExpression name(QStringLiteral("^qorix-(\\d+)-[A-Za-z0-9]{6}$"));
    const uid_t me = ::getuid();
    for (const QFileInfo& f : temp.entryInfoList({QStringLiteral("qorix-*")}, QDir::Dirs | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch() || f.ownerId() != me) continue;
        bool ok = false;
        const qlonglong pid = m.captured(1).toLongLong(&ok);
        // Ids outside 1 to the largest 32-bit value are skipped so the pid_t cast cannot wrap, and
        // kill never gets 0 or a negative id, which address process groups.
        if (!ok || pid <= 0 || pid == ::getpid() || pid > 0x7fffffff) continue;
        // Only a process that no longer exists has abandoned its folder.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        QDir(f.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

TScratchFolder::TScratchFolder()
{
    const QDir temp(QDir::tempPath());
    RemoveAbandoned(temp);
    dir_ = std::make_unique<QTemporaryDir>(
        temp.filePath(QStringLiteral("qorix-%1-XXXXXX").arg(static_cast<qlonglong>(::getpid()))));
}
