// The text the reader sees, as plain text: what the clipboard, a screen
// reader and the voice are given. The page's lines are Shift-JIS; what comes
// out is Unicode.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "player/View.h"

// The speaker on a line of its own when there is one (a caption of spaces is
// none), then the lines with their line breaks; empty lines after the last
// line with text are left out, empty lines between are kept. No line with
// text: nothing, not even the name.
QString PlainText(const std::string& speaker, const std::vector<std::string>& lines);
// What the view shows: the story's page, the previous page read again or a
// page of the history, with the speaker when it is shown. Nothing while the
// screen hides the text.
QString ViewText(const TView& view);
