// The player's own figures, each as alternating pairs in one run: the two
// sides of a ratio are measured turn about, so that a change in the
// machine's load falls on both alike, and both get the same statistic (the
// median and the minimum of their samples are printed, and the ratio of
// each). Run time is bounded: every section takes a fixed number of pairs.
//
//   bench_perf [--section NAME]... [--baseline PATH-TO-AN-OLDER-qorix] [--pairs N]
//
// Sections:
//   compose   CPU time of one demo page turn (room.jpg, four persons, a sub
//             picture): every picture decoded and masked at every use (the
//             cache holding nothing) against the decoded-picture cache.
//   fade      wall time of a fade (2700 ms as the scenario times it) and of the demo's two pans
//             (5300 and 6900 ms) on the window, with two busy processes
//             beside it: each step sleeping its whole length after its
//             work (as before) against steps kept to their deadlines. On X
//             when DISPLAY is set, else on the offscreen platform.
//   startup   wall time from starting a process to the first change of the
//             screen's centre (an X server is needed): a bare Qt 6 window
//             against "qorix demo.snr" (and the baseline player, if given),
//             with the machine's own audio setting.
//   text      peak resident memory (ru_maxrss) and wall time of
//             "qorix --headless" on a generated 64 MB plain text, which
//             opens it and shows its first page; against the baseline
//             player when one is given.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "shell/MainForm.h"

// Last: Xlib's macros (None, TrueColor, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_self, g_source, g_baseline;
int g_pairs = 0;  // 0: each section's own number

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void Row(const char* name, const std::vector<double>& v, const char* unit)
{
    std::printf("  %-34s median %9.2f %s   min %9.2f %s   (n=%zu)\n", name, Median(v), unit, Min(v), unit, v.size());
}
void Ratio(const char* name, const std::vector<double>& a, const std::vector<double>& b)
{
    std::printf("  %-34s median %6.3f x   min %6.3f x\n", name, Median(a) / Median(b), Min(a) / Min(b));
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string Demo(const std::string& name) { return g_source + "/examples/demo/" + name; }

std::unique_ptr<TMainForm> g_form;
TPlayer& Window()
{
    if (!g_form) {
        static const std::string folder = fs::temp_directory_path() / ("qorix-perf-" + std::to_string(::getpid()) + "/");
        fs::create_directories(folder);
        Services s;  // the real sleeper, dialogs and (lazily loaded) audio
        s.ProgramFolder = folder;
        g_form = std::make_unique<TMainForm>(s);
        g_form->show();
        QCoreApplication::processEvents();
        g_form->Player.ResetPlayer();
        g_form->Player.ScenarioFolder = Demo("");
    }
    return g_form->Player;
}

void DemoPage(TPlayer& f)
{
    f.Screen.TransitionMode = "normal";
    f.Screen.BackPicName = Demo("room.jpg");
    const char* persons[] = {"akari.bmp", "sora.bmp", "kai.bmp", "neko.bmp"};
    const char* places[] = {"l", "c", "r", "r"};
    for (size_t s = 1; s <= 4; ++s) {
        f.Screen.PersonPicName[s] = Demo(persons[s - 1]);
        f.Screen.PersonPos[s] = places[s - 1];
    }
    f.Screen.SubPicName = Demo("letter.bmp");
    f.Screen.FadeLevel = 1;
    f.Screen.FadeColor = "black";
}

void Compose()
{
    std::printf("\n[compose] CPU per demo page turn (room.jpg, 4 persons, letter.bmp)\n");
    TPlayer& f = Window();
    DemoPage(f);
    f.Screen.Compose();  // warm
    std::vector<double> off, on;
    const int pairs = g_pairs ? g_pairs : 40;
    for (int i = 0; i < pairs; ++i) {
        f.Screen.Pictures.SetCapacity(0);  // holds nothing: decode and mask at every use
        double t = ThreadCpuMs();
        f.Screen.Compose();
        off.push_back(ThreadCpuMs() - t);
        f.Screen.Pictures.SetCapacity(TPictureCache::kDefaultCapacity);
        f.Screen.Compose();  // fills the cache; the next is the measured one
        t = ThreadCpuMs();
        f.Screen.Compose();
        on.push_back(ThreadCpuMs() - t);
    }
    Row("no cache (decode at every use)", off, "ms");
    Row("decoded-picture cache", on, "ms");
    Ratio("cache / no cache", on, off);
}

// Two processes that spin for as long as they live.
struct BusyLoops {
    std::vector<pid_t> pids;
    BusyLoops()
    {
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;) x = x + 1;
            }
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t p : pids) ::kill(p, SIGKILL);
        for (pid_t p : pids) ::waitpid(p, nullptr, 0);
    }
};

