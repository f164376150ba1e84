/*
 * Puts non-empty text on the desktop clipboard through Qt, returning quietly when Qt gives no
 * clipboard, and logs the copy.
 */
#include "shell/ClipboardFeed.h"

#include <QClipboard>
#include <QGuiApplication>

#include "shell/EventLog.h"

void PutOnClipboard(const QString& text)
{
    if (text.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->setText(text, QClipboard::Clipboard);
    LogEvent(QStringLiteral("copied"));
}
