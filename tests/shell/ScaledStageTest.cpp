// The stage drawn scaled into a window of any size: where it goes, what it
// shows, and the pointer mapped back onto the components.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "shell/ChangeDisplay.h"
#include "shell/ShellTestSupport.h"
#include "shell/StageView.h"

namespace {

TEST(FitStage, LargestCentredFourByThree)
{
    struct Case {
        QSize area;
        QRect stage;
    };
    const Case cases[] = {
        {{640, 480}, {0, 0, 640, 480}},      {{1024, 768}, {0, 0, 1024, 768}},
        {{1920, 1080}, {240, 0, 1440, 1080}}, {{3840, 2160}, {480, 0, 2880, 2160}},
        {{800, 800}, {0, 100, 800, 600}},     {{700, 480}, {30, 0, 640, 480}},
        {{641, 481}, {0, 0, 641, 481}},       {{320, 200}, {26, 0, 267, 200}},
        {{1, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.area.width()).arg(c.area.height()).toStdString());
        EXPECT_EQ(FitStage(c.area), c.stage);
    }
}

QImage QuadrantPicture()
{
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 320, 240, Qt::red);
    p.fillRect(320, 0, 320, 240, Qt::green);
    p.fillRect(0, 240, 320, 240, Qt::blue);
    p.fillRect(320, 240, 320, 240, Qt::yellow);
    return img;
}

// Lets the window system's answer to a resize or a change of state arrive.
void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void Resize(TMainForm& f, QSize client)
{
    f.resize(client);
    Settle();
}

