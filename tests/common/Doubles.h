// Test doubles of the desktop services, and a main window built on them.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/Player.h"
#include "player/RecordingStage.h"
#include "shell/MainForm.h"
#include "shell/Platform.h"

class FakeDialogs : public IDialogs {
public:
    std::vector<std::string> Messages;      // every box shown, UTF-8
    std::deque<bool> YesNoAnswers;          // answers to give; No when empty
    std::deque<std::optional<std::string>> OpenAnswers;  // dialog results; cancel when empty
    int AboutShown = 0;
    int OpenShown = 0;
    void ShowMessage(const QString& text) override { Messages.push_back(text.toStdString()); }
    bool AskYesNo(const QString& text) override
    {
        Messages.push_back(text.toStdString());
        if (YesNoAnswers.empty()) return false;
        bool a = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseScenarioFile() override
    {
        ++OpenShown;
        if (OpenAnswers.empty()) return std::nullopt;
        auto a = OpenAnswers.front();
        OpenAnswers.pop_front();
        return a;
    }
    void ShowAbout() override { ++AboutShown; }
    // Lists offered (their texts), answered from ChoiceAnswers; the first item when empty.
    std::vector<std::string> Lists;
    int ChooseFromList(const QString& text, const QStringList&) override
    {
        Lists.push_back(text.toStdString());
        if (ChoiceAnswers.empty()) return 0;
        const int a = ChoiceAnswers.front();
        ChoiceAnswers.pop_front();
        return a;
    }
    // Answers to AskChoice, by the index of the button; the last button when empty.
    std::deque<int> ChoiceAnswers;
    int AskChoice(const QString& text, const QStringList& captions) override
    {
        Messages.push_back(text.toStdString());
        if (ChoiceAnswers.empty()) return static_cast<int>(captions.size()) - 1;
        const int a = ChoiceAnswers.front();
        ChoiceAnswers.pop_front();
        return a;
    }
};

class RecordingSleeper : public ISleeper {
public:
    std::vector<int> Sleeps;      // every wait as asked: a pause, or a transition step's length
    std::vector<int> StepSleeps;  // what was left to sleep of each transition step
    std::function<void(int)> OnSleep;  // runs inside each sleep, with its length as in Sleeps
    int Slept = 0;  // inside OnSleep: what this sleep would really sleep
    void Sleep(int ms) override
    {
        Sleeps.push_back(ms);
        Slept = ms;
        if (OnSleep) OnSleep(ms);
    }
    void SleepStep(int step, int ms) override
    {
        StepSleeps.push_back(ms);
        Sleeps.push_back(step);
        Slept = ms;
        if (OnSleep) OnSleep(step);
    }
};

class FakeDisplayModes : public IDisplayModes {
public:
    int Width = 1024, Height = 768;
    std::vector<DisplayMode> Modes;
    std::vector<long> Failing;   // ids whose test fails
    std::vector<long> Applied;   // ids applied, in order
    int ScreenWidth() override { return Width; }
    int ScreenHeight() override { return Height; }
    bool EnumMode(int index, DisplayMode& mode) override
    {
        if (index < 0 || index >= static_cast<int>(Modes.size())) return false;
        mode = Modes[static_cast<size_t>(index)];
        return true;
    }
    bool TestMode(const DisplayMode& mode) override
    {
        for (long id : Failing)
            if (id == mode.Id) return false;
        return true;
    }
    void ApplyMode(const DisplayMode& mode) override
    {
        Applied.push_back(mode.Id);
        Width = mode.Width;
        Height = mode.Height;
    }
};

// Keeps the modes as a media player reports them; Open fails for names in Missing.
class FakeMusicPlayer : public IMusicPlayer {
public:
    std::vector<std::string> Calls;  // "open x", "close", "play", "stop"
    std::vector<std::string> Missing;
    TMPModes ModeValue = TMPModes::mpNotReady;
    const std::string& FileName() const override { return name_; }
    void SetFileName(const std::string& name) override { name_ = name; }
    void Open() override;
    void Close() override;
    void Play() override;
    void Stop() override;
    TMPModes Mode() const override { return ModeValue; }
    int Volume = 5;
    void SetVolume(int level) override { Volume = level; }
    // The track has played to its end.
    void ReachEnd() { if (ModeValue == TMPModes::mpPlaying) ModeValue = TMPModes::mpStopped; }

private:
    std::string name_;
};

// Records the sounds played; a name in Missing raises as a file that
// cannot be played does.
class FakeSound : public ISoundPlayer {
public:
    std::vector<std::string> Played;
    std::vector<std::string> Missing;
    int Volume = 5;
    void PlayOnce(const std::string& path) override;
    void SetVolume(int level) override { Volume = level; }
};

// A main window on test doubles, with its own program folder.
struct TestWindow {
    TestWindow();
    ~TestWindow();
    FakeDialogs Dialogs;
    RecordingSleeper Sleeper;
    FakeDisplayModes Display;
    FakeMusicPlayer Music;
    FakeSound Sound;
    std::string Folder;  // a fresh temporary folder, with trailing "/"
    bool RealSleeps = false;  // the window's own waits on the event loop instead of Sleeper
    bool ArgumentAfterFirstFrame = false;  // as the program starts: the argument opens once painted
    std::string StateFolder;  // the reader's kept reading state; empty keeps none
    TFirstPictures* FirstPictures = nullptr;  // decoded before the window, as main does
    std::unique_ptr<TMainForm> Form;
    // Builds the window (start-up runs); argument as on the command line.
    TMainForm& Create(const std::string& argument = "");
    // Sets the script, resets the player as an open does, and leaves it
    // ready for the first click.
    void UseLines(const std::vector<std::string>& lines);
    std::vector<std::string> Captions() const;
    // Writes bytes to Folder + name and returns the full path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
};

// A player on the recording stage and test doubles, with its own program
// folder: no window, no event loop, no sound card.
struct TestPlayer {
    TestPlayer();
    ~TestPlayer();
    FakeDialogs Dialogs;
    RecordingSleeper Sleeper;
    FakeMusicPlayer Music;
    FakeSound Sound;
    TRecordingStage Stage{Dialogs, Sleeper};
    std::string Folder;  // a fresh temporary folder, with trailing "/"
    std::unique_ptr<TPlayer> Player;
    // Builds the player and starts it as the window's start-up does.
    TPlayer& Create();
    // Sets the script, resets the player as an open does, and leaves it
    // ready for the first click.
    void UseLines(const std::vector<std::string>& lines);
    std::vector<std::string> Captions() const;
    // Writes bytes to Folder + name and returns the full path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
};

// A fresh temporary folder with a trailing "/".
std::string MakeTestFolder();
// A copy of the demo's folder (demo, the source tree's) in folder + "demo/",
// without the save files a play of the demo in place leaves beside it (their
// flags would send the demo down another way); returns the copy's folder,
// with trailing "/".
std::string CopyDemoFolder(const std::string& demo, const std::string& folder);
// Writes bytes to path, making its folders.
void WriteTestFile(const std::string& path, const std::string& bytes);

// Shift-JIS bytes of UTF-8 text, for readable tests.
std::string S(const char* utf8);
// The lines a scenario file's bytes give when they are read whole: converted
// from UTF-8 (raising EUnconvertibleChar), split or, for a plain text,
// broken into display lines, and padded. The reference for the reading that
// goes a piece at a time.
std::vector<std::string> WholeScenarioLines(const std::string& bytes, bool plainText);
