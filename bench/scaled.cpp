// One frame of the stage drawn scaled to 1920x1080 and 3840x2160 against the
// same frame presented 1:1 at 640x480: a new picture (as every step of a fade
// brings), ten lines of text with their shadows, the speaker's name.
//
//   cmake -B build -DQORIX_BENCH=ON && cmake --build build --target bench_scaled
//   QT_QPA_PLATFORM=offscreen build/bench/bench_scaled [PAIRS]
//
// The two are timed as alternating pairs in one run (the first of a pair
// swaps every time), so that the shared machine's load falls on both alike;
// it prints the median and the minimum of each side, in milliseconds. A fade
// step lasts 220 ms: the scaled frame has to stay well inside it.
//
// Measured on the 2-core build machine under load (load average 4 to 7),
// 21 pairs, milliseconds, median / minimum:
//   1920x1080: 1:1 0.67-0.80 / 0.55;  scaled 5.0-9.7 / 2.4-4.7
//   3840x2160: 1:1 0.72-0.80 / 0.57;  scaled 88-131 / 61-72
// Most of the 4K frame is the smooth rescale of the new picture to 2880x2160
// and the fill of the output; a picture already scaled is reused.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/Sjis.h"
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
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 25;
    const std::array<QImage, 2> pictures = {Picture(1), Picture(2)};
    Stage stage;
    int frame = 0;
    auto nextPicture = [&] { stage.picture->Picture = pictures[frame++ & 1]; };

    QImage oneToOne(640, 480, QImage::Format_RGB32);
    auto present = [&] {
        nextPicture();
        stage.panel->render(&oneToOne);
    };
    std::printf("%-10s %12s %12s %12s %12s\n", "output", "1:1 median", "1:1 min", "scaled med.", "scaled min");
    for (QSize out : {QSize(1920, 1080), QSize(3840, 2160)}) {
        stage.view->resize(out);
        QImage target(out, QImage::Format_RGB32);
        auto scaled = [&] {
            nextPicture();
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
        std::printf("%4dx%-5d %12.2f %12.2f %12.2f %12.2f\n", out.width(), out.height(), Median(a),
                    *std::min_element(a.begin(), a.end()), Median(b), *std::min_element(b.begin(), b.end()));
    }
    return 0;
}
