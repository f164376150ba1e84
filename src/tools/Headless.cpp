#include "tools/Headless.h"

#include <cstdlib>
#include <memory>
#include <ostream>

#include "base/Paths.h"
#include "player/Player.h"
#include "present/MusicPlayer.h"
#include "tools/ScratchFolder.h"
#include "tools/Windowless.h"

namespace {

// Gives one input to the player; false when it names nothing.
bool Give(TPlayer& p, const std::string& input)
{
    auto slot = [&](const char* word) -> int {
        const std::string w(word);
        if (input.size() != w.size() + 2 || input.compare(0, w.size() + 1, w + " ") != 0) return 0;
        const char n = input.back();
        return n >= '1' && n <= '3' ? n - '0' : 0;
    };
    // The reader clicks only after the input lock has lifted.
    p.UnlockInput();
    if (input == "click") p.Guarded([&] { p.Advance(); });
    else if (input == "a" || input == "b" || input == "c") p.Guarded([&] { p.PressKey(input[0]); });
    else if (input == "reread") p.Guarded([&] { p.PressKey('r'); });
    // Through the menu's commands, so their notices are part of the transcript.
    else if (const int n = slot("save")) p.Guarded([&] {
        if (p.View().SaveEnabled) p.SaveBookmark(n);
    });
    else if (const int n = slot("load")) p.Guarded([&] {
        if (p.View().LoadEnabled) p.LoadBookmark(n);
    });
    // The reading comforts: the history, the hidden text, and a skip run to
    // where it stops (a choice, a line never read, the end).
    else if (input == "back") p.Guarded([&] { p.HistoryBack(); });
    else if (input == "forward") p.Guarded([&] { p.HistoryForward(); });
    else if (input == "hide") p.Guarded([&] { p.ToggleText(); });
    else if (input == "skip") p.Guarded([&] {
        p.SetSkip(true);
        for (int steps = 0; steps < 100000 && p.SelfAdvance(); ++steps) {}
        p.SetSkip(false);
    });
    // Going back and the further saves: "readon" reads on from the history's
    // page shown; "slot save N", "slot load N", "slot delete N" (N 0 to 8,
    // 0 the quick save) and the quick save's keys.
    else if (input == "readon") p.Guarded([&] { p.ReadOnFromHistory(); });
    else if (input == "quicksave") p.Guarded([&] { p.SaveToSlot(TReadingStore::kQuickSlot); });
    else if (input == "quickload") p.Guarded([&] { p.LoadFromSlot(TReadingStore::kQuickSlot); });
    else if (input.size() >= 11 && input.compare(0, 5, "slot ") == 0 && input[input.size() - 2] == ' ' &&
             input.back() >= '0' && input.back() - '0' <= TReadingStore::kSlots) {
        const int n = input.back() - '0';
        const std::string verb = input.substr(5, input.size() - 7);
        if (verb == "save") p.Guarded([&] { p.SaveToSlot(n); });
        else if (verb == "load") p.Guarded([&] { p.LoadFromSlot(n); });
        else if (verb == "delete") p.Guarded([&] { p.DeleteTile(n == 0 ? 3 : n + 3); });
        else return false;
    }
    else if (input.size() == 5 && input.compare(0, 4, "key ") == 0) p.Guarded([&] { p.PressKey(input[4]); });
    else return false;
    return true;
}

} // namespace

int RunHeadless(const std::string& scenario, const std::vector<std::string>& inputs, std::ostream& out,
                std::ostream& err)
{
    // The recent list and the working copy of this reading go to a folder of
    // its own, so a headless run leaves the reader's player as it was.
    TScratchFolder programFolder;
    if (!programFolder.IsValid()) {
        err << "qorix: no temporary folder for the headless run\n";
        return 2;
    }
    SetPictureAllocationLimit();
    TWindowlessPlayer windowless;
    TPlayer& player = windowless.Player;
    TRecordingStage& stage = windowless.Stage;
    player.Start(programFolder.Path());
    // The further saves of this run are kept in its scratch folder too.
    player.Store.Folder = programFolder.Path() + "reading/";
    // Music is decoded by the mixer the window uses, on its silent driver,
    // so a file it cannot play fails here with the window's message; the
    // mixer is loaded only when the story opens a track.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<IMusicPlayer> decoder;
    struct LazyDecoder : IMusicPlayer {
        std::unique_ptr<IMusicPlayer>& Real;
        std::string Name;
        explicit LazyDecoder(std::unique_ptr<IMusicPlayer>& real) : Real(real) {}
        IMusicPlayer& Get()
        {
            if (!Real) Real = CreateMusicPlayer();
            return *Real;
        }
        const std::string& FileName() const override { return Name; }
        void SetFileName(const std::string& name) override { Name = name; }
        void Open() override
        {
            Get().SetFileName(Name);
            Get().Open();
        }
        void Close() override
        {
            if (Real) Real->Close();
        }
        void Play() override {}
        void Stop() override {}
        TMPModes Mode() const override { return TMPModes::mpNotReady; }
    } lazy(decoder);
    windowless.Music.Decoder = &lazy;
    size_t printed = 0;
    auto flush = [&] {
        for (; printed < stage.Transcript.size(); ++printed) out << stage.Transcript[printed] << '\n';
    };
    player.ScenarioPath = scenario;
    stage.Note("open " + ExtractFileName(scenario));
    player.Guarded([&] { player.OpenScenario(); });
    stage.RecordPage();
    flush();
    int status = 0;
    for (const std::string& input : inputs) {
        if (input.empty()) continue;
        stage.Note("> " + input);
        if (!Give(player, input)) {
            err << "qorix: unknown input \"" << input << "\"\n";
            status = 2;
            continue;
        }
        stage.RecordPage();
        flush();
    }
    flush();
    windowless.Music.Decoder = nullptr;
    // A box that reported a failure is a failure of the run.
    if (status == 0 && player.ErrorsShown > 0) status = 1;
    return status;
}
