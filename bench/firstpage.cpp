// What a reader waits for: from launching the player with a story to the
// first frame that shows the story's finished first page (picture and
// text), and then each page turn, against a minimal Qt Widgets program that
// paints the same pictures and text (this program with --page-program, built
// here, so that both sides are built alike). The two sides are run turn
// about, the first of a pair swapping every time, so that the shared
// machine's load falls on both alike; both get the same statistics.
//
//   bench_firstpage [--pairs N] [--turns N] [--baseline OLDER/qorix] [--keep DIR]
//
// It wants an X server of its own, without a window manager (the window is
// then exactly where it asks to be): xvfb-run -s "-screen 0 1024x768x24", or
// DISPLAY=:N of an Xvfb started so. Each run has an empty home, so the window
// opens in the middle of the screen, and the dummy audio driver.
//
// For every run:
//   first page   wall time from the fork to the first frame whose 640 x 480
//                client area has the pixels of the finished first page (read
//                from the server through shared memory every millisecond; the
//                finished page's pixels are taken from a warm-up run of each
//                side), and to the program's own "first page" line in its
//                event log (QORIX_EVENT_LOG), written once that frame has
//                reached the server;
//   CPU          the processor time of all the process's threads until that
//                line, those that have ended included (the process's CPU
//                clock, clock_getcpuclockid), which the machine's load
//                barely moves;
//   resident     VmRSS at that line;
//   page turns   a click at the centre of the window (XTest), and the time
//                until the program says the next page is drawn ("stopped"),
//                with the processor time it took; every page has a new
//                640 x 480 JPEG and four new lines.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Sjis.h"

// Last: Xlib's macros (None, TrueColor, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 11;  // the first page and ten turns at most

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// ---- the story -------------------------------------------------------------

// The lines of page n (UTF-8): none starts with a blank or a bracket, which
// would make the player wait for a click before it.
std::vector<std::string> PageLines(int n)
{
    const char* lines[] = {"夕方の教室。窓の外が、茜色に染まっていく。", "黒板の日付は、もう明日のものだった。",
                           "廊下の向こうから、誰かの足音が近づいてくる。", "ページ"};
    std::vector<std::string> v(lines, lines + 4);
    v[3] += std::to_string(n + 1) + "。鞄を持って、席を立った。";
    return v;
}

std::string PictureName(int n) { return "page" + std::to_string(n + 1) + ".jpg"; }

// A photograph-like picture: smooth shading, edges and some grain.
void WritePicture(const std::string& path, int seed)
{
    QImage img(640, 480, QImage::Format_RGB32);
    std::mt19937 rnd(static_cast<unsigned>(seed));
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 640; ++x) {
            const int grain = static_cast<int>(rnd() % 17) - 8;
            const int band = ((x / 80 + y / 60 + seed) & 1) * 40;
            row[x] = qRgb(std::clamp(60 + x / 4 + band + grain, 0, 255),
                          std::clamp(40 + y / 3 + seed * 13 % 90 + grain, 0, 255),
                          std::clamp(120 + (x + y) / 10 - band + grain, 0, 255));
        }
    }
    img.save(QString::fromStdString(path), "JPEG", 85);
}

void WriteStory(const std::string& dir)
{
    fs::create_directories(dir);
    std::string snr = Utf8ToSjis("放課後の坂道") + "\r\n";
    for (int n = 0; n < kPages; ++n) {
        WritePicture(dir + "/" + PictureName(n), n + 1);
        snr += ".b " + PictureName(n) + "\r\n";
        for (const std::string& l : PageLines(n)) snr += Utf8ToSjis(l) + "\r\n";
        snr += ".r\r\n";
    }
    snr += ".e\r\n";
    std::ofstream(dir + "/story.snr", std::ios::binary) << snr;
}

// ---- the page program --------------------------------------------------------

void Log(const char* line)
{
    QFile log(qEnvironmentVariable("QORIX_EVENT_LOG"));
    if (log.open(QIODevice::Append | QIODevice::Text)) log.write(QByteArray(line) + "\n");
}

