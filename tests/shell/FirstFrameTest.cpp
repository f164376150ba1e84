// As the program starts, the scenario named on the command line opens only
// once the window has painted its first frame: its loading and its first
// waits come after the reader has a window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "common/Doubles.h"
#include "player/FirstPictures.h"

namespace {

// Counts the paints of the stage's picture (1:1 or scaled).
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

} // namespace

TEST(FirstFrame, TheArgumentOpensAfterTheWindowHasPainted)
{
    TestWindow t;
    const std::string story = t.WriteFile("story.snr", "Story\r\n.t 100\r\nfirst line\r\n.w\r\n.e\r\n");
    t.ArgumentAfterFirstFrame = true;
    TMainForm& f = t.Create(story);
    // Constructed, not yet shown: the title screen, nothing opened.
    EXPECT_EQ(f.Player.Script->Lines.Lines(), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(t.Sleeper.Sleeps.empty());

    PaintCounter counter;
    for (QObject* o : f.findChildren<QWidget*>()) o->installEventFilter(&counter);
    int paintsAtFirstWait = -1;
    t.Sleeper.OnSleep = [&](int) {
        if (paintsAtFirstWait < 0) paintsAtFirstWait = counter.Paints;
    };
    f.show();
    QElapsedTimer clock;
    clock.start();
    while (f.Player.Script->Lines.Count() <= 3 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(f.Player.Script->Lines.Count(), 3);
    EXPECT_EQ(f.Player.Script->Lines.Get(0), "Story");
    EXPECT_GT(paintsAtFirstWait, 0);  // the pause came after a painted frame
    EXPECT_EQ(t.Sleeper.Sleeps, std::vector<int>{100});
}

namespace {

// White pixels where the title's letters lie (its copies start at 50,80 to 60,90).
int TitleWhite(const QImage& screen)
{
    int white = 0;
    for (int y = 90; y < 160; ++y)
        for (int x = 60; x < 300; ++x) white += screen.pixel(x, y) == qRgb(255, 255, 255);
    return white;
}

struct ArgumentCase {
    const char* name;
    const char* file;   // written into the test's folder; empty: none
    const char* bytes;
    bool titleFirst;    // the first frame shows the title
    bool titleAfter;    // and once the open has been tried
};

} // namespace

// A scenario file's first frame is the blank screen its first page is drawn
// on. What may not open (an archive, a file that is not there) keeps the
// title behind its message; a missing file is opened far enough to blank the
// screen, as always.
TEST(FirstFrame, AScenarioFilesFirstFrameIsBlankAndTheTitleStaysForWhatMayNotOpen)
{
    const ArgumentCase cases[] = {
        {"a story", "story.snr", "Story\r\n.t 100\r\nfirst line\r\n.w\r\n.e\r\n", false, false},
        {"a broken archive", "story.zip", "not an archive at all", true, true},
        {"a missing story", "", "", true, false},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow t;
        const std::string path = *c.file ? t.WriteFile(c.file, c.bytes) : t.Folder + "gone.snr";
        t.ArgumentAfterFirstFrame = true;
        TMainForm& f = t.Create(path);
        ASSERT_EQ(f.Player.Screen.Gamen.size(), QSize(640, 480));
        EXPECT_EQ(c.titleFirst, TitleWhite(f.Player.Screen.Gamen) > 100);
        const size_t messages = t.Dialogs.Messages.size();
        f.show();
        QElapsedTimer clock;
        clock.start();
        // The open is tried once the frame is painted: a page, or a message.
        while (f.Player.Script->Lines.Get(0) != "Story" && t.Dialogs.Messages.size() == messages &&
               clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(std::string(c.file) == "story.snr", f.Player.Script->Lines.Get(0) == "Story");
        EXPECT_EQ(c.titleAfter, TitleWhite(f.Player.Screen.Gamen) > 100);
    }
}

// Without the program's start-up (a window built by a test or a tool) the
// argument opens during construction, as before.
TEST(FirstFrame, AWindowNeverShownOpensItAtOnceWhenNotAsked)
{
    TestWindow t;
    const std::string story = t.WriteFile("story.snr", "Story\r\nfirst line\r\n.w\r\n.e\r\n");
    TMainForm& f = t.Create(story);
    EXPECT_EQ(f.Player.Script->Lines.Get(0), "Story");
}

// The program decodes the first pictures of the scenario it guesses from its
// arguments before Qt starts; the window takes them only when that scenario
// is its argument, and decodes its own otherwise.
TEST(FirstFrame, PicturesDecodedBeforeTheWindowAreTakenOnlyForItsArgument)
{
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the argument's" : "another scenario's");
        TestWindow t;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 40));
        ASSERT_TRUE(picture.save(QString::fromStdString(t.Folder + "bg.jpg"), "JPEG"));
        ASSERT_TRUE(picture.save(QString::fromStdString(t.Folder + "other.jpg"), "JPEG"));
        const std::string story = t.WriteFile("story.snr", "Story\r\n.b bg.jpg\r\nfirst line\r\n.w\r\n.e\r\n");
        const std::string other = t.WriteFile("other.snr", "Other\r\n.b other.jpg\r\nline\r\n.w\r\n.e\r\n");
        TFirstPictures ahead;
        ahead.Start(same ? story : other);
        t.FirstPictures = &ahead;
        t.ArgumentAfterFirstFrame = true;
        TMainForm& f = t.Create(story);
        f.show();
        QElapsedTimer clock;
        clock.start();
        while (f.Player.Screen.BackPicName != t.Folder + "bg.jpg" && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(f.Player.Screen.BackPicName, t.Folder + "bg.jpg");
        // The page's picture came from a decoder that ran ahead either way.
        EXPECT_EQ(f.Player.Screen.Pictures.Hits, 1);
        // What the window did not take is still with the decoder.
        TPictureCache left;
        ahead.HandOver(left);
        EXPECT_EQ(left.Count(), same ? 0u : 1u);
        EXPECT_EQ(ahead.TakeBlankView().isNull(), same);
    }
}
