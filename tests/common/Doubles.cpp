/*
 * Implements the recording fakes, the temporary folders the tests work in, and the building of a
 * main window or a bare player on those fakes. Each fake appends what it is asked to a list the
 * test reads back and sets its mode as a media player would, while names in Missing make it raise
 * instead. MakeTestFolder enters each folder in a process-wide list whose destructor removes them
 * at program end. TestWindow and TestPlayer also remove their own folder when destroyed, after
 * releasing the form or player that uses it. UseLines builds the window or player first when none
 * exists yet.
 */
#include "common/Doubles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/Errors.h"
#include "base/Sjis.h"
#include "scenario/LineBreak.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

void FakeMusicPlayer::Open()
{
    // The open is recorded before the Missing check, so a failed open still shows in Calls.
    Calls.push_back("open " + FileName());
    for (const auto& m : Missing)
        if (m == FileName()) {
            // The mode is set to not ready before raising, so the test sees both the error and the
            // mode a failed open leaves.
            ModeValue = TMPModes::mpNotReady;
            throw EMCIDeviceError("指定されたファイルが見つかりません");
        }
    ModeValue = TMPModes::mpStopped;
}

void FakeSound::PlayOnce(const std::string& path)
{
    // The path is recorded even when it then raises, as with a missing music file.
    Played.push_back(path);
    for (const auto& m : Missing)
        if (m == path) throw EMCIDeviceError("効果音ファイル " + path + " が見つかりません");
}

void FakeMusicPlayer::Close()
{
    Calls.push_back("close");
    ModeValue = TMPModes::mpNotReady;
}

void FakeMusicPlayer::Play()
{
    Calls.push_back("play");
    ModeValue = TMPModes::mpPlaying;
}

void FakeMusicPlayer::Stop()
{
    Calls.push_back("stop");
    ModeValue = TMPModes::mpStopped;
}

namespace {

// The folders the tests made, removed when the test program ends (every test
// case is a program run of its own), by the process that made them: a child
// a test forks leaves them to its parent.
struct MadeFolders {
    std::vector<std::string> Paths;
    pid_t Maker = getpid();
    ~MadeFolders()
    {
        // A forked child inherits this static list; without the check, its exit would delete
        // folders its parent is still using.
        if (getpid() != Maker) return;
        std::error_code ec;
        // Errors are collected in ec and ignored, so one folder that cannot be removed does not
        // stop the others or throw from a destructor.
        for (const std::string& p : Paths) std::filesystem::remove_all(p, ec);
    }
};

MadeFolders& Made()
{
    static MadeFolders made;
    return made;
}

} // namespace

std::string CopyDemoFolder(const std::string& demo, const std::string& folder)
{
    const std::filesystem::path to = std::filesystem::path(folder) / "demo";
    std::filesystem::copy(demo, to, std::filesystem::copy_options::recursive);
    // Only the top level of the copy is searched, so .ssv files in its subfolders are kept.
    for (const auto& entry : std::filesystem::directory_iterator(to))
        if (entry.path().extension() == ".ssv") std::filesystem::remove(entry.path());
    return to.string() + "/";
}

std::string MakeTestFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qorix-test-XXXXXX";
    char* dir = mkdtemp(tmpl.data());
    // When mkdtemp fails, the tests fall back to the shared /tmp/, which is never entered in the
    // list and so never removed.
    if (!dir) return "/tmp/";
    Made().Paths.push_back(dir);
    return std::string(dir) + "/";
}

void WriteTestFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TestWindow::TestWindow() : Folder(MakeTestFolder()) {}

TestWindow::~TestWindow()
{
    // The form is released first, so nothing it holds still refers to files in Folder while they
    // are removed.
    Form.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

TMainForm& TestWindow::Create(const std::string& argument)
{
    Services s;
    s.Dialogs = &Dialogs;
    s.Sleeper = RealSleeps ? nullptr : &Sleeper;
    s.DisplayModes = &Display;
    s.Music = &Music;
    s.Sound = &Sound;
    s.ProgramFolder = Folder;
    s.Argument = argument;
    s.ArgumentAfterFirstFrame = ArgumentAfterFirstFrame;
    s.StateFolder = StateFolder;
    s.FirstPictures = FirstPictures;
    Form = std::make_unique<TMainForm>(s);
    return *Form;
}

void TestWindow::UseLines(const std::vector<std::string>& lines)
{
    // On first use the window is built with no argument, so start-up runs before the script is
    // set.
    if (!Form) Create();
    Form->Player.ResetPlayer();
    Form->Player.Script = TScript::FromLines(lines);
    Form->Player.ScenarioFolder = Folder;
    Form->SyncView();
}

std::vector<std::string> TestWindow::Captions() const
{
    std::vector<std::string> out;
    for (TShadowLabel* l : Form->ShadowLabels) out.push_back(l->Caption());
    return out;
}

std::string TestWindow::WriteFile(const std::string& name, const std::string& bytes) const
{
    WriteTestFile(Folder + name, bytes);
    return Folder + name;
}

TestPlayer::TestPlayer() : Folder(MakeTestFolder()) {}

TestPlayer::~TestPlayer()
{
    Player.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

TPlayer& TestPlayer::Create()
{
    Player = std::make_unique<TPlayer>(Stage, Music, Sound);
    Stage.Attach(*Player);
    Player->Start(Folder);
    return *Player;
}

void TestPlayer::UseLines(const std::vector<std::string>& lines)
{
    // As with the window, the player is built and started on first use before its script is
    // replaced.
    if (!Player) Create();
    Player->ResetPlayer();
    Player->Script = TScript::FromLines(lines);
    Player->ScenarioFolder = Folder;
}

std::vector<std::string> TestPlayer::Captions() const
{
    std::vector<std::string> out;
    const TView view = Player->View();
    for (const TLabelState& l : view.Lines) out.push_back(l.Caption);
    return out;
}

std::string TestPlayer::WriteFile(const std::string& name, const std::string& bytes) const
{
    WriteTestFile(Folder + name, bytes);
    return Folder + name;
}

std::string S(const char* utf8)
{
    return Utf8ToSjis(utf8);
}

std::vector<std::string> WholeScenarioLines(const std::string& bytes, bool plainText)
{
    const std::string sjis = ScenarioBytesToCp932(bytes, "f");
    std::vector<std::string> lines;
    if (plainText) {
        lines = BreakText(sjis);
    } else {
        TStringList list;
        list.SetText(sjis);
        lines = list.Lines();
    }
    PadScenarioLines(lines);
    return lines;
}