// The same visible work as the player's first page, in plain Qt: a JPEG and
// four lines of bold Gothic with a shadow; a click shows the next page.
class PageWindow : public QWidget {
public:
    explicit PageWindow(std::string dir) : dir_(std::move(dir)) { Load(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, picture_);
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPixelSize(24);
        font.setBold(true);
        p.setFont(font);
        for (int i = 0; i < 4; ++i) {
            const QRect r(60, 50 + 35 * i, 581, 31);
            p.setPen(Qt::black);
            p.drawText(r.translated(2, 2), Qt::AlignLeft | Qt::AlignTop, lines_[i]);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, lines_[i]);
        }
        if (!painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] {
                Shown("first page");
                Log("stopped");
            });
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (++page_ >= kPages) page_ = 0;
        Load();
        Shown("stopped");
    }

private:
    void Load()
    {
        picture_.load(QString::fromStdString(dir_ + "/" + PictureName(page_)));
        const std::vector<std::string> lines = PageLines(page_);
        for (int i = 0; i < 4; ++i) lines_[i] = QString::fromStdString(lines[static_cast<size_t>(i)]);
    }
    void Shown(const char* line)
    {
        repaint();
        QGuiApplication::sync();
        Log(line);
    }
    std::string dir_;
    QImage picture_;
    QString lines_[4];
    int page_ = 0;
    bool painted_ = false;
};

int PageProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    PageWindow w(argv[2]);
    w.setWindowTitle(QStringLiteral("page"));
    w.resize(640, 480);
    if (QScreen* s = w.screen()) {
        QRect r = w.frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w.move(r.topLeft());
    }
    w.show();
    return app.exec();
}

// ---- measuring ---------------------------------------------------------------

// The client area in the middle of the screen, read through shared memory.
class Grabber {
public:
    explicit Grabber(Display* d) : d_(d)
    {
        const int s = DefaultScreen(d);
        x_ = (DisplayWidth(d, s) - 640) / 2;
        y_ = (DisplayHeight(d, s) - 480) / 2;
        img_ = XShmCreateImage(d, DefaultVisual(d, s), static_cast<unsigned>(DefaultDepth(d, s)), ZPixmap, nullptr,
                               &info_, 640, 480);
        info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img_->bytes_per_line) * 480, IPC_CREAT | 0600);
        info_.shmaddr = img_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        XShmAttach(d, &info_);
        XSync(d, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
    }
    ~Grabber()
    {
        XShmDetach(d_, &info_);
        XDestroyImage(img_);
        shmdt(info_.shmaddr);
    }
    // A hash of the area's pixels as they are now.
    size_t Hash()
    {
        XShmGetImage(d_, DefaultRootWindow(d_), img_, x_, y_, AllPlanes);
        return std::hash<std::string_view>()(
            std::string_view(img_->data, static_cast<size_t>(img_->bytes_per_line) * 480));
    }
    int X() const { return x_; }
    int Y() const { return y_; }

private:
    Display* d_;
    XImage* img_ = nullptr;
    XShmSegmentInfo info_{};
    int x_ = 0, y_ = 0;
};

// XTest's fake input, loaded as xdotool loads it (there are no headers here).
struct FakeInput {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;
    FakeInput()
    {
        if (void* lib = dlopen("libXtst.so.6", RTLD_NOW)) {
            motion = reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent"));
            button = reinterpret_cast<Button>(dlsym(lib, "XTestFakeButtonEvent"));
        }
    }
    bool Ok() const { return motion && button; }
};