void Transitions()
{
    std::printf("\n[fade] wall time of transitions on the window (%s), two busy loops beside\n",
                QGuiApplication::platformName().toStdString().c_str());
    TPlayer& f = Window();
    DemoPage(f);
    f.Screen.Compose();
    BusyLoops busy;
    struct Kind {
        const char* name;
        double intended;  // ms, as the scenario times it
        std::function<void()> run;
    };
    const Kind kinds[] = {
        {"fade", 2700,
         [&f] {
             f.Screen.TransitionMode = "fade";
             f.Screen.BackChanged = true;
             f.Screen.Compose();
             f.Screen.TransitionMode = "normal";
         }},
        {"pan 640x720 (.y)", 5300,
         [&f] {
             f.Screen.BackPicName = Demo("slope-tall.jpg");
             f.Screen.PanVertical();
         }},
        {"pan 960x480 (.x)", 6900,
         [&f] {
             f.Screen.BackPicName = Demo("town-wide.jpg");
             f.Screen.PanHorizontal();
         }},
    };
    for (const Kind& k : kinds) {
        std::vector<double> fixed, paced;
        const int pairs = g_pairs ? g_pairs : (k.intended < 3000 ? 5 : 2);
        for (int i = 0; i < pairs; ++i) {
            for (const bool pacedSteps : {false, true}) {
                f.Screen.PacedSteps = pacedSteps;
                const auto t = Clock::now();
                k.run();
                (pacedSteps ? paced : fixed).push_back(MsSince(t));
            }
        }
        f.Screen.PacedSteps = true;
        std::printf(" %s, %.0f ms as timed\n", k.name, k.intended);
        Row("fixed sleeps after the work", fixed, "ms");
        Row("steps on deadlines", paced, "ms");
        std::printf("  %-34s fixed %+.2f %%   deadlines %+.2f %% (medians)\n", "off the intended time",
                    100 * (Median(fixed) / k.intended - 1), 100 * (Median(paced) / k.intended - 1));
    }
}

// ---- start-up -------------------------------------------------------------

// A bare Qt 6 window of the player's size, painted once.
int BareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    class W : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(2, 4, 4));
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("bare"));
        }
    } w;
    w.resize(640, 480);
    if (QScreen* s = w.screen()) {
        QRect r = w.frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w.move(r.topLeft());
    }
    w.show();
    return app.exec();
}

// The centre of the screen, 16 x 16, as bytes.
std::string Centre(Display* d)
{
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage* img = XGetImage(d, DefaultRootWindow(d), w / 2 - 8, h / 2 - 8, 16, 16, AllPlanes, ZPixmap);
    if (!img) return {};
    std::string bytes(img->data, static_cast<size_t>(img->bytes_per_line) * 16);
    XDestroyImage(img);
    return bytes;
}

// Runs args[0] with its arguments in a child process, after the child has
// run prepare (which returns false when it could not); returns the child.
pid_t Spawn(const std::vector<std::string>& args, const std::function<bool()>& prepare)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (prepare()) ::execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Starts argv with its own empty home, and returns the milliseconds until the
// centre of the screen changes (-1 after 20 s).
double FirstFrame(Display* d, const std::vector<std::string>& args, const std::string& home)
{
    const std::string before = Centre(d);
    const auto t = Clock::now();
    const pid_t pid = Spawn(args, [&] {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        return std::freopen("/dev/null", "w", stderr) != nullptr;
    });
    double ms = -1;
    while (MsSince(t) < 20000) {
        if (Centre(d) != before) {
            ms = MsSince(t);
            break;
        }
        ::usleep(500);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Until the window is gone, the screen shows it.
    for (int i = 0; i < 400 && Centre(d) != before; ++i) ::usleep(5000);
    return ms;
}

void Startup()
{
    std::printf("\n[startup] start to the first change of the screen's centre (X), SDL_AUDIODRIVER %s\n",
                std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "unset (the machine's default)");
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::printf("  no X display: skipped\n");
        return;
    }
    const std::string player = (fs::path(g_self).parent_path().parent_path() / "qorix").string();
    const std::string home = fs::temp_directory_path() / ("qorix-perf-home-" + std::to_string(::getpid()));
    struct Side {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> ms;
    };
    std::vector<Side> sides = {{"bare Qt 6 window", {g_self, "--bare-window"}, {}},
                               {"qorix demo.snr", {player, Demo("demo.snr")}, {}}};
    if (!g_baseline.empty()) sides.push_back({"baseline qorix demo.snr", {g_baseline, Demo("demo.snr")}, {}});
    const int pairs = g_pairs ? g_pairs : 15;
    for (int i = 0; i < pairs; ++i)
        for (Side& s : sides) {
            fs::remove_all(home);
            fs::create_directories(home);
            const double ms = FirstFrame(d, s.args, home);
            if (ms >= 0) s.ms.push_back(ms);
        }
    fs::remove_all(home);
    for (const Side& s : sides) Row(s.name, s.ms, "ms");
    Ratio("qorix / bare window", sides[1].ms, sides[0].ms);
    if (sides.size() > 2) Ratio("baseline qorix / bare window", sides[2].ms, sides[0].ms);
    XCloseDisplay(d);
}

