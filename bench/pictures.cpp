// Pictures: JPEG decoding against djpeg on several kinds of picture, a full
// composition, one fade step and one pan step.
//
//   cmake -B build -DQORIX_BENCH=ON && cmake --build build --target bench_pictures
//   build/bench/bench_pictures
//
// The decoding benchmarks print ratio_med and ratio_min: our processor time
// divided by that of djpeg -colors 256 -dither fs on the same file (the goal
// is at most 1.1), from alternating pairs, median against median and minimum
// against minimum. Processor time, not wall time, because the machine is
// shared and wall times follow its load. djpeg runs as a process; the time
// it needs to start, taken on an 8 x 8 file, is subtracted from its samples
// so that only decoding is compared.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <functional>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

#include <jpeglib.h>

#include "shell/MainForm.h"
#include "widgets/JpegImage.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::string PathOf(const std::string& name) { return Folder().filePath(QString::fromStdString(name)).toStdString(); }

// Something like a photograph: smooth shading, edges and grain.
QImage Photo(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0.0, 6.0);
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v);
            const bool edge = (static_cast<int>(u * 9) + static_cast<int>(v * 7)) % 3 == 0;
            const double base[3] = {90 + 120 * shade * u, 60 + 150 * v * (edge ? 0.4 : 1.0), 40 + 160 * (1 - shade)};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::clamp(base[c] + grain(rng), 0.0, 255.0));
        }
    }
    return img;
}

