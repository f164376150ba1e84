// What only the desktop can do, behind small interfaces with a real
// implementation and a test double each.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/Services.h"

class TFirstPictures;

// The display-mode service.
struct DisplayMode {
    int Width = 0;
    int Height = 0;
    long Id = 0;  // what the service needs to find the mode again
};

class IDisplayModes {
public:
    virtual ~IDisplayModes() = default;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // Mode number index of the current display; false when there is none.
    virtual bool EnumMode(int index, DisplayMode& mode) = 0;
    // Would the mode work? Nothing changes.
    virtual bool TestMode(const DisplayMode& mode) = 0;
    virtual void ApplyMode(const DisplayMode& mode) = 0;
};

// The services a main window works with. Null members get the real ones.
struct Services {
    IDialogs* Dialogs = nullptr;
    ISleeper* Sleeper = nullptr;
    IDisplayModes* DisplayModes = nullptr;
    IMusicPlayer* Music = nullptr;
    ISoundPlayer* Sound = nullptr;
    // The folder of the recent list and the working copy, with its trailing
    // "/"; empty for the usual rule (the program's folder when writable,
    // otherwise the user's state folder).
    std::string ProgramFolder;
    // The first command-line argument, empty when none.
    std::string Argument;
    // The scenario of the argument is opened only once the window has
    // painted its first frame (the program's own start-up), not during the
    // window's construction: a long text to load, or first lines that fade or
    // pan, then never leave the reader without a window.
    bool ArgumentAfterFirstFrame = false;
    // The first page's pictures of a scenario, decoded from the program's
    // very start (see main); the window uses them when they are the
    // argument's, and starts its own otherwise. Null: none.
    TFirstPictures* FirstPictures = nullptr;
    // Where the scenario of the argument starts: an author's line or a label
    // (UTF-8), and the flags set first ("f01", on); empty: its first line.
    std::string StartAt;
    std::vector<std::pair<std::string, bool>> StartFlags;
    // The folder of the reader's kept reading state (read lines, continue
    // places, bookmark notes), with its trailing "/"; empty keeps none.
    std::string StateFolder;
};
