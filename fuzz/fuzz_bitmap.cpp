// Loading an arbitrary file as a bitmap picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestPlayer& t = FuzzPlayer();
    TPlayer& f = *t.Player;
    const std::string path = t.WriteFile("picture.bmp", std::string(reinterpret_cast<const char*>(data), size));
    f.Guarded([&] { f.Screen.LoadPicture(f.Screen.BackPic, path); });
    // Compose with it as a background and as a person.
    f.Screen.BackPicName = path;
    f.Screen.PersonPicName[1] = path;
    f.Screen.PersonPos[1] = "r";
    f.Guarded([&] { f.Screen.Compose(); });
    f.Screen.PersonPicName[1] = "nothing";
    return 0;
}