std::string WriteJpeg(const std::string& name, const QImage& picture, int quality = 85, bool progressive = false)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    const std::string path = PathOf(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(img.width());
    c.image_height = static_cast<JDIMENSION>(img.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uchar*>(img.constScanLine(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The processor time (user and system) of one run of djpeg on the file, in
// milliseconds; negative when djpeg does not run.
double DjpegMs(const std::string& path)
{
    const char* argv[] = {"djpeg", "-colors", "256", "-dither", "fs", "-outfile", "/dev/null", path.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return 1000 * (Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// A smooth two-way gradient, the kind of sky or wall backgrounds have.
QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(40 + 180 * x / w, 60 + 150 * y / h, 200 - 120 * x / w));
    return img;
}

// Line art: flat colours, black outlines, sharp edges.
QImage LineArt(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(qRgb(250, 246, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    std::mt19937 rng(3);
    for (int i = 0; i < 60; ++i) {
        p.setPen(QPen(Qt::black, 1 + rng() % 4));
        p.setBrush(QColor::fromHsv(static_cast<int>(rng() % 360), 120, 230));
        p.drawEllipse(static_cast<int>(rng() % w), static_cast<int>(rng() % h), 20 + static_cast<int>(rng() % 200),
                      20 + static_cast<int>(rng() % 200));
    }
    return img;
}

// Our decoding against djpeg -colors 256 -dither fs (the loader's settings)
// on one file, as alternating pairs: each round decodes once in this thread
// and runs djpeg once, and the same statistic is taken of both. djpeg runs
// as a process: the processor time of its start, taken the same way on an
// 8 x 8 file (median), is subtracted from each of its samples.
void BM_DecodeJpeg(benchmark::State& state, const std::string& name, std::function<QImage()> picture,
                   bool progressive)
{
    const std::string path = progressive ? WriteJpeg(name, picture(), 85, true) : WriteJpeg(name, picture());
    const std::string tiny = WriteJpeg("tiny.jpg", Photo(8, 8, 1));
    TJPEGImage jpeg;  // the main window's settings are the construction values
    constexpr int kRounds = 25;
    std::vector<double> ours, theirs, start;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            const double t = ThreadCpuSeconds();
            jpeg.SetFileName(path);
            benchmark::DoNotOptimize(jpeg.Picture.constBits());
            ours.push_back(1000 * (ThreadCpuSeconds() - t));
            theirs.push_back(DjpegMs(path));
            start.push_back(DjpegMs(tiny));
        }
    }
    if (Least(theirs) < 0 || Least(start) < 0) {
        state.SkipWithError("djpeg did not run");
        return;
    }
    const double startup = Median(start);
    for (double& t : theirs) t -= startup;
    state.counters["ours_med_ms"] = Median(ours);
    state.counters["ours_min_ms"] = Least(ours);
    state.counters["djpeg_med_ms"] = Median(theirs);
    state.counters["djpeg_min_ms"] = Least(theirs);
    state.counters["ratio_med"] = Median(ours) / Median(theirs);
    state.counters["ratio_min"] = Least(ours) / Least(theirs);
}
BENCHMARK_CAPTURE(BM_DecodeJpeg, photo_640x480, "p640.jpg", [] { return Photo(640, 480, 7); }, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, photo_1280x960, "p1280.jpg", [] { return Photo(1280, 960, 7); }, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, photo_640x480_progressive, "pp640.jpg", [] { return Photo(640, 480, 7); }, true)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, gradient_640x480, "g640.jpg", [] { return Gradient(640, 480); }, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, gradient_640x480_progressive, "gp640.jpg", [] { return Gradient(640, 480); }, true)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, lineart_640x480, "l640.jpg", [] { return LineArt(640, 480); }, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeJpeg, lineart_640x480_progressive, "lp640.jpg", [] { return LineArt(640, 480); }, true)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// A sleep service that sleeps not at all and measures the time between two
// waits of the same length: the work of one transition step.
class StepTimer : public ISleeper {
public:
    int StepWait = 0;
    std::vector<double> Steps;
    // A transition step: its length as asked, whatever is left of it.
    void SleepStep(int step, int) override { Sleep(step); }
    void Sleep(int ms) override
    {
        const auto now = Clock::now();
        if (ms == StepWait && lastWait_ == StepWait) Steps.push_back(std::chrono::duration<double>(now - last_).count());
        lastWait_ = ms;
        last_ = now;
    }
    void Reset()
    {
        Steps.clear();
        lastWait_ = 0;
    }

private:
    int lastWait_ = 0;
    Clock::time_point last_;
};

StepTimer& Sleeper()
{
    static StepTimer timer;
    return timer;
}

std::unique_ptr<TMainForm> form;  // ends before the application does

// The player of a shown window, so that its repaints really draw.
TPlayer& Window()
{
    if (!form) {
        Services s;
        s.Sleeper = &Sleeper();
        s.ProgramFolder = Folder().path().toStdString() + "/";
        form = std::make_unique<TMainForm>(s);
        form->show();  // so that the repaints draw
        form->Player.ResetPlayer();
        form->Player.ScenarioFolder = s.ProgramFolder;
    }
    return form->Player;
}

void SetScene(TPlayer& f)
{
    f.Screen.BackPicName = WriteJpeg("back.jpg", Photo(640, 480, 2));
    const char* positions[] = {"l", "c", "r", "c"};
    for (int slot = 1; slot <= 4; ++slot) {
        QImage person = Photo(300, 420, 10u + static_cast<unsigned>(slot));
        for (int y = 300; y < 420; ++y)
            for (int x = 0; x < 80; ++x) person.setPixel(x, y, qRgb(0, 255, 0));
        f.Screen.PersonPicName[slot] = WriteJpeg("person" + std::to_string(slot) + ".jpg", person);
        f.Screen.PersonPos[slot] = positions[slot - 1];
    }
    f.Screen.SubPicName = WriteJpeg("sub.jpg", Photo(100, 100, 3));
    f.Screen.FadeColor = "black";
    f.Screen.FadeLevel = 2;
    f.Screen.TransitionMode = "normal";
}

void BM_ComposeScreen(benchmark::State& state)
{
    TPlayer& f = Window();
    SetScene(f);
    for (auto _ : state) f.Screen.Compose();
}
BENCHMARK(BM_ComposeScreen)->Unit(benchmark::kMillisecond);

// One fade-in step: copy, tint and show, between two 220 ms waits.
void BM_FadeStep(benchmark::State& state)
{
    TPlayer& f = Window();
    SetScene(f);
    f.Screen.Compose();
    f.Screen.FadeLevel = 1;
    Sleeper().StepWait = 220;
    for (auto _ : state) {
        Sleeper().Reset();
        f.Screen.FadeIn(1);
        double sum = 0;
        for (double s : Sleeper().Steps) sum += s;
        state.SetIterationTime(sum / static_cast<double>(Sleeper().Steps.size()));
    }
}
// A fixed number of fades: each iteration runs a whole fade-in and reports
// only its mean step as its time, so an open-ended count would run for long.
BENCHMARK(BM_FadeStep)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One pan step over a 640 x 960 background: window copy and two repaints,
// between two 100 ms waits.
void BM_PanStep(benchmark::State& state)
{
    TPlayer& f = Window();
    SetScene(f);
    f.Screen.BackPicName = WriteJpeg("tall.jpg", Photo(640, 960, 4));
    f.Screen.SubPicName = "nothing";
    Sleeper().StepWait = 100;
    std::size_t steps = 0;
    for (auto _ : state) {
        Sleeper().Reset();
        f.Screen.PanVertical();
        double sum = 0;
        for (double s : Sleeper().Steps) sum += s;
        steps = Sleeper().Steps.size();
        state.SetIterationTime(sum / static_cast<double>(steps));
    }
    state.counters["steps_timed"] = static_cast<double>(steps);
}
// Each iteration is a whole pan of 96 steps reported as its mean step: a
// fixed count, not Google Benchmark's half second of reported time (which
// took a hundred times as long). On the offscreen platform a repaint draws
// into memory; bench_perf --section fade times whole pans on X.
BENCHMARK(BM_PanStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    return 0;
}
