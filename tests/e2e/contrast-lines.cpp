// Measures the text of a screenshot of the player against what lies beside
// it (tests/common/Contrast.h defines the figures). The screenshot shows the
// text, so what lies under the glyphs cannot be seen there: the field is the
// ring of the same field that lies beyond the text's shadow or outline, from
// 3 to 5 stage pixels out. On a picture that is even under a line (a light
// page, a band) the ring and the ground under the glyphs are the same.
//
//   contrast-lines SHOT X Y W H LABEL...
//
// X Y W H: where the 640 x 480 stage is drawn in the screenshot. Each LABEL
// is KIND:N:RRGGBB:TEXT, KIND "line" (N 1 to 10) or "answer" (N 1 to 3), the
// label's text colour and its text (UTF-8). Prints one line per label:
//   line 1 FFFFFF worst 6.39 ring 5123 「...」
// and exits with 1 when an argument is wrong.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <cstdio>

#include "base/Sjis.h"
#include "common/Contrast.h"
#include "shell/RealPlatform.h"
#include "widgets/ShadowLabel.h"

namespace {

QFont Gothic(int px)
{
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // On the player's own display (DISPLAY): the glyphs are laid out with the
    // same font settings as the player's, so its ink falls where the shot's does.
    QApplication app(argc, argv);
    SetUpApplication();  // the player's font substitution
    if (argc < 7) {
        std::fprintf(stderr, "usage: contrast-lines SHOT X Y W H KIND:N:RRGGBB:TEXT...\n");
        return 1;
    }
    const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QRect stage(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    const qreal sx = stage.width() / 640.0, sy = stage.height() / 480.0;
    const int inner = qCeil(3 * sx), outer = qCeil(5 * sx);
    const int w = shot.width(), h = shot.height();
    for (int i = 6; i < argc; ++i) {
        const QStringList parts = QString::fromUtf8(argv[i]).split(QLatin1Char(':'));
        if (parts.size() < 4) {
            std::fprintf(stderr, "bad label %s\n", argv[i]);
            return 1;
        }
        const int n = parts[1].toInt();
        const QRgb colour = 0xFF000000u | parts[2].toUInt(nullptr, 16);
        const QString text = parts.mid(3).join(QLatin1Char(':'));
        TShadowLabel l;
        if (parts[0] == QLatin1String("line") && n >= 1 && n <= 10) {
            l.setGeometry(60, 50 + 35 * (n - 1), 581, 31);
            l.setFont(Gothic(24));
        } else if (parts[0] == QLatin1String("answer") && n >= 1 && n <= 3) {
            l.setGeometry(55 + 180 * (n - 1), 411, 165, 28);
            l.setFont(Gothic(24));
            l.SetAlignment(Qt::AlignHCenter);
        } else {
            std::fprintf(stderr, "bad label %s\n", argv[i]);
            return 1;
        }
        l.SetTransparent(true);
        l.SetCaption(Utf8ToSjis(text.toStdString()));
        l.SetFontColor(Qt::white);
        l.Shadow()->SetVisible(false);
        l.Highlight()->SetVisible(false);
        // The text alone, laid out as the scaled stage lays it out.
        QImage ink(w, h, QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        {
            QPainter p(&ink);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.translate(stage.x() + l.x() * sx, stage.y() + l.y() * sy);
            p.scale(sx, sy);
            l.PaintTo(p);
        }
        const auto mask = contrast::InkMask(ink);
        const auto near = contrast::Grow(mask, w, h, inner);
        auto ring = contrast::Grow(mask, w, h, outer);
        // Only within the label's own box: the next line's ink is not ground.
        const QRect box(qFloor(stage.x() + l.x() * sx), qFloor(stage.y() + l.y() * sy), qCeil(l.width() * sx),
                        qCeil(l.height() * sy));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = size_t(y) * size_t(w) + size_t(x);
                ring[k] = ring[k] && !near[k] && box.contains(x, y) && stage.contains(x, y);
            }
        const auto f = contrast::Measure(shot, ring, w, h, colour);
        // CONTRAST_MARKS=FILE: the shot with the ring in red and the ink in
        // green, to see where the measure looked (the last label's).
        if (!qEnvironmentVariableIsEmpty("CONTRAST_MARKS")) {
            QImage marks = shot;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t k = size_t(y) * size_t(w) + size_t(x);
                    if (ring[k]) marks.setPixel(x, y, qRgb(255, 0, 0));
                    else if (mask[k]) marks.setPixel(x, y, qRgb(0, 200, 0));
                }
            marks.save(qEnvironmentVariable("CONTRAST_MARKS"));
        }
        std::printf("%s %d %06X worst %.2f ring %d %s\n", qPrintable(parts[0]), n, colour & 0xFFFFFF, f.Worst,
                    f.FieldPixels, text.toUtf8().constData());
    }
    return 0;
}
