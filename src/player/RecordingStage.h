// A stage with no window: it writes what a reader would see and hear as a
// transcript of plain lines (frames by their layers and levels, transition
// steps, waits, music, sounds, boxes), and hands the boxes and the waits to
// the services it is given. The headless runner and the tests play on it.
#pragma once
#include <string>
#include <vector>

class TPlayer;
#include "base/Services.h"
#include "base/Stage.h"

class TRecordingStage : public Stage {
public:
    TRecordingStage(IDialogs& dialogs, ISleeper& sleeper) : dialogs_(dialogs), sleeper_(sleeper) {}
    // The state whose frames and page the transcript describes.
    void Attach(const TPlayer& state) { state_ = &state; }

    std::vector<std::string> Transcript;  // UTF-8
    std::string Title;                    // Shift-JIS, as the window would show it

    // Adds the page as it stands: its non-empty lines, the speaker, the
    // answers on offer. The runner calls it whenever the player has stopped.
    void RecordPage();
    // A note of the runner's own: the input it gives next.
    void Note(const std::string& utf8) { Transcript.push_back(utf8); }

    void PaintFrame(const std::string& step) override;
    void PaintText() override;
    void Changed() override {}
    void SetTitle(const std::string& sjis) override;
    void Sleep(int milliseconds) override;
    // Written as the step ("wait 220"), whatever is left of it to sleep.
    void SleepStep(int step, int milliseconds) override;
    void ShowMessage(const std::string& utf8) override;
    bool AskYesNo(const std::string& utf8) override;
    int AskChoice(const std::string& utf8, const std::vector<std::string>& captions) override;
    int ChooseFromList(const std::string& utf8, const std::vector<std::string>& items) override;
    std::optional<std::string> ChooseScenarioFile() override;
    void ShowAbout() override;
    void RequestClose() override;

private:
    // A picture or music name as the scenario wrote it, without the folder.
    std::string Short(const std::string& name) const;
    std::string Layers() const;

    IDialogs& dialogs_;
    ISleeper& sleeper_;
    const TPlayer* state_ = nullptr;
    qint64 lastFrame_ = 0;
    long long lastComposition_ = 0;
    std::string lastStep_;
    bool textShown_ = true;
    std::vector<std::string> lastPage_;
};

// Boxes that nobody sees and waits that take no time, for a player that runs
// with no reader: the headless runner, the checker and the explorer. Every
// question is answered No.
class TSilentDialogs : public IDialogs {
public:
    void ShowMessage(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    std::optional<std::string> ChooseScenarioFile() override { return std::nullopt; }
    void ShowAbout() override {}
};

class TNoSleep : public ISleeper {
public:
    void Sleep(int) override {}
};

// Music and sound that write what they play into a transcript instead.
class TRecordingMusic : public IMusicPlayer {
public:
    explicit TRecordingMusic(TRecordingStage& stage) : stage_(stage) {}
    const std::string& FileName() const override { return name_; }
    void SetFileName(const std::string& name) override { name_ = name; }
    void Open() override;
    void Close() override { mode_ = TMPModes::mpNotReady; }
    void Play() override;
    void Stop() override;
    TMPModes Mode() const override { return mode_; }

    // When set, a track is opened with it too, so a file it cannot decode
    // fails as it would in the window; it is never played.
    IMusicPlayer* Decoder = nullptr;

private:
    TRecordingStage& stage_;
    std::string name_;
    TMPModes mode_ = TMPModes::mpNotReady;
};

class TRecordingSound : public ISoundPlayer {
public:
    explicit TRecordingSound(TRecordingStage& stage) : stage_(stage) {}
    void PlayOnce(const std::string& path) override;

private:
    TRecordingStage& stage_;
};
