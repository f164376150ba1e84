// The text against its picture: the reader's band and outline, the colours
// on the band, and the demo readable as its author drew it. The measure is
// in common/Contrast.h.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <sstream>

#include "base/Sjis.h"
#include "common/Contrast.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "widgets/TextBackdrop.h"

namespace {

// What lies under the text as the window shows it: the screen picture and,
// over it, the reader's band; nothing of the text.
QImage Under(TMainForm& form)
{
    QImage under(640, 480, QImage::Format_ARGB32);
    under.fill(Qt::black);
    QPainter p(&under);
    p.drawImage(0, 0, form.Player.Screen.Gamen);
    p.translate(form.TextBackdrop->pos());
    form.TextBackdrop->PaintTo(p);
    return under;
}

// The ink of a label's text alone (its own colour, no shadow, highlight or
// outline) on a transparent 640 x 480 picture, where the window puts it.
QImage TextAlone(const TShadowLabel& shown)
{
    TShadowLabel l;
    l.resize(shown.size());
    l.setFont(shown.font());
    l.SetAlignment(shown.Alignment());
    l.SetTransparent(true);
    l.SetCaption(shown.Caption());
    l.SetFontColor(Qt::white);
    l.Shadow()->SetVisible(false);
    l.Highlight()->SetVisible(false);
    QImage ink(640, 480, QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    QPainter p(&ink);
    p.translate(shown.pos());
    l.PaintTo(p);
    return ink;
}

struct Measured {
    std::string label;  // which label, and its text
    contrast::LineFigure figure;
};

// Every shown label with text: its figure against what lies under it.
std::vector<Measured> MeasureShown(TMainForm& form, bool withAnswers)
{
    std::vector<TShadowLabel*> labels(form.ShadowLabels.begin(), form.ShadowLabels.end());
    labels.push_back(form.HitoNamaeLabel);
    if (withAnswers) labels.insert(labels.end(), {form.Abtn, form.Bbtn, form.Cbtn});
    const QImage under = Under(form);
    std::vector<Measured> out;
    for (TShadowLabel* l : labels) {
        if (l->isHidden() || l->DisplayText().trimmed().isEmpty()) continue;
        const auto ink = contrast::InkMask(TextAlone(*l));
        const auto field = contrast::Grow(ink, 640, 480, contrast::kFieldGrow);
        out.push_back({SjisToUtf8(l->Caption()), contrast::Measure(under, field, 640, 480, l->FontColor().rgb())});
    }
    return out;
}

std::string CopyDemo(const std::string& folder)
{
    return CopyDemoFolder(std::string(QORIX_SOURCE_DIR) + "/examples/demo", folder) + "demo.snr";
}

bool PageHas(TMainForm& form, const char* utf8)
{
    for (TShadowLabel* l : form.ShadowLabels)
        if (SjisToUtf8(l->Caption()).find(utf8) != std::string::npos) return true;
    return false;
}

} // namespace

// The measure itself, on pictures whose figures are known.
TEST(Legibility, MeasureGivesTheKnownFigures)
{
    EXPECT_DOUBLE_EQ(contrast::Ratio(qRgb(255, 255, 255), qRgb(0, 0, 0)), 21.0);
    EXPECT_DOUBLE_EQ(contrast::Ratio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(contrast::Ratio(qRgb(90, 90, 90), qRgb(90, 90, 90)), 1.0);
    // The grey where white text has just 4.5:1, either side of it.
    EXPECT_GT(contrast::Ratio(qRgb(255, 255, 255), qRgb(118, 118, 118)), 4.5);
    EXPECT_LT(contrast::Ratio(qRgb(255, 255, 255), qRgb(119, 119, 119)), 4.55);
    EXPECT_LT(contrast::Ratio(qRgb(255, 255, 255), qRgb(120, 120, 120)), 4.5);

    struct Case {
        const char* name;
        std::function<void(QImage&)> draw;
        double low, high;  // the white line's figure lies between
    } cases[] = {
        {"black", [](QImage& i) { i.fill(Qt::black); }, 20.9, 21.1},
        {"white", [](QImage& i) { i.fill(Qt::white); }, 1.0, 1.0},
        // One pixel in two white (a white tint of level 3): blended, not
        // judged by its dark pixels alone.
        {"checkerboard",
         [](QImage& i) {
             for (int y = 0; y < i.height(); ++y)
                 for (int x = 0; x < i.width(); ++x) i.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
         },
         1.5, 2.5},
        // Dark but for one light spot the size of a star under the text:
        // blended with its neighbours it still counts.
        {"one light spot",
         [](QImage& i) {
             i.fill(Qt::black);
             QPainter(&i).fillRect(QRect(100, 60, 2, 2), Qt::white);
         },
         1.5, 4.0},
    };
    TShadowLabel line;
    line.setGeometry(60, 50, 581, 31);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(24);
    f.setBold(true);
    line.setFont(f);
    line.SetCaption(S("　夕方の教室。"));
    const auto ink = contrast::InkMask(TextAlone(line));
    const auto field = contrast::Grow(ink, 640, 480, contrast::kFieldGrow);
    ASSERT_GT(std::count(ink.begin(), ink.end(), true), 200);
    ASSERT_TRUE(field[size_t(61) * 640 + 101]);  // the spot lies in the field
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage under(640, 480, QImage::Format_RGB32);
        c.draw(under);
        const auto figure = contrast::Measure(under, field, 640, 480, qRgb(255, 255, 255));
        EXPECT_GE(figure.Worst, c.low);
        EXPECT_LE(figure.Worst, c.high);
        EXPECT_GT(figure.FieldPixels, std::count(ink.begin(), ink.end(), true));
    }
}

// Every page of the demo, along every answer, in the look every reader gets
// first: each text line at least 4.5:1 against its picture.
TEST(Legibility, EveryLineOfTheDemoStandsOutFromItsPicture)
{
    struct Path {
        int first, last;  // the answers at the two choices
    } paths[] = {{1, 1}, {2, 2}, {3, 1}, {1, 2}};
    int pages = 0, lines = 0;
    double worst = 21;
    std::string worstAt;
    for (const Path& path : paths) {
        TestWindow t;
        const std::string demo = CopyDemo(t.Folder);
        TMainForm& form = t.Create(demo);
        form.show();
        ASSERT_EQ(form.Player.Reading.Backdrop, TBackdrop::None);
        int choices = 0;
        bool again = false;
        for (int step = 0; step < 80 && !again; ++step) {
            again = PageHas(form, "おかえりなさい");  // the second reading's greeting: measured, then done
            ++pages;
            for (const Measured& m : MeasureShown(form, false)) {
                ++lines;
                std::ostringstream where;
                where << "path " << path.first << path.last << ", step " << step << ", \"" << m.label << "\" at ("
                      << m.figure.WorstAt.x() << ", " << m.figure.WorstAt.y() << ")";
                EXPECT_GE(m.figure.Worst, 4.5) << where.str() << ": " << m.figure.Worst;
                if (m.figure.Worst < worst) {
                    worst = m.figure.Worst;
                    worstAt = where.str();
                }
            }
            form.WaitTimerTimer();  // the tick that lifts the lock a transition left
            if (!form.Abtn->isHidden()) {
                const int answer = choices++ == 0 ? path.first : path.last;
                form.Player.Answer(answer);
                form.SyncView();
            } else {
                form.MbtnClick();
            }
        }
        EXPECT_TRUE(again) << "the demo did not come round to its second reading";
        EXPECT_EQ(choices, 2);
    }
    EXPECT_GT(lines, 100);
    std::cout << "demo: " << pages << " pages, " << lines << " lines, the lowest " << worst << ":1 (" << worstAt << ")\n";
}

namespace {

const char* const kLightStory =
    "明るいページ\n"
    ".b white.png\n"
    "白い絵の上の、一行目の文章です。\n"
    "二行目の文章です。\n"
    ".r\n"
    "次のページ。\n"
    ".? 丘の上へ,町のほうへ,まっすぐ帰る\n"
    ".. a\n.. b\n.. c\n**a\n**b\n**c\n.e\n";

// A window on a story over a pure white picture, at its choice (page two).
TMainForm& LightStory(TestWindow& t)
{
    QImage white(640, 480, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(QString::fromStdString(t.Folder + "white.png"));
    TMainForm& form = t.Create(t.WriteFile("light.snr", kLightStory));
    form.show();
    form.MbtnClick();
    EXPECT_FALSE(form.Abtn->isHidden()) << SjisToUtf8(form.ShadowLabels[0]->Caption());
    return form;
}

double WorstOf(const std::vector<Measured>& measured)
{
    double worst = 21;
    for (const Measured& m : measured) worst = std::min(worst, m.figure.Worst);
    return worst;
}

} // namespace

// Over the lightest picture there is, on either band: the page, its answers
// (before the pointer moved, away from it and under it), the previous page
// read again and a page of the history keep 4.5:1. Without a band the same
// screens fall to about 1:1, so the measure does bite.
TEST(Legibility, OnTheBandEveryKindOfTextStandsOut)
{
    TestWindow t;
    TMainForm& form = LightStory(t);
    const QImage picture = form.Player.Screen.Gamen;
    struct Screen {
        const char* name;
        std::function<void()> show, leave;
        bool answers;
    } screens[] = {
        {"the page and its answers", [] {}, [] {}, true},
        {"answers away from the pointer", [&] { form.MbtnMouseMove(); }, [] {}, true},
        {"the answer under the pointer", [&] { form.BbtnMouseMove(); }, [&] { form.MbtnMouseMove(); }, true},
        {"the previous page", [&] { form.MaeDocClick(); }, [&] { form.MbtnClick(); }, false},
        {"the history", [&] {
             form.Player.HistoryBack();
             form.SyncView();
         },
         [&] { form.MbtnClick(); }, false},
    };
    for (const TBackdrop level : {TBackdrop::None, TBackdrop::Light, TBackdrop::Dark}) {
        form.Player.Reading.Backdrop = level;
        form.SyncView();
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + ", band " + std::to_string(int(level)));
            s.show();
            const auto measured = MeasureShown(form, s.answers);
            ASSERT_GE(measured.size(), s.answers ? 4u : 2u);
            if (level == TBackdrop::None) EXPECT_LT(WorstOf(measured), 2.0);
            else EXPECT_GE(WorstOf(measured), 4.5);
            s.leave();
        }
        // The band is the window's: the screen picture is as the story drew it.
        EXPECT_EQ(form.Player.Screen.Gamen, picture);
    }
}

