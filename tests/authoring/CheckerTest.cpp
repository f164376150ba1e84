// qorix --check on small faulty scenarios: the exact report for each.
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "common/Doubles.h"
#include "tools/Checker.h"

namespace {

struct Case {
    const char* name;
    const char* text;  // UTF-8; the file is written as it is
    const char* report;
    int status;
};

const Case kCases[] = {
    {"clean.snr", "T\n.b bg.bmp\n「a」\n.?行く,帰る\n.. go\n.. back\n.. nothing\n**go\nA\n.e\n**back\nB\n", "", 0},
    {"label.snr", "T\n.j nowhere\nA\n", "label.snr:2: error: label “nowhere” does not exist\n", 1},
    {"twice.snr", "T\n**x\nA\n.j x\n**x\nB\n",
     "twice.snr:4: warning: label “x” is defined 2 times; this jump finds the one at line 5\n"
     "twice.snr:5: warning: label “x” is defined again (first at line 2)\n",
     0},
    {"targets.snr", "T\n.? A,B\n.. a\nno dots\n.. nothing\n**a\nA\n", "targets.snr:4: error: choice's target line is not a “..” line\n", 1},
    {"short.snr", "T\n.! f01\n.. nothing\n", "short.snr:2: error: flag test is missing its target line\n", 1},
    {"files.snr", "T\n.b gone.jpg\n.m gone.ogg\n.a gone.wav\n.p 1c gone.bmp\nA\n",
     "files.snr:2: error: picture file “gone.jpg” cannot be opened\n"
     "files.snr:3: error: music file “gone.ogg” cannot be opened\n"
     "files.snr:4: error: sound file “gone.wav” cannot be opened\n"
     "files.snr:5: error: person file “gone.bmp” cannot be opened\n",
     1},
    {"broken.snr", "T\n.b junk.jpg\nA\n", "", 1},
    {"sizes.snr", "T\n.u bg.bmp\n.p 1c wide.bmp\n.s bg.bmp\nA\n",
     "sizes.snr:2: error: picture “bg.bmp” (640x480) is not taller than the screen (480), so it cannot pan up\n"
     "sizes.snr:3: error: person “wide.bmp” (700x10) is wider than the screen (640)\n"
     "sizes.snr:4: warning: sub picture “bg.bmp” (640x480) is larger than its 100x100 frame and is cut\n",
     1},
    {"numbers.snr", "T\n.t soon\n.n 9\n.f f50 on\n.f g01 yes\n.f x01 on\n.z\nA\n",
     "numbers.snr:2: error: pause “soon” is not a number\n"
     "numbers.snr:3: warning: level 9 is outside 1 to 5 and is taken as 1\n"
     "numbers.snr:4: error: flag f50 is out of range (f00 to f49)\n"
     "numbers.snr:5: error: flag word “yes” is neither on nor off; the flag does not change\n"
     "numbers.snr:6: error: flag “x01” is neither a story flag (f) nor a global flag (g)\n"
     "numbers.snr:7: error: unknown command “.z”\n",
     1},
    {"wide.snr", "T\nあああああああああああああああああああああああああああ\n", "", 0},
    {"loop.snr", "T\nA\n**top\n.t 10\n.. nothing\n.j top\n",
     "loop.snr:3: error: from here the run can only repeat a loop that never waits for the reader\n",
     1},
    {"unreached.snr", "T\nA\n.j end\nlost\n// note\nalso lost\n**end\nB\n",
     "unreached.snr:4: warning: lines 4 to 6 are never reached\n", 0},
    {"unused.snr", "T\n**spare\nA\n", "unused.snr:2: warning: label “spare” is never used\n", 0},
    {"snow.snr", "T\n\xE2\x98\x83\n", "snow.snr:2: error: character “☃” has no Shift-JIS form\n", 1},
};

TEST(Check, ReportsEachFaultWithTheAuthorsLine)
{
    const std::string folder = MakeTestFolder();
    QImage(640, 480, QImage::Format_RGB32).save(QString::fromStdString(folder + "bg.bmp"));
    QImage(700, 10, QImage::Format_RGB32).save(QString::fromStdString(folder + "wide.bmp"));
    WriteTestFile(folder + "junk.jpg", "not a jpeg");
    for (const Case& c : kCases) {
        const std::string path = folder + c.name;
        WriteTestFile(path, c.text);
        std::ostringstream out;
        const int status = RunCheck({path}, out);
        std::string report = out.str();
        for (size_t at; (at = report.find(folder)) != std::string::npos;) report.erase(at, folder.size());
        if (std::string(c.name) == "broken.snr") {
            EXPECT_EQ(report.rfind("broken.snr:2: error: picture “junk.jpg” cannot be decoded: ", 0), 0u) << report;
        } else if (std::string(c.name) == "wide.snr") {
            EXPECT_EQ(report.rfind("wide.snr:2: warning: text is ", 0), 0u) << report;
        } else {
            EXPECT_EQ(report, c.report) << c.name;
        }
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST(Check, TheExamplesCheckClean)
{
    for (const char* file : {"demo.snr", "sample.txt"}) {
        std::ostringstream out;
        EXPECT_EQ(RunCheck({std::string(QORIX_SOURCE_DIR) + "/examples/demo/" + file}, out), 0) << out.str();
        EXPECT_EQ(out.str(), "") << file;
    }
}

} // namespace
