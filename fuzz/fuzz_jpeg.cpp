// Decoding arbitrary bytes as a JPEG with the main window's settings. The
// corpus holds files at and past the decoder's limits (scans, memory), so
// that mutations explore both sides of them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Errors.h"
#include "widgets/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TJPEGImage loader;  // the construction values are the window's settings
    const QImage before = loader.Picture;
    try {
        loader.SetData(std::string(reinterpret_cast<const char*>(data), size));
        // What is decoded is within the limits.
        if (static_cast<long long>(loader.Picture.width()) * loader.Picture.height() > TJPEGImage::MaxPixels)
            __builtin_trap();
    } catch (const Exception& e) {
        // A failed decode keeps the picture it had, and says why.
        if (!(loader.Picture == before) || e.Message().empty()) __builtin_trap();
    }
    return 0;
}
