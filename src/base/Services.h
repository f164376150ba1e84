// The desktop services a player works with beside its stage, each behind a
// small interface with a real implementation and a test double.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// Modal message boxes and the open dialog.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A box with an OK button and the application title as its title.
    virtual void ShowMessage(const QString& text) = 0;
    // A box with Yes and No; true only for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // A box with a button for each caption; the index of the one chosen.
    // Without buttons of its own it is a Yes/No box: 0 for Yes, 1 for No.
    virtual int AskChoice(const QString& text, const QStringList& captions)
    {
        (void)captions;
        return AskYesNo(text) ? 0 : 1;
    }
    // A list to choose one item from, the first selected; the index of the
    // one chosen, or -1 when the reader chose none.
    virtual int ChooseFromList(const QString& text, const QStringList& items) { return AskChoice(text, items); }
    // The scenario open dialog; the chosen file's full path as file-system bytes.
    virtual std::optional<std::string> ChooseScenarioFile() = 0;
    // The version box, modal.
    virtual void ShowAbout() = 0;
};

// The waits of a run: pauses and transition steps. The real one lets the
// event loop go on while a run waits; a test double returns at once.
class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void Sleep(int milliseconds) = 0;
    // A step of a transition: step is its length as the scenario's timing
    // gives it, milliseconds what is left of it once the work since the last
    // step is deducted (0 to step). The real sleeper sleeps what is left.
    virtual void SleepStep(int step, int milliseconds)
    {
        (void)step;
        Sleep(milliseconds);
    }
};

// The music player's modes as the player reports them.
enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

// The background music player: one file open at a time.
class IMusicPlayer {
public:
    virtual ~IMusicPlayer() = default;
    virtual const std::string& FileName() const = 0;
    virtual void SetFileName(const std::string& name) = 0;
    // Closes what is open, then opens FileName; raises EMCIDeviceError.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Plays from the current position, rewinding first when at the end.
    virtual void Play() = 0;
    // Stops; the file stays open.
    virtual void Stop() = 0;
    virtual TMPModes Mode() const = 0;
    // The reader's volume, 0 (mute) to 5 (full); kept across files.
    virtual void SetVolume(int) {}
};

// The sound call: plays a file once, asynchronously, cutting off the last
// sound. A file that cannot be played is silent and raises EMCIDeviceError
// naming it.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void PlayOnce(const std::string& path) = 0;
    // The reader's volume, 0 (mute) to 5 (full).
    virtual void SetVolume(int) {}
};
