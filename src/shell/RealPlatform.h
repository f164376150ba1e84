// The desktop's own dialogs and sleep, and the factories of the real services.
#pragma once
#include <QString>
#include <memory>
#include <string>

#include "present/MusicPlayer.h"
#include "shell/Platform.h"

class QWidget;
class TRunScheduler;

std::unique_ptr<IDialogs> CreateRealDialogs(QWidget* owner);
std::unique_ptr<ISleeper> CreateRealSleeper(TRunScheduler& scheduler);
// Sets up the application: fonts, the Japanese message-box buttons.
void SetUpApplication();
// Where the recent list and the working copy live (with a trailing "/").
std::string FindProgramFolder();
// The folder of the reader's reading state (read lines, continue places,
// bookmark notes), with a trailing "/": <data home>/qorix/reading/, the data
// home being $XDG_DATA_HOME or ~/.local/share when DATA_HOME is empty. Files
// an older player kept in <data home>/Qorix/reading/ are moved there first;
// where both folders hold a file, the new one's stays and the old is kept.
std::string PrepareReadingFolder(const QString& dataHome = {});
