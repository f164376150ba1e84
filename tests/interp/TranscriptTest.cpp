// The interpreter as a reader meets it: a scenario and the reader's inputs
// give a transcript of what is seen and heard, on the recording stage with no
// window, through the same runner as "qorix --headless".
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "common/Doubles.h"
#include "common/WavMaker.h"
#include "tools/Headless.h"

namespace {

struct TranscriptCase {
    const char* name;
    const char* scenario;  // UTF-8; lines end in CR LF as written
    std::vector<std::string> inputs;
    const char* transcript;
};

void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class Transcript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(Transcript, IsWhatTheReaderSeesAndHears)
{
    const TranscriptCase& c = GetParam();
    TestPlayer t;  // for its folder
    QImage red(640, 480, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(t.Folder + "bg.bmp"), "BMP"));
    QImage tall(640, 500, QImage::Format_RGB32);
    tall.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(tall.save(QString::fromStdString(t.Folder + "tall.bmp"), "BMP"));
    // Music a real mixer can decode: the headless runner opens it as the window does.
    t.WriteFile("m.wav", StereoWav(std::vector<int>(64, 0), 22050));
    const std::string path = t.WriteFile("s.snr", S(c.scenario));
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadless(path, c.inputs, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), c.transcript);
}

const TranscriptCase kCases[] = {
    {"PauseShowsTheFrameThenWaits", "T\r\na\r\n.t 300\r\nb\r\n.w\r\n", {},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "frame pause\n"
     "wait 300\n"
     "| a\n"
     "| b\n"},
    // ".n" joins the batch of the ".b" below it: one composition, with a fade.
    {"FadeHidesTheTextAndStepsThroughTheMasks", "T\r\n.x fade\r\n.n 3\r\n.b bg.bmp\r\nx\r\n.w\r\n", {},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "text hidden\n"
     "wait 220\nframe fade out 1\nwait 220\nframe fade out 2\nwait 220\nframe fade out 3\n"
     "wait 220\nframe fade out 4\nwait 220\nframe fade out 5\n"
     "wait 220\nframe fade in 5\nwait 220\nframe fade in 4\nwait 220\nframe fade in 3\n"
     "wait 500\n"
     "frame back bg.bmp, tint 3 black\n"
     "text shown\n"
     "| x\n"},
    {"PanStepsFiveRowsAtATime", "T\r\n.u tall.bmp\r\nx\r\n.w\r\n", {},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "text hidden\n"
     "frame pan 20\nwait 100\nframe pan 15\nwait 100\nframe pan 10\nwait 100\nframe pan 5\nwait 100\n"
     "wait 500\n"
     "frame back tall.bmp, tint 1 black\n"
     "text shown\n"
     "| x\n"},
    {"AChoiceWaitsForItsAnswer",
     "T\r\n.? はい,いいえ\r\n.. y\r\n.. n\r\n.. nothing\r\n**y\r\nY\r\n.w\r\n**n\r\nN\r\n.w\r\n", {"click", "b"},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "answers A はい / B いいえ\n"
     "> click\n"
     "> b\n"
     "| N\n"},
    {"AFlagChoosesTheWay",
     "T\r\n.f f01 on\r\n.. nothing\r\n.! f01\r\n.. nothing\r\n.. off\r\non\r\n.w\r\n**off\r\noff\r\n.w\r\n", {"click"},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "| on\n"
     "> click\n"
     "| on\n"
     "| off\n"},
    {"TheEndResetsAndTheNextClickStartsAgain", "T\r\n.m m.wav\r\n.a s.wav\r\none\r\n.e\r\n", {"click", "click"},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "music m.wav\n"
     "sound s.wav\n"
     "| one\n"
     "> click\n"
     "music stops\n"
     "frame back nothing, tint 1 black\n"
     "(empty page)\n"
     "> click\n"
     "music m.wav\n"
     "sound s.wav\n"
     "| one\n"},
    {"BookmarksAndTheReread", "T\r\na\r\n.r\r\nb\r\n.w\r\nc\r\n.w\r\n",
     {"save 2", "click", "reread", "click", "load 2", "click"},
     "open s.snr\n"
     "frame back nothing, tint 1 black\n"
     "| a\n"
     "> save 2\n"
     "box しおり「ろ」を、ここに挟みました。\n"
     "> click\n"
     "| b\n"
     "> reread\n"
     "| a\n"
     "(the previous page)\n"
     "> click\n"
     "| b\n"
     "> load 2\n"
     "frame back nothing, tint 1 black\n"
     "box しおり「ろ」の場所を見つけました。\n"
     "| a\n"
     "> click\n"
     "| b\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, Transcript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