// Processor time of every thread of a process, in milliseconds.
// The processor time of all the process's threads, those that have ended
// included (a thread that decoded a picture ahead and is gone still counts):
// the process's CPU clock, read from here.
double ProcessCpuMs(pid_t pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ResidentMb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// The lines of the event log after the first `seen`.
std::vector<std::string> LogLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

struct Side {
    Side(std::string n, std::vector<std::string> a) : name(std::move(n)), args(std::move(a)) {}
    std::string name;
    std::vector<std::string> args;
    size_t finished = 0;  // the finished first page's pixels (0: not known yet)
    std::vector<double> frame, line, cpu, rss, turnMs, turnCpu, turnsCpu, rssAfter;
    int mismatches = 0, failures = 0;
};

struct Run {
    double frame = -1, line = -1, cpu = 0, rss = 0, rssAfter = 0, turnsCpu = 0;
    size_t hash = 0;
    std::vector<double> turnMs, turnCpu;
};

int g_turns = 10;

Run RunOnce(Display* d, Grabber& grab, FakeInput& input, const Side& side, const std::string& home)
{
    Run run;
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string log = home + "/events.log";
    { std::ofstream(log).flush(); }
    const size_t empty = grab.Hash();
    std::vector<char*> argv;
    for (const std::string& a : side.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("QORIX_EVENT_LOG", log.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("QT_QPA_PLATFORM");
        if (std::freopen("/dev/null", "w", stderr)) ::execv(argv[0], argv.data());
        _exit(127);
    }
    // Waits for a log line (the first line after `from` matching one of the
    // names), polling the file's size every half millisecond; with pixels,
    // also notes the first frame that shows the finished page.
    size_t from = 0;
    auto waitLine = [&](std::initializer_list<const char*> names, Clock::time_point since, bool pixels) -> double {
        off_t size = 0;
        auto nextGrab = Clock::now();
        while (MsSince(since) < 20000) {
            if (pixels && Clock::now() >= nextGrab && run.frame < 0) {
                nextGrab = Clock::now() + std::chrono::milliseconds(1);
                const size_t h = grab.Hash();
                if (h != empty && side.finished && h == side.finished) run.frame = MsSince(since);
            }
            struct stat st {};
            if (::stat(log.c_str(), &st) == 0 && st.st_size != size) {
                size = st.st_size;
                const std::vector<std::string> lines = LogLines(log);
                for (size_t i = from; i < lines.size(); ++i)
                    for (const char* n : names)
                        if (lines[i] == n) {
                            from = i + 1;
                            return MsSince(since);
                        }
            }
            ::usleep(500);
        }
        return -1;
    };
    // An older player says "ready" at its first rest, which on this story
    // (no fade, no pause) is its first page.
    run.line = waitLine({"first page", "ready"}, t0, true);
    if (run.line >= 0) {
        run.cpu = ProcessCpuMs(pid);
        run.rss = ResidentMb(pid);
        run.hash = grab.Hash();
        if (run.frame < 0 && side.finished && run.hash == side.finished) run.frame = run.line;
        // At rest (a player may still have work after its first frame), then
        // the page turns: a click at the centre of the window each.
        waitLine({"stopped"}, Clock::now(), false);
        input.motion(d, -1, grab.X() + 320, grab.Y() + 240, 0);
        XSync(d, False);
        const double before = ProcessCpuMs(pid);
        for (int i = 0; i < g_turns && i + 1 < kPages; ++i) {
            const double cpu = ProcessCpuMs(pid);
            input.button(d, 1, True, 0);
            input.button(d, 1, False, 0);
            XSync(d, False);
            const double ms = waitLine({"stopped"}, Clock::now(), false);
            if (ms < 0) break;
            run.turnMs.push_back(ms);
            if (std::getenv("FP_DEBUG")) std::fprintf(stderr, "%s turn %d %.2f\n", side.name.c_str(), i, ms);
            run.turnCpu.push_back(ProcessCpuMs(pid) - cpu);
        }
        run.turnsCpu = ProcessCpuMs(pid) - before;
        run.rssAfter = ResidentMb(pid);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Until the window is gone, the screen shows it.
    for (int i = 0; i < 400 && grab.Hash() != empty; ++i) ::usleep(5000);
    return run;
}

void Row(const char* what, const std::vector<double>& v, const char* unit)
{
    std::printf("    %-30s median %8.2f %-3s min %8.2f %-3s (n=%zu)\n", what, Median(v), unit, Min(v), unit, v.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--page-program") == 0) return PageProgram(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int pairs = 21;
    std::string baseline, keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc) pairs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--turns" && i + 1 < argc) g_turns = std::clamp(std::atoi(argv[++i]), 0, kPages - 1);
        else if (a == "--baseline" && i + 1 < argc) baseline = fs::absolute(argv[++i]).string();
        else if (a == "--keep" && i + 1 < argc) keep = fs::absolute(argv[++i]).string();
        else {
            std::fprintf(stderr, "usage: bench_firstpage [--pairs N] [--turns N] [--baseline OLDER/qorix] [--keep DIR]\n");
            return 2;
        }
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d || !XShmQueryExtension(d)) {
        std::fprintf(stderr, "bench_firstpage: an X server with shared memory is needed (DISPLAY)\n");
        return 2;
    }
    FakeInput input;
    if (!input.Ok()) {
        std::fprintf(stderr, "bench_firstpage: libXtst.so.6 is needed for the clicks\n");
        return 2;
    }
    char self[4096] = {};
    const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const fs::path me = len > 0 ? fs::path(std::string(self, static_cast<size_t>(len))) : fs::path(argv[0]);
    const std::string player = (me.parent_path().parent_path() / "qorix").string();
    const std::string work = fs::temp_directory_path() / ("qorix-firstpage-" + std::to_string(::getpid()));
    const std::string story = keep.empty() ? work + "/story" : keep;
    {
        int qargc = 1;
        char name[] = "bench_firstpage";
        char* qargv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(qargc, qargv);  // for the JPEG writer
        WriteStory(story);
    }
    std::vector<Side> sides;
    sides.emplace_back("page program (Qt Widgets)", std::vector<std::string>{me.string(), "--page-program", story});
    sides.emplace_back("qorix story.snr", std::vector<std::string>{player, story + "/story.snr"});
    if (!baseline.empty())
        sides.emplace_back("baseline qorix story.snr", std::vector<std::string>{baseline, story + "/story.snr"});
    auto grab = std::make_unique<Grabber>(d);
    const std::string home = work + "/home";
    // Warm-up: the file cache, and each side's finished first page.
    for (Side& s : sides) {
        const Run r = RunOnce(d, *grab, input, s, home);
        if (r.line < 0) {
            std::fprintf(stderr, "bench_firstpage: %s showed no first page\n", s.name.c_str());
            return 1;
        }
        s.finished = r.hash;
    }
    for (int i = 0; i < pairs; ++i) {
        std::vector<size_t> order(sides.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = (k + static_cast<size_t>(i)) % sides.size();
        for (size_t k : order) {
            Side& s = sides[k];
            const Run r = RunOnce(d, *grab, input, s, home);
            if (r.line < 0) {
                ++s.failures;
                continue;
            }
            if (r.hash != s.finished) ++s.mismatches;
            if (r.frame >= 0) s.frame.push_back(r.frame);
            s.line.push_back(r.line);
            s.cpu.push_back(r.cpu);
            s.rss.push_back(r.rss);
            s.rssAfter.push_back(r.rssAfter);
            s.turnsCpu.push_back(r.turnsCpu);
            s.turnMs.insert(s.turnMs.end(), r.turnMs.begin(), r.turnMs.end());
            s.turnCpu.insert(s.turnCpu.end(), r.turnCpu.begin(), r.turnCpu.end());
        }
    }
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("first page and %d page turns, %d alternating runs each, load average %.2f %.2f %.2f\n", g_turns, pairs,
                load[0], load[1], load[2]);
    for (const Side& s : sides) {
        std::printf("  %s\n", s.name.c_str());
        Row("first page frame (pixels)", s.frame, "ms");
        Row("first page line (event log)", s.line, "ms");
        Row("CPU to the first page", s.cpu, "ms");
        Row("resident at the first page", s.rss, "MB");
        Row("page turn, click to frame", s.turnMs, "ms");
        Row("page turn, CPU", s.turnCpu, "ms");
        Row("CPU of all the turns of a run", s.turnsCpu, "ms");
        Row("resident after the turns", s.rssAfter, "MB");
        if (s.mismatches || s.failures)
            std::printf("    %d runs ended on other pixels than the warm-up's, %d showed no first page\n", s.mismatches,
                        s.failures);
    }
    auto ratio = [&](const char* what, const std::vector<double> Side::*v, const Side& a, const Side& b) {
        std::printf("  %-36s median %6.2f x   min %6.2f x\n", what, Median(a.*v) / Median(b.*v),
                    Min(a.*v) / Min(b.*v));
    };
    for (size_t k = 1; k < sides.size(); ++k) {
        std::printf(" %s / page program\n", sides[k].name.c_str());
        ratio("first page frame", &Side::frame, sides[k], sides[0]);
        ratio("first page line", &Side::line, sides[k], sides[0]);
        ratio("CPU to the first page", &Side::cpu, sides[k], sides[0]);
        ratio("resident at the first page", &Side::rss, sides[k], sides[0]);
        ratio("page turn, click to frame", &Side::turnMs, sides[k], sides[0]);
        ratio("page turn, CPU", &Side::turnCpu, sides[k], sides[0]);
    }
    grab.reset();
    XCloseDisplay(d);
    if (keep.empty()) fs::remove_all(work);
    else fs::remove_all(home);
    return 0;
}
