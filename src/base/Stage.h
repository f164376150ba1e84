// How the player reaches the screen and the desktop. The player changes its
// state and then tells the stage what to show; the window is one stage, the
// recording stage of the tests and of the headless runner is another.
#pragma once
#include <optional>
#include <string>
#include <vector>

class Stage {
public:
    virtual ~Stage() = default;

    // The screen picture (Gamen) shows a new frame: draw it now. step names
    // it for a transcript: empty for a finished composition, else the step
    // of a transition ("fade out 2", "fade in 4", "pan 35", "pause").
    virtual void PaintFrame(const std::string& step) = 0;
    // The text lines and the speaker changed (captions, colours, shown or
    // hidden): draw them now.
    virtual void PaintText() = 0;
    // The answers, the input lock, the menu's enabled commands or the recent
    // entries changed; shown at the next chance, no need to draw at once.
    virtual void Changed() = 0;
    // The window caption and the application title; Shift-JIS bytes.
    virtual void SetTitle(const std::string& sjis) = 0;
    // A pause.
    virtual void Sleep(int milliseconds) = 0;
    // A step of a transition (see ISleeper::SleepStep): step as the timing
    // gives it, milliseconds what is left of it to sleep.
    virtual void SleepStep(int step, int milliseconds) = 0;

    // Modal boxes and the open dialog; texts in UTF-8.
    virtual void ShowMessage(const std::string& utf8) = 0;
    virtual bool AskYesNo(const std::string& utf8) = 0;
    // A box with a button for each caption (UTF-8); the index of the one chosen.
    virtual int AskChoice(const std::string& utf8, const std::vector<std::string>& captions)
    {
        (void)captions;
        return AskYesNo(utf8) ? 0 : 1;
    }
    // A list to choose one item from (UTF-8), most likely first; the index
    // of the one chosen, or -1 when the reader chose none.
    virtual int ChooseFromList(const std::string& utf8, const std::vector<std::string>& items)
    {
        return AskChoice(utf8, items);
    }
    // The chosen file's full path as file-system bytes.
    virtual std::optional<std::string> ChooseScenarioFile() = 0;
    virtual void ShowAbout() = 0;
    // The reader asked to quit; the close question comes from the stage.
    virtual void RequestClose() = 0;
};