// ---- big text -------------------------------------------------------------

std::string Novel(const std::string& path, size_t bytes)
{
    if (fs::exists(path) && fs::file_size(path) == bytes) return path;
    std::mt19937 rnd(5);
    std::string s;
    s.reserve(bytes + 512);
    while (s.size() < bytes) {
        s += "\x81\x40";
        const int n = 10 + static_cast<int>(rnd() % 110);
        for (int i = 0; i < n; ++i) {
            const unsigned r = rnd() % 100;
            if (r < 35) {
                s += static_cast<char>(0x88 + rnd() % 8);
                s += static_cast<char>(0x9F + rnd() % 0x5D);
            } else if (r < 90) {
                s += '\x82';
                s += static_cast<char>(0x9F + rnd() % 0x52);
            } else {
                s += "\x81\x42";
            }
        }
        s += "\r\n";
        if (rnd() % 10 == 0) s += "\r\n";
    }
    s.resize(bytes);
    std::ofstream(path, std::ios::binary) << s;
    return path;
}

// Peak resident kB and wall ms of a process run to its end.
std::pair<double, double> RunToEnd(const std::vector<std::string>& args, const std::string& cwd)
{
    const auto t = Clock::now();
    const pid_t pid = Spawn(args, [&] {
        return ::chdir(cwd.c_str()) == 0 && std::freopen("/dev/null", "w", stdout) != nullptr;
    });
    int status = 0;
    rusage u{};
    ::wait4(pid, &status, 0, &u);
    return {static_cast<double>(u.ru_maxrss), MsSince(t)};
}

void Text()
{
    const std::string dir = fs::temp_directory_path() / "qorix-perf-text";
    fs::create_directories(dir);
    const size_t size = 64u << 20;
    const std::string novel = Novel(dir + "/novel64.txt", size);
    const std::string small = dir + "/small.txt";
    std::ofstream(small, std::ios::binary) << "\x81\x40short\r\n";
    const std::string player = (fs::path(g_self).parent_path().parent_path() / "qorix").string();
    std::printf("\n[text] qorix --headless on a 64 MB plain text: peak resident memory and time to its first page\n");
    struct Side {
        std::string name, exe;
        std::vector<double> peak, above, ms;
    };
    std::vector<Side> sides = {{"qorix", player, {}, {}, {}}};
    if (!g_baseline.empty()) sides.push_back({"baseline qorix", g_baseline, {}, {}, {}});
    const int pairs = g_pairs ? g_pairs : 3;
    for (int i = 0; i < pairs; ++i)
        for (Side& s : sides) {
            const double idle = RunToEnd({s.exe, "--headless", small}, dir).first;
            const auto [peak, ms] = RunToEnd({s.exe, "--headless", novel}, dir);
            s.peak.push_back(peak / 1024);
            s.above.push_back((peak - idle) / 1024 / 64);
            s.ms.push_back(ms);
        }
    for (const Side& s : sides) {
        std::printf(" %s\n", s.name.c_str());
        Row("peak", s.peak, "MiB");
        Row("above a tiny text / file size", s.above, "x  ");
        Row("time to the first page", s.ms, "ms");
    }
    if (sides.size() > 1) {
        Ratio("peak: qorix / baseline", sides[0].peak, sides[1].peak);
        Ratio("time: qorix / baseline", sides[0].ms, sides[1].ms);
    }
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow(argc, argv);
    // Line by line, and nothing left in the buffer for a forked child to write again.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char self[4096] = {};
    const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = len > 0 ? std::string(self, static_cast<size_t>(len)) : argv[0];
    g_source = QORIX_SOURCE_DIR;
    std::set<std::string> sections;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--section" && i + 1 < argc) sections.insert(argv[++i]);
        else if (a == "--baseline" && i + 1 < argc) g_baseline = fs::absolute(argv[++i]).string();
        else if (a == "--pairs" && i + 1 < argc) g_pairs = std::atoi(argv[++i]);
    }
    const auto want = [&](const char* s) { return sections.empty() || sections.count(s); };
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        if (want("compose")) Compose();
        if (want("fade")) Transitions();
        g_form.reset();
    }
    if (want("startup")) Startup();
    if (want("text")) Text();
    return 0;
}