// The band lies behind the page's lines as one, and behind each answer; it
// goes with the text when the reader hides it, and is never there unasked.
TEST(Legibility, TheBandFollowsTheText)
{
    TestWindow t;
    TMainForm& form = LightStory(t);
    EXPECT_TRUE(form.TextBackdrop->Bands().empty());
    form.Player.Reading.Backdrop = TBackdrop::Light;
    form.SyncView();
    std::vector<QRect> bands = form.TextBackdrop->Bands();
    ASSERT_EQ(bands.size(), 4u);  // the page's one line, three answers
    EXPECT_TRUE(bands[0].contains(QRect(form.ShadowLabels[0]->x(), form.ShadowLabels[0]->y(), 100, 24)));
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(bands[i].intersects(form.Abtn->geometry() | form.Cbtn->geometry()));
    Type(form, 'h');
    EXPECT_TRUE(form.TextBackdrop->Bands().empty());
    form.MbtnClick();
    EXPECT_EQ(form.TextBackdrop->Bands(), bands);
    // The previous page: two lines under one band.
    form.MaeDocClick();
    bands = form.TextBackdrop->Bands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_TRUE(bands[0].contains(QRect(60, 50, 100, 59)));
}

// 文字の背景 under 設定: the three bands as one choice and the outline beside
// them; the choice shows on the components at once and comes back with the
// other preferences in the next window.
TEST(Legibility, TheReaderChoosesTheLookAndItIsKept)
{
    const std::string config = MakeTestFolder();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config));
    auto items = [](TMainForm& form) {
        QMenu* settings = form.Settings->menu();
        QMenu* look = nullptr;
        for (QAction* a : settings->actions())
            if (a->text() == QStringLiteral("文字の背景")) look = a->menu();
        std::vector<QString> texts;
        if (look)
            for (QAction* a : look->actions())
                if (!a->isSeparator()) texts.push_back(a->text());
        return texts;
    };
    {
        TestWindow t;
        TMainForm& form = t.Create();
        form.LoadPreferences();
        EXPECT_EQ(items(form), (std::vector<QString>{"なし", "薄く", "濃く", "縁取り"}));
        EXPECT_TRUE(form.BackdropItems[0]->isChecked());
        EXPECT_FALSE(form.OutlineItem->isChecked());
        form.BackdropItems[2]->trigger();
        form.OutlineItem->trigger();
        EXPECT_EQ(form.TextBackdrop->Level(), TBackdrop::Dark);
        for (TShadowLabel* l : form.ShadowLabels) EXPECT_TRUE(l->Outline());
        EXPECT_TRUE(form.Abtn->Outline() && form.HitoNamaeLabel->Outline());
    }
    {
        TestWindow t;
        TMainForm& form = t.Create();
        form.LoadPreferences();
        EXPECT_EQ(form.Player.Reading.Backdrop, TBackdrop::Dark);
        EXPECT_TRUE(form.BackdropItems[2]->isChecked() && form.OutlineItem->isChecked());
        EXPECT_EQ(form.TextBackdrop->Level(), TBackdrop::Dark);
        EXPECT_TRUE(form.ShadowLabels[4]->Outline());
        form.BackdropItems[0]->trigger();
        form.OutlineItem->trigger();
        EXPECT_FALSE(form.ShadowLabels[4]->Outline());
    }
    // A value edited by hand beyond the choices is taken as the nearest one.
    for (const auto& [stored, expected] : {std::pair{-3, TBackdrop::None}, std::pair{1, TBackdrop::Light},
                                           std::pair{9, TBackdrop::Dark}}) {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "qorix", "qorix").setValue("text/backdrop", stored);
        TestWindow t;
        TMainForm& form = t.Create();
        form.LoadPreferences();
        EXPECT_EQ(form.Player.Reading.Backdrop, expected) << stored;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    std::filesystem::remove_all(config);
}
