// The demo sound novel that comes with the player.
#pragma once
#include <string>

// Where the demo's files are shipped: beside the program in an installed
// tree (<prefix>/bin/qorix and <prefix>/share/qorix/demo), in the prefix the
// program was built for, or in the source tree of a build; empty if nowhere.
std::string FindDemoFolder(const std::string& programFolder);

// The demo scenario to open. A shipped demo is copied first to the reader's
// data folder ($XDG_DATA_HOME/qorix/demo), so that bookmarks can be kept and
// nothing is ever written beside the program; files there are brought up to
// date, the save file is never touched. A source tree's demo is played in
// place. Raises an Exception with a message on failure.
std::string PrepareDemo(const std::string& programFolder);
