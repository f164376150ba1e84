// The window as the reader left it, in the user's configuration folder
// (~/.config/qorix/qorix.conf): the program folder's files keep their
// formats, and this is not the story's business.
#include <QSettings>

#include "shell/MainForm.h"

namespace {

const QString kName = QStringLiteral("qorix");
const QString kGeometry = QStringLiteral("window/geometry");

} // namespace

bool TMainForm::RestoreWindow()
{
    RememberWindow = true;
    const QByteArray geometry = QSettings(QSettings::NativeFormat, QSettings::UserScope, kName, kName).value(kGeometry).toByteArray();
    // Full screen comes back with the geometry; it is the scaled one, as a
    // switched display mode is never saved.
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void TMainForm::SaveWindow()
{
    // In a switched display mode the window's size is the mode's: the one
    // before it stays.
    if (fullScreenPanel_) return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kName, kName);
    s.setValue(kGeometry, saveGeometry());
    s.sync();
}
