// One frame of the stage drawn scaled to 1920x1080 and 3840x2160 against the
// same frame presented 1:1 at 640x480: a new picture (as every step of a fade
// brings), ten lines of text with their shadows, the speaker's name.
//
//   cmake -B build -DQORIX_BENCH=ON && cmake --build build --target bench_scaled
//   QT_QPA_PLATFORM=offscreen build/bench/bench_scaled [PAIRS]
//
// Four kinds of frame: a fade step (a new picture under the same text), the
// same with the text hidden (as a fade draws its steps: the text lines are
// hidden for its length), a new page (new text as well, whose glyphs earlier
// pages had shown) and a new page of glyphs never shown before. Each is timed as alternating pairs in one
// run (the first of a pair swaps every time), so that the shared machine's
// load falls on both alike; it prints the median and the minimum of each
// side, in milliseconds. A fade step lasts 220 ms: the scaled frame has to
// stay well inside it; a new page should fit one frame of 60 Hz (16.7 ms).
//
// Measured on the 2-core build machine with other builds beside it, 15
// pairs, milliseconds, median / minimum, scaled side:
//   load 4.6: 1920x1080 fade step 3.01 / 2.30;  new page 9.67 / 3.49;  new glyphs 25.3 / 20.2
//             3840x2160 fade step 10.96 / 10.09; new page 14.59 / 10.49; new glyphs 54.4 / 51.4
//   load 8:   3840x2160 fade step 15.1 / 11.0;  new page 16.87 / 11.80; new glyphs 113 / 70
// (the 1:1 frame 0.6 to 1.8). Before the glyph cache, under load 5 to 6, a 4K
// new page took 49.6 / 45.8: Qt draws glyphs over 64 pixels as outlines,
// filled anew at every paint, and each label got a fresh picture of a few
// megabytes. Now each outline is filled once per colour and scale
// (widgets/GlyphCache.h) and a label is repainted in its own picture. Before
// the picture was sampled straight to the output and the labels kept once
// painted, a 4K fade step took 88-131 / 61-72. With the view's own scaler
// (widgets/SmoothScale.h), on a faster machine, quiet: 3840x2160 fade step
// 7.55 / 6.89 (Qt's smooth transform there: 11.50 / 10.75), text hidden
// 5.22 / 4.68 (9.22 / 8.51), new page 10.06 / 7.80 (14.93 / 10.78).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/Sjis.h"
#include "shell/RealPlatform.h"
#include "shell/StageView.h"
#include "widgets/Image.h"
#include "widgets/ShadowLabel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shading and detail, so that scaling has work to do.
QImage Picture(int seed)
{
    QImage img(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 640; ++x)
            row[x] = qRgb((x + seed * 7) & 255, (y * 2 + seed) & 255, ((x ^ y) + seed * 3) & 255);
    }
    return img;
}

struct Stage {
    QWidget window;
    QWidget* panel = new QWidget(&window);
    TImage* picture = new TImage(panel);
    TStageView* view = nullptr;