QImage Shown(TMainForm& f)
{
    return f.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A window of the given client size with the quadrant picture and no text.
TMainForm& WindowWithQuadrants(TestWindow& w, QSize client)
{
    TMainForm& f = w.Create();
    w.UseLines({"T"});
    f.Player.Screen.Gamen = QuadrantPicture();
    f.SyncView();
    f.show();
    Resize(f, client);
    return f;
}

TEST(ScaledStage, QuadrantsFillTheirQuartersOfTheStageAndTheBandsStayBlank)
{
    struct Case {
        QSize client;
        QRect stage;
    };
    const Case cases[] = {
        {{1024, 768}, {0, 0, 1024, 768}},
        {{1280, 800}, {107, 0, 1066, 800}},
        {{500, 600}, {0, 112, 500, 375}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        TestWindow w;
        TMainForm& f = WindowWithQuadrants(w, c.client);
        ASSERT_TRUE(f.Scaled());
        const QImage img = Shown(f);
        ASSERT_EQ(img.size(), c.client);
        const QRect s = c.stage;
        const int mx = s.x() + s.width() / 2, my = s.y() + s.height() / 2;
        // Two pixels in from every edge of each quarter: smoothing may blend
        // only the seam itself.
        const struct {
            QRect quarter;
            QRgb colour;
        } quarters[] = {
            {QRect(QPoint(s.left(), s.top()), QPoint(mx - 1, my - 1)), qRgb(255, 0, 0)},
            {QRect(QPoint(mx, s.top()), QPoint(s.right(), my - 1)), qRgb(0, 255, 0)},
            {QRect(QPoint(s.left(), my), QPoint(mx - 1, s.bottom())), qRgb(0, 0, 255)},
            {QRect(QPoint(mx, my), QPoint(s.right(), s.bottom())), qRgb(255, 255, 0)},
        };
        for (const auto& q : quarters) {
            const QRect inner = q.quarter.adjusted(2, 2, -2, -2);
            for (QPoint pt : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()})
                EXPECT_EQ(img.pixel(pt), q.colour) << pt.x() << "," << pt.y();
        }
        // Everything outside the stage is the window's colour, black.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7)
                if (!s.contains(x, y)) {
                    ASSERT_EQ(img.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
                }
    }
}

TEST(ScaledStage, OneToOneAndSwitchedModesUseTheComponentsThemselves)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = WindowWithQuadrants(w, {640, 480});
    EXPECT_FALSE(f.Scaled());
    Resize(f, {700, 480});  // wider only: the stage stays 1:1, centred
    EXPECT_FALSE(f.Scaled());
    Resize(f, {1024, 768});
    EXPECT_TRUE(f.Scaled());
    f.Kaizoudo800Click();  // a real mode: the panel 1:1 where the command put it
    Settle();
    EXPECT_FALSE(f.Scaled());
    EXPECT_EQ(f.MainPanel->pos(), QPoint(80, 60));
    f.KaizoudoHyoujunClick();
    Settle();
    EXPECT_FALSE(f.Scaled());
    EXPECT_EQ(f.size(), QSize(640, 480));
}

// Near-white pixels of the text lines 7 to 10 (the title screen's captions).
QRect TextBox(const QImage& img, qreal scale)
{
    const QRect area(0, qRound(255 * scale), img.width(), qRound(145 * scale));
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) > 200) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ScaledStage, TextIsDrawnAtTheOutputSizeWithTheSameLayout)
{
    TestWindow w1, w2;
    TMainForm& one = w1.Create();
    one.show();
    Resize(one, {640, 480});
    TMainForm& two = w2.Create();
    two.show();
    Resize(two, {1280, 960});
    ASSERT_TRUE(two.Scaled());
    const QImage a = Shown(one), b = Shown(two);
    const QRect boxA = TextBox(a, 1), boxB = TextBox(b, 2);
    ASSERT_FALSE(boxA.isEmpty());
    // The same layout, twice the size.
    EXPECT_NEAR(boxB.left(), 2 * boxA.left(), 3);
    EXPECT_NEAR(boxB.top(), 2 * boxA.top(), 3);
    EXPECT_NEAR(boxB.right(), 2 * boxA.right() + 1, 4);
    EXPECT_NEAR(boxB.bottom(), 2 * boxA.bottom() + 1, 4);
    // A bitmap of the 1:1 text blown up would be made of 2x2 blocks of one
    // colour; glyphs drawn at the output size are not.
    int finer = 0;
    for (int y = boxB.top() & ~1; y < boxB.bottom(); y += 2)
        for (int x = boxB.left() & ~1; x < boxB.right(); x += 2) {
            const QRgb c = b.pixel(x, y);
            if (b.pixel(x + 1, y) != c || b.pixel(x, y + 1) != c || b.pixel(x + 1, y + 1) != c) ++finer;
        }
    EXPECT_GT(finer, 200);
    // The shadow is there too, at its scaled offset: black right below the
    // white of a stroke somewhere in the text.
    bool shadow = false;
    for (int y = boxB.top(); y < boxB.bottom() && !shadow; ++y)
        for (int x = boxB.left(); x < boxB.right() && !shadow; ++x)
            shadow = b.pixel(x, y) == qRgb(255, 255, 255) && b.pixel(x + 4, y + 4) == qRgb(0, 0, 0);
    EXPECT_TRUE(shadow);
}

