// Decodes the pictures a hostile scenario could show, each in a child
// process, and prints how long the decoder took and the child's peak memory.
// Not part of the test suite: the figures depend on the machine. Built and
// run by tests/stress/run-stress.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Errors.h"
#include "widgets/JpegImage.h"
#include "widgets/JpegMaker.h"

namespace {

// Large and smooth, so that the file stays small as in a real bomb.
QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, 128);
    }
    return img;
}

struct Case {
    const char* what;
    int width, height;
    int scans;  // 0 baseline, 10 the usual progression, else a script of that many
    JpegKind kind = JpegKind::Colour;
};

void Run(const Case& c)
{
    std::string bytes;
    {
        const QImage picture = Gradient(c.width, c.height);
        bytes = c.scans == 0    ? MakeJpeg(picture, c.kind, 75)
                : c.scans == 10 ? MakeJpeg(picture, c.kind, 75, true)
                                : MakeJpeg(picture, c.kind, 75, true, ProgressiveScans(3, c.scans));
    }  // gone before the child starts, so that its peak is the decoder's own
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        TJPEGImage jpeg;  // the window's settings
        const auto start = std::chrono::steady_clock::now();
        std::string outcome = "decoded";
        try {
            jpeg.SetData(bytes);
        } catch (const Exception& e) {
            outcome = "refused: " + e.Message();
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-34s %8zu bytes %9.0f ms  %s\n", c.what, bytes.size(), ms, outcome.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("%-34s peak memory of the child %ld MB\n", "", usage.ru_maxrss / 1024);
}

} // namespace

int main()
{
    const Case cases[] = {
        {"640x480 baseline", 640, 480, 0},
        {"8192x8192 baseline", 8192, 8192, 0},
        {"8192x8192 progressive, 10 scans", 8192, 8192, 10},
        {"8192x8192 progressive, 694 scans", 8192, 8192, 694},
        {"8192x8192 4:4:4, 10 scans", 8192, 8192, 10, JpegKind::Colour444},
        {"6000x6000 progressive, 10 scans", 6000, 6000, 10},
        {"6000x6000 progressive, 64 scans", 6000, 6000, 64},
        {"6000x6000 progressive, 694 scans", 6000, 6000, 694},
        {"6300x6300 4:4:4, 10 scans", 6300, 6300, 10, JpegKind::Colour444},
        {"6300x6300 4:4:4, 64 scans", 6300, 6300, 64, JpegKind::Colour444},
        {"6300x6300 4:4:4, 694 scans", 6300, 6300, 694, JpegKind::Colour444},
        {"640x60000 baseline", 640, 60000, 0},
        {"640x60000 4:4:4, 64 scans", 640, 60000, 64, JpegKind::Colour444},
        {"640x480 progressive, 694 scans", 640, 480, 694},
    };
    for (const Case& c : cases) Run(c);
    return 0;
}
