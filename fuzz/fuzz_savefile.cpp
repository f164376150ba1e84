// Opening a scenario whose save file holds arbitrary bytes, then loading,
// playing from and saving its bookmarks. A file the open replaces must have
// been set aside first, byte for byte, and the reader told so.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "base/LineList.h"

namespace {

bool Blank(const std::string& bytes)
{
    return bytes.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    TestPlayer& t = FuzzPlayer();
    TPlayer& f = *t.Player;
    const std::string scenario = "title\r\n**a\r\nline\r\n.w\r\n.?\r\n.. a\r\n.. a\r\n.. nothing\r\n.e\r\n";
    const std::string input(reinterpret_cast<const char*>(data), size);
    f.ScenarioPath = t.WriteFile("story.snr", scenario);
    const std::string save = t.WriteFile("story.ssv", input);
    f.Guarded([&] { f.OpenScenario(); });

    std::string now;
    f.Guarded([&] { now = ReadFileBytes(save); });
    bool setAside = false;
    for (const auto& e : fs::directory_iterator(t.Folder)) {
        if (e.path().filename().string().rfind("story.ssv.damaged-", 0) != 0) continue;
        f.Guarded([&] { setAside = setAside || ReadFileBytes(e.path().string()) == input; });
        fs::remove(e.path());
    }
    bool told = false;
    for (const std::string& m : t.Dialogs.Messages) told = told || m.find(".damaged-") != std::string::npos;
    if (now != input && !Blank(input) && !(setAside && told)) __builtin_trap();

    for (int slot = 1; slot <= 3; ++slot) {
        f.Guarded([&] { f.LoadBookmark(slot); });
        if (f.TextLineIndex < 0 || f.TextLineIndex > f.TextLineCount) __builtin_trap();
        if (f.Screen.FadeLevel < 1 || f.Screen.FadeLevel > 5) __builtin_trap();
        f.Guarded([&] { f.UnlockInput(); f.Advance(); });
        f.Guarded([&] { f.UnlockInput(); f.PressKey('1'); });
        f.Guarded([&] { f.SaveBookmark(slot); });
    }
    return 0;
}