// The scaled view keeps each label once painted; any change to it shows at
// the next paint exactly as a view painting it for the first time.
TEST(ScaledStage, ALabelChangedAfterItWasDrawnIsDrawnAnew)
{
    struct Change {
        const char* what;
        std::function<void(TPlayer&)> apply;
    };
    const Change changes[] = {
        {"caption", [](TPlayer& p) { p.Page[2] = "after the change"; }},
        // The same page read again: the same captions in silver.
        {"colour",
         [](TPlayer& p) {
             p.PrevPageText[2] = p.Page[2];
             p.PrevPageSpeaker = p.Speaker;
             p.PrevShown = true;
         }},
        {"hidden", [](TPlayer& p) { p.Screen.TextShown = false; }},
        {"speaker", [](TPlayer& p) { p.Speaker = "Kai"; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        TestWindow w1, w2;
        auto open = [](TestWindow& w) -> TMainForm& {
            TMainForm& f = w.Create();
            w.UseLines({"T"});
            f.Player.Screen.Gamen = QuadrantPicture();
            f.Player.Page[2] = "before the change";
            f.Player.Speaker = "Akari";
            f.Player.Screen.SpeakerShown = true;
            f.SyncView();
            f.show();
            Resize(f, {1280, 960});
            return f;
        };
        TMainForm& kept = open(w1);
        const QImage before = Shown(kept);
        c.apply(kept.Player);
        kept.SyncView();
        const QImage after = Shown(kept);
        TMainForm& fresh = open(w2);
        c.apply(fresh.Player);
        fresh.SyncView();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, Shown(fresh));
    }
}

// A choice waits with answers A, B and C; each leads to a line of its own.
void OfferChoice(TestWindow& w)
{
    w.UseLines({"Choice", "question", ".w", "after", ".w", "**la", "A text", ".w", "**lb", "B text", ".w", "**lc",
                "C text", ".w"});
    TMainForm& f = *w.Form;
    f.Player.LineCursor = 3;
    f.Player.AnswerLabelA = "la";
    f.Player.AnswerLabelB = "lb";
    f.Player.AnswerLabelC = "lc";
    f.Player.ShowAnswers();
    f.SyncView();
}

void Mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

void Click(QWidget* target, QPointF at, QPointF releaseAt = QPointF(-1, -1))
{
    Mouse(target, QEvent::MouseButtonPress, at);
    Mouse(target, QEvent::MouseButtonRelease, releaseAt.x() < 0 ? at : releaseAt);
}

// The centre of a component on the stage, as the view at twice the size shows it.
QPointF Doubled(QWidget* w)
{
    return QPointF(w->geometry().center()) * 2 + QPointF(1, 1);
}

TEST(ScaledStage, ClicksReachTheComponentAtTheirScaledPlace)
{
    struct Case {
        const char* name;
        std::function<void(TMainForm&)> act;
        std::string firstLine;
    };
    const Case cases[] = {
        {"answer B at its scaled place", [](TMainForm& f) { Click(f.StageView, Doubled(f.Bbtn)); }, "B text"},
        {"answer C at its scaled place", [](TMainForm& f) { Click(f.StageView, Doubled(f.Cbtn)); }, "C text"},
        {"where B is at 1:1: the picture, which waits for an answer",
         [](TMainForm& f) { Click(f.StageView, QPointF(f.Bbtn->geometry().center())); }, "question"},
        {"pressed on B, released outside it", [](TMainForm& f) { Click(f.StageView, Doubled(f.Bbtn), QPointF(700, 100)); },
         "question"},
        {"B while input is locked",
         [](TMainForm& f) {
             f.Player.LockInput();
             f.SyncView();
             Click(f.StageView, Doubled(f.Bbtn));
         },
         "question"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow w;
        TMainForm& f = w.Create();
        f.show();
        Resize(f, {1280, 960});
        OfferChoice(w);
        w.Form->Player.Page[0] = "question";
        f.SyncView();
        c.act(f);
        EXPECT_EQ(w.Captions()[0], c.firstLine);
    }
}

TEST(ScaledStage, AClickOnThePictureOrTheBandsAdvances)
{
    for (QPointF at : {QPointF(640, 480), QPointF(1270, 950), QPointF(5, 400)}) {
        SCOPED_TRACE(at.x());
        TestWindow w;
        TMainForm& f = w.Create();
        f.show();
        Resize(f, {1600, 960});  // bands of 160 left and right
        w.UseLines({"T", "first", ".w", "second", ".w"});
        Click(f.StageView, at);
        EXPECT_EQ(w.Captions()[0], "first");
    }
}

TEST(ScaledStage, TheAnswerUnderThePointerLightsAtItsScaledPlace)
{
    const QColor silver(0xC0, 0xC0, 0xC0), white(0xFF, 0xFF, 0xFF);
    TestWindow w;
    TMainForm& f = w.Create();
    f.show();
    Resize(f, {1280, 960});
    OfferChoice(w);
    auto colours = [&] { return std::vector<QColor>{f.Abtn->FontColor(), f.Bbtn->FontColor(), f.Cbtn->FontColor()}; };
    Mouse(f.StageView, QEvent::MouseMove, QPointF(100, 100));
    EXPECT_EQ(colours(), (std::vector<QColor>{silver, silver, silver}));
    Mouse(f.StageView, QEvent::MouseMove, Doubled(f.Bbtn));
    EXPECT_EQ(colours(), (std::vector<QColor>{silver, white, silver}));
    // And it is drawn so: B's white text in B's scaled box, A's silver in A's.
    const QImage img = Shown(f);
    auto count = [&](QWidget* b, QRgb colour) {
        const QRect r(b->geometry().topLeft() * 2, b->geometry().size() * 2);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(f.Bbtn, white.rgb()), 50);
    EXPECT_EQ(count(f.Abtn, white.rgb()), 0);
    EXPECT_GT(count(f.Abtn, silver.rgb()), 50);
}

TEST(ScaledStage, TheHighlightFollowsAResizeThatMovesTheAnswersUnderThePointer)
{
    const QColor silver(0xC0, 0xC0, 0xC0), white(0xFF, 0xFF, 0xFF);
    TestWindow w;
    TMainForm& f = w.Create();
    f.show();
    Resize(f, {1280, 960});
    OfferChoice(w);
    auto colours = [&] { return std::vector<QColor>{f.Abtn->FontColor(), f.Bbtn->FontColor(), f.Cbtn->FontColor()}; };
    const QPointF overB = Doubled(f.Bbtn);
    QCursor::setPos(f.StageView->mapToGlobal(overB).toPoint());
    Mouse(f.StageView, QEvent::MouseMove, overB);
    const QColor grey(0x80, 0x80, 0x80);  // the others keep their first colour
    ASSERT_EQ(colours(), (std::vector<QColor>{grey, white, grey}));
    // Taller: the stage moves down by 70, and the pointer now lies above the answers.
    Resize(f, {1280, 1100});
    EXPECT_EQ(colours(), (std::vector<QColor>{silver, silver, silver}));
    Resize(f, {1280, 960});
    EXPECT_EQ(colours(), (std::vector<QColor>{silver, white, silver}));
}

TEST(FitScreen, FillsTheScreenWithoutTouchingTheDisplayAndF1ComesBack)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = WindowWithQuadrants(w, {640, 480});
    f.KaizoudoFitClick();
    Settle();
    EXPECT_TRUE(w.Display.Applied.empty());
    EXPECT_TRUE(f.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(f.size(), f.screen()->geometry().size());
    EXPECT_TRUE(f.Scaled());
    f.KaizoudoHyoujunClick();
    Settle();
    EXPECT_FALSE(f.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_FALSE(f.Scaled());
    EXPECT_TRUE(w.Display.Applied.empty());
}

TEST(FitScreen, FromASwitchedModePutsTheStartUpModeBackFirst)
{
    TestWindow w;
    w.Display.Modes = {{1024, 768, 1}, {800, 600, 2}};
    TMainForm& f = WindowWithQuadrants(w, {640, 480});
    f.Kaizoudo800Click();
    f.KaizoudoFitClick();
    EXPECT_EQ(w.Display.Applied, (std::vector<long>{2, 1}));
    EXPECT_FALSE(f.ChangeDisplay->Changed);
    EXPECT_TRUE(f.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(f.Scaled());
}

TEST(FitScreen, ItsKeysRunIt)
{
    for (QKeySequence key : {QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return)}) {
        SCOPED_TRACE(key.toString().toStdString());
        TestWindow w;
        TMainForm& f = w.Create();
        EXPECT_TRUE(f.KaizoudoFit->shortcuts().contains(key));
        f.KaizoudoFit->trigger();
        EXPECT_TRUE(f.windowState() & Qt::WindowFullScreen);
    }
}

} // namespace
