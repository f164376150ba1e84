// The reader's settings file (~/.config/qorix/qorix.conf), written through
// QSettings but made safe first: Qt's lock file beside it never holds a
// write up, and a link in the file's place is replaced, not written through.
#pragma once
#include <QSettings>
#include <functional>
#include <string>

// Whether the lock file Qt keeps beside a settings file while it writes it
// ("<file>.lock") may be removed at once: it is no lock a running program
// holds. True for a lock that names no process (garbage, empty, cut short),
// whose process on this machine is gone or is another program, and for
// anything there that is not a plain file (a link, a pipe). False when there
// is none, or when it is held by a running player or on another machine.
bool SettingsLockIsStale(const std::string& lockFile);

// Changes the settings file: under the folder's lock, a stale Qt lock is
// removed and a link at the file's place is replaced by a file with what it
// led to; then change sets the values and they are written. Failures leave
// the settings as they were, silently: they are the window's comforts.
void ChangeSettings(const std::function<void(QSettings&)>& change);

// The settings file's path, as bytes.
std::string SettingsFilePath();
