// With QORIX_EVENT_LOG set to a file, the window appends a line to it for
// each state that a script driving the player waits for, so that the script
// waits on the player and not on the clock:
//
//   first page           the first story opened has stopped on its first
//                        page (a click wait, a choice, its end), drawn on
//                        the screen, even while its input is still locked
//   ready                the first time the window is at rest
//   stopped              the story is at rest and takes the reader's input
//                        again; the window has drawn the screen the reader
//                        sees (every transition of the run has finished)
//   box open / box closed     a message box, a question or the version box
//                        (QORIX_MESSAGE_LOG has their texts)
//   dialog open / dialog closed   the file dialog
//   menu open / menu closed   the menu or one of its submenus
//   mode NAME on|off     skip, auto, history, hidden (the reader's modes)
//   size WxH             the window's client area has this size, drawn
//   mark on / mark off   the click-wait mark drawn or taken away (it blinks)
//   copied               text was put on the clipboard
//   say TEXT             TEXT (its line breaks as spaces) went to the voice
//   speech speaking / speech idle   the voice started or stopped speaking
//
// Each line is written whole and flushed at once. Without the variable
// nothing is written and nothing is done to the window.
#pragma once
#include <QString>

class QWidget;

bool EventLogOn();
void LogEvent(const QString& line);
// Logs "LINE open" when the widget's window is shown on the screen and
// "LINE closed" when it is hidden (a menu, a box).
void LogShownAndHidden(QWidget* widget, const QString& line);
