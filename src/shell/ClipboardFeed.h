// The page's text on the desktop's clipboard, where a dictionary tool or a
// translator that watches the clipboard picks it up. X11 and Wayland alike
// through Qt; the programs that paste it get UTF-8.
#pragma once
#include <QString>

// Puts the text on the clipboard; empty text leaves the clipboard as it was.
// Logs "copied" (shell/EventLog.h) once it is there.
void PutOnClipboard(const QString& text);
