// The main of the test programs that need no application object: the player
// on its recording stage runs without a window system, fonts or an event loop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "widgets/JpegImage.h"

int main(int argc, char** argv)
{
    // Nothing here may need a display; make sure nothing quietly finds one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    SetPictureAllocationLimit();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