    Stage()
    {
        panel->setGeometry(0, 0, 640, 480);
        picture->setGeometry(0, 0, 640, 480);
        QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        font.setPixelSize(24);
        font.setBold(true);
        for (int n = 0; n < 10; ++n) {
            auto* l = new TShadowLabel(panel);
            l->setGeometry(60, 50 + 35 * n, 581, 31);
            l->setFont(font);
            l->SetFontColor(Qt::white);
            l->SetTransparent(true);
            l->Highlight()->SetVisible(false);
            l->Shadow()->SetColor(Qt::black);
            l->Shadow()->SetOffsetLeft(2);
            l->Shadow()->SetOffsetTop(2);
            l->SetCaption(Utf8ToSjis("　夕方の教室。窓の外が、茜色に染まっていく。"));
        }
        view = new TStageView(&window, panel, picture);
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpApplication();  // as the player sets up Qt, with its glyph cache size
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 25;
    const std::array<QImage, 2> pictures = {Picture(1), Picture(2)};
    Stage stage;
    int frame = 0;
    auto nextPicture = [&] { stage.picture->Picture = pictures[frame++ & 1]; };

    // Three kinds of frame: a step of a fade (a new picture under the same
    // text), a new page (a new picture and ten new lines, whose glyphs the
    // pages before had shown) and a new page of glyphs never shown before
    // (ten lines of twenty kanji each, taken in turn from the Shift-JIS table).
    const std::array<std::string, 2> lines = {Utf8ToSjis("　夕方の教室。窓の外が、茜色に染まっていく。"),
                                              Utf8ToSjis("「ねえ、今日はどこか寄って帰らない？」")};
    enum class Kind { FadeStep, FadeStepTextHidden, NewPage, NewGlyphs } kind = Kind::FadeStep;
    int kanji = 0;  // the next kanji of the table
    auto unseenLine = [&kanji] {
        std::string line;
        for (int i = 0; i < 20; ++i, ++kanji) {
            // Lead bytes 0x88 to 0x9F and 0xE0 to 0xEA, 188 trail bytes each;
            // the first kanji is 0x889F.
            const int n = kanji + 94;
            const int lead = n / 188, trail = n % 188;
            line += static_cast<char>(lead < 24 ? 0x88 + lead : 0xE0 + (lead - 24) % 11);
            line += static_cast<char>(trail < 63 ? 0x40 + trail : 0x80 + (trail - 63));
        }
        return line;
    };
    // The kanji are taken for the scaled frames only (the table has about
    // 6,500); the 1:1 frame of a pair gets the two texts.
    auto nextFrame = [&](bool scaledSide) {
        nextPicture();
        if (kind == Kind::FadeStep || kind == Kind::FadeStepTextHidden) return;
        int n = 0;
        for (QObject* o : stage.panel->children())
            if (auto* l = dynamic_cast<TShadowLabel*>(o))
                l->SetCaption(kind == Kind::NewGlyphs && scaledSide ? unseenLine() : lines[(frame + n++) & 1]);
    };
    QImage oneToOne(640, 480, QImage::Format_RGB32);
    auto present = [&] {
        nextFrame(false);
        stage.panel->render(&oneToOne);
    };
    std::printf("%-10s %-13s %12s %12s %12s %12s\n", "output", "frame", "1:1 median", "1:1 min", "scaled med.",
                "scaled min");
    for (QSize out : {QSize(1920, 1080), QSize(3840, 2160)}) {
        kanji = 0;
        for (Kind k : {Kind::FadeStep, Kind::FadeStepTextHidden, Kind::NewPage, Kind::NewGlyphs}) {
            kind = k;
            // A fade hides the text lines for its length: its steps are
            // drawn without them.
            for (QObject* o : stage.panel->children())
                if (auto* l = dynamic_cast<TShadowLabel*>(o)) l->setVisible(k != Kind::FadeStepTextHidden);
            stage.view->resize(out);
            QImage target(out, QImage::Format_RGB32);
            auto scaled = [&] {
                nextFrame(true);
                QPainter p(&target);
                stage.view->PaintTo(p);
            };
            std::vector<double> a, b;
            auto time = [](const std::function<void()>& f) {
                const auto t0 = Clock::now();
                f();
                return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            };
            present();  // warm the caches of both
            scaled();
            for (int i = 0; i < pairs; ++i) {
                if (i & 1) {
                    b.push_back(time(scaled));
                    a.push_back(time(present));
                } else {
                    a.push_back(time(present));
                    b.push_back(time(scaled));
                }
            }
            std::printf("%4dx%-5d %-13s %12.2f %12.2f %12.2f %12.2f\n", out.width(), out.height(),
                        k == Kind::FadeStep             ? "fade step"
                        : k == Kind::FadeStepTextHidden ? "fade, no text"
                        : k == Kind::NewPage            ? "new page"
                                                        : "new glyphs", Median(a), *std::min_element(a.begin(), a.end()), Median(b),
                        *std::min_element(b.begin(), b.end()));
        }
    }
    return 0;
}
