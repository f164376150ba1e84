// qorix --check on small faulty scenarios: the exact report for each, every
// finding at its line with its code; the examples and a long valid story
// clean; the width check against the window's own drawing.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <set>
#include <sstream>

#include "base/Sjis.h"
#include "common/Doubles.h"
#include "common/StoryMaker.h"
#include "common/WavMaker.h"
#include "shell/MainForm.h"
#include "tools/Checker.h"
#include "widgets/ShadowLabel.h"

namespace {

// A report line ending in "..." is matched up to there (the mixer's and the
// picture decoder's own words, widths in pixels).
struct Case {
    const char* name;
    const char* text;  // written as it is: UTF-8, or Shift-JIS where it says \x
    std::vector<std::string> report;
    // RunCheck's expected result: 1 when the report holds any error, 0 when it holds only warnings
    // or nothing. short.snr has an error and a warning and gives 1; twice.snr has two warnings and
    // gives 0.
    int status;
};

const Case kCases[] = {
    {"clean.snr", "T\n.b bg.bmp\n.m tune.wav\n.a tune.wav\n「a」\n.?行く,帰る\n.. go\n.. back\n.. nothing\n**go\nA\n.e\n**back\nB\n", {}, 0},
    {"label.snr", "T\n.j nowhere\nA\n", {"label.snr:2: error: label “nowhere” does not exist [label-missing]"}, 1},
    {"twice.snr", "T\n**x\nA\n.j x\n**x\nB\n",
     {"twice.snr:4: warning: label “x” is defined 2 times; this jump finds the one at line 5 [label-ambiguous]",
      "twice.snr:5: warning: label “x” is defined again (first at line 2) [label-duplicate]"},
     0},
    {"targets.snr", "T\n.? A,B\n.. a\nno dots\n.. nothing\n**a\nA\n",
     {"targets.snr:4: error: choice's target line is not a “..” line [target-not-dots]"}, 1},
    {"short.snr", "T\n.! f01\n.. nothing\n",
     {"short.snr:2: error: flag test is missing its target line [target-missing]",
      "short.snr:2: warning: flag f01 is tested but never set, so this test always finds it off [flag-never-set]"},
     1},
    {"files.snr", "T\n.b gone.jpg\n.m gone.ogg\n.a gone.wav\n.p 1c gone.bmp\n.a\nA\n",
     {"files.snr:2: error: picture file “gone.jpg” cannot be opened [file-missing]",
      "files.snr:3: error: music file “gone.ogg” cannot be opened [file-missing]",
      "files.snr:4: error: sound file “gone.wav” cannot be opened [file-missing]",
      "files.snr:5: error: person file “gone.bmp” cannot be opened [file-missing]",
      "files.snr:6: error: sound has no file name [file-name-missing]"},
     1},
    {"broken.snr", "T\n.b junk.jpg\n.b empty.jpg\nA\n",
     {"broken.snr:2: error: picture “junk.jpg” cannot be decoded: ...",
      "broken.snr:3: error: picture “empty.jpg” cannot be decoded: ..."},
     1},
    {"audio.snr", "T\n.m text.ogg\n.m photo.mid\n.a text.wav\n.a empty.ogg\nA\n",
     {"audio.snr:2: error: music “text.ogg” cannot be decoded: ...",
      "audio.snr:3: error: music “photo.mid” cannot be decoded: ...",
      "audio.snr:4: error: sound “text.wav” cannot be decoded: ...",
      "audio.snr:5: error: sound “empty.ogg” cannot be decoded: ..."},
     1},
    {"sizes.snr", "T\n.u bg.bmp\n.p 1c wide.bmp\n.s bg.bmp\nA\n",
     {"sizes.snr:2: error: picture “bg.bmp” (640x480) is not taller than the screen (480), so it cannot pan up [picture-size]",
      "sizes.snr:3: error: person “wide.bmp” (700x10) is wider than the screen (640) [picture-size]",
      "sizes.snr:4: warning: sub picture “bg.bmp” (640x480) is larger than its 100x100 frame and is cut [picture-size]"},
     1},
    {"person.snr", "T\n.p 5c bg.bmp\n.p 1x nothing\nA\n",
     {"person.snr:2: error: person slot “5” is not 1 to 4; the line changes nothing [person-slot]",
      "person.snr:3: warning: person position “x” is not c, r or l and is taken as c [person-position]"},
     1},
    {"numbers.snr", "T\n.t soon\n.n 9\n.f f50 on\n.f g01 yes\n.f x01 on\n.z\n.c red\n.x slide\nA\n",
     {"numbers.snr:2: error: pause “soon” is not a number [number-invalid]",
      "numbers.snr:3: warning: level 9 is outside 1 to 5 and is taken as 1 [level-range]",
      "numbers.snr:4: error: flag f50 is out of range (f00 to f49) [flag-range]",
      "numbers.snr:5: error: flag word “yes” is neither on nor off; the flag does not change [flag-word]",
      "numbers.snr:6: error: flag “x01” is neither a story flag (f) nor a global flag (g) [flag-name]",
      "numbers.snr:7: error: unknown command “.z” [command-unknown]",
      "numbers.snr:8: warning: tint colour “red” is neither black nor white and is ignored [word-unknown]",
      "numbers.snr:9: warning: transition “slide” is neither normal nor fade and is ignored [word-unknown]"},
     1},
    {"wide.snr", "T\nあああああああああああああああああああああああああああ\n",
     {"wide.snr:2: warning: text is ... [text-width]"}, 0},
    {"loop.snr", "T\nA\n**top\n.t 10\n.. nothing\n.j top\n",
     {"loop.snr:3: error: from here the run can only repeat a loop that never waits for the reader [loop-no-wait]"}, 1},
    {"pages.snr", "T\nA\n**a\n.j a\n",
     {"pages.snr:3: error: from here the run can only repeat a loop whose one stop is the wait before its jump: the "
      "reader clicks through empty pages without end [loop-empty-pages]"},
     1},
    {"trap.snr", "T\n.? 行く,戻る\n.. in\n.. out\n.. nothing\n**in\n罠です。\n.j in\n**out\nB\n",
     {"trap.snr:6: error: from here no ending (“.e”) can be reached, whatever the answers and flags [ending-unreachable]"},
     1},
    {"flags.snr", "T\n.f f02 on\n.! f01\n.. a\n.. nothing\n**a\nA\n",
     {"flags.snr:2: warning: flag f02 is set but never tested [flag-never-tested]",
      "flags.snr:3: warning: flag f01 is tested but never set, so this test always finds it off [flag-never-set]"},
     0},
    {"unreached.snr", "T\nA\n.j end\nlost\n// note\nalso lost\n**end\nB\n",
     {"unreached.snr:4: warning: lines 4 to 6 are never reached [line-unreached]"}, 0},
    {"unused.snr", "T\n**spare\nA\n", {"unused.snr:2: warning: label “spare” is never used [label-unused]"}, 0},
    // Each character without a Shift-JIS form is reported, and the rest of the
    // file is still checked.
    {"snow.snr", "T\n☃\nA\n.j nowhere\n☃と♔\n",
     {"snow.snr:2: error: character “☃” has no Shift-JIS form [char-unconvertible]",
      "snow.snr:4: error: label “nowhere” does not exist [label-missing]",
      "snow.snr:5: error: character “☃” has no Shift-JIS form [char-unconvertible]",
      "snow.snr:5: error: character “♔” has no Shift-JIS form [char-unconvertible]"},
     1},
    {"bytes.snr", "T\nok\nbad \x80 byte\n\x82\xa0\x82\n.b \xfd.jpg\n",
     {"bytes.snr:3: error: bytes that are no Shift-JIS character (the window shows \uFFFD) at byte 5: 80 [sjis-invalid]",
      "bytes.snr:4: error: bytes that are no Shift-JIS character (the window shows \uFFFD) at byte 3: 82 (a lead byte "
      "at the end of the line) [sjis-invalid]",
      "bytes.snr:5: error: bytes that are no Shift-JIS character (the window shows \uFFFD) at byte 4: FD [sjis-invalid]",
      "bytes.snr:5: error: picture file “\uFFFD.jpg” cannot be opened [file-missing]"},
     1},
    {"dots.snr", "T\n「はい」\n...と彼は言った。\n.. nothing\n.j end\n**end\nB\n",
     {"dots.snr:3: warning: a line that begins with “...” is the command “..”, which does nothing: the reader never "
      "sees it (write “…” for an ellipsis) [text-as-command]"},
     0},
    // The first answer takes all 50 bytes, so the cut leaves B no caption.
    {"answers.snr",
     "T\n.? あいうえおかきくけこさしすせそたちつてとなにぬねの,左\n.. a\n.. b\n.. nothing\n"
     "**a\n.? はい、いいえ\n.. c\n.. d\n.. nothing\n"
     "**b\n.? あいうえおかきくけこ,い\n.. c\n.. d\n.. nothing\n**c\nA\n**d\nB\n",
     {"answers.snr:2: warning: the answers are cut at 50 bytes; “,左” is lost [answers-cut]",
      "answers.snr:2: warning: answer A's caption “あいうえおかきくけこさしすせそたちつてとなにぬねの” is ... [caption-width]",
      "answers.snr:2: warning: answer B has an empty caption: its button shows nothing [caption-empty]",
      "answers.snr:7: warning: answer B has an empty caption: its button shows nothing (answers are parted by “,”; "
      "“、” is part of a caption) [caption-empty]",
      "answers.snr:12: warning: answer A's caption “あいうえおかきくけこ” is ... [caption-width]"},
     0},
};

// An expected line takes one of three forms. One ending in "..." matches any line with the same
// beginning. One containing "... [" must match before the gap and from its "[" to the end; for
// "text is ... [text-width]" the line must begin "wide.snr:2: warning: text is " and end
// "[text-width]", whatever width it names. Any other line must be equal.
bool Matches(const std::string& line, const std::string& expected)
{
    const std::string dots = "...";
    if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, dots) == 0)
        return line.rfind(expected.substr(0, expected.size() - 3), 0) == 0;
    // "... [code]": the middle is the decoder's or the measure's own words.
    const size_t gap = expected.find("... [");
    // The size test keeps the subtraction below from wrapping: the line must be at least one
    // character longer than the "[code]" tail.
    if (gap != std::string::npos)
        return line.rfind(expected.substr(0, gap), 0) == 0 && line.size() >= expected.size() - gap - 3 &&
               line.compare(line.size() - (expected.size() - gap - 4), std::string::npos, expected.substr(gap + 4)) == 0;
    return line == expected;
}

// Splits on newlines. A final newline adds no empty entry, so an empty report gives no lines and a
// clean case matches its empty list.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Check, ReportsEachFaultAtItsLineWithItsCode)
{
    const std::string folder = MakeTestFolder();
    // A picture of exactly the screen's 640x480 and one 700 wide give the size findings. A JPEG
    // saved as photo.mid is a real picture under a music name, so it must fail as music.
    QImage(640, 480, QImage::Format_RGB32).save(QString::fromStdString(folder + "bg.bmp"));
    QImage(700, 10, QImage::Format_RGB32).save(QString::fromStdString(folder + "wide.bmp"));
    QImage(32, 32, QImage::Format_RGB32).save(QString::fromStdString(folder + "photo.mid"), "JPG");
    // These files exist but cannot be decoded, empty ones included; the gone.* names, by contrast,
    // do not exist at all.
    WriteTestFile(folder + "junk.jpg", "not a jpeg");
    WriteTestFile(folder + "empty.jpg", "");
    WriteTestFile(folder + "text.ogg", "this is a note, not music\n");
    WriteTestFile(folder + "text.wav", "this is a note, not a sound\n");
    WriteTestFile(folder + "empty.ogg", "");
    // A valid stereo WAV of 4410 samples at 44100 Hz, a tenth of a second, so that clean.snr's
    // music and sound lines find something that decodes.
    WriteTestFile(folder + "tune.wav", StereoWav(std::vector<int>(4410, 1000), 44100));
    // Every finding code seen across the cases, compared with kFindingCodes below.
    std::set<std::string> codes;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        WriteTestFile(path, c.text);
        std::ostringstream out;
        const int status = RunCheck({path}, out);
        std::string report = out.str();
        // Removes every copy of the folder path, so the report's file names match the table's bare
        // names.
        for (size_t at; (at = report.find(folder)) != std::string::npos;) report.erase(at, folder.size());
        const std::vector<std::string> got = Lines(report);
        // An ASSERT here ends the whole test, not only this case. A wrong count therefore also
        // skips the later cases and the code checks.
        ASSERT_EQ(got.size(), c.report.size()) << report;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_TRUE(Matches(got[k], c.report[k])) << got[k] << "\nexpected: " << c.report[k];
            const size_t open = got[k].rfind(" [");
            // The code is what lies between the last " [" and the final character: "...
            // [label-missing]" gives label-missing.
            if (open != std::string::npos) codes.insert(got[k].substr(open + 2, got[k].size() - open - 3));
        }
        EXPECT_EQ(status, c.status);
    }
    // Every code the table shows is a listed one, and every listed kind is
    // shown: file-unreadable has a test of its own, and label-not-found needs
    // a label on the line just above a search's start, which the lines the
    // normaliser puts before every jump never leave.
    std::set<std::string> listed;
    for (const FindingCode& code : kFindingCodes) {
        // insert returns false for a code already in the set, which is how a duplicate in
        // kFindingCodes shows.
        EXPECT_TRUE(listed.insert(code.Code).second) << "code listed twice: " << code.Code;
        if (std::string(code.Code) != "file-unreadable" && std::string(code.Code) != "label-not-found") {
            EXPECT_TRUE(codes.count(code.Code)) << "no case shows " << code.Code;
        }
    }
    // The other direction: no case may show a code that kFindingCodes does not list.
    for (const std::string& code : codes) EXPECT_TRUE(listed.count(code)) << code;
}

TEST(Check, AFileThatCannotBeReadIsOneFinding)
{
    const std::string folder = MakeTestFolder();
    std::ostringstream out;
    EXPECT_EQ(RunCheck({folder + "absent.snr"}, out), 1);
    // A missing file still yields one report line with the file's path and no line number, and the
    // status is 1.
    EXPECT_EQ(out.str(), folder + "absent.snr: error: the file does not exist [file-unreadable]\n");
}

TEST(Check, JsonGivesEachFindingWithItsCode)
{
    const std::string folder = MakeTestFolder();
    // The label holds a quote and a backslash, which the JSON message must escape as \" and \\.
    // f01 is set but never tested, which gives the one warning.
    WriteTestFile(folder + "a.snr", "T\n.j no\"where\\\n.f f01 on\nA\n");
    WriteTestFile(folder + "b.snr", "T\nA\n");
    std::ostringstream out;
    // b.snr is clean, yet it still appears with an empty findings list, and the totals count
    // across both files.
    EXPECT_EQ(RunCheck({folder + "a.snr", folder + "b.snr"}, out, CheckFormat::Json), 1);
    const std::string f = folder;
    EXPECT_EQ(out.str(),
              "{\"files\": [\n {\"file\": \"" + f + "a.snr\", \"findings\": [\n"
              "  {\"line\": 2, \"severity\": \"error\", \"code\": \"label-missing\", \"message\": \"label “no\\\"where\\\\” does not exist\"},\n"
              "  {\"line\": 3, \"severity\": \"warning\", \"code\": \"flag-never-tested\", \"message\": \"flag f01 is set but never tested\"}]},\n"
              " {\"file\": \"" + f + "b.snr\", \"findings\": []}\n], \"errors\": 1, \"warnings\": 1}\n");
}

TEST(Check, TheExamplesCheckClean)
{
    for (const char* file : {"demo.snr", "demo-sjis.snr", "sample.txt"}) {
        std::ostringstream out;
        // QORIX_SOURCE_DIR points at the source tree, so these are the shipped example files
        // themselves.
        EXPECT_EQ(RunCheck({std::string(QORIX_SOURCE_DIR) + "/examples/demo/" + file}, out), 0) << out.str();
        EXPECT_EQ(out.str(), "") << file;
    }
}

TEST(Check, AHundredThousandLineStoryChecksClean)
{
    const std::string path = MakeTestFolder() + "long.snr";
    // A story of a hundred thousand lines must still finish and report nothing.
    WriteTestFile(path, ValidStory(100000));
    std::ostringstream out;
    EXPECT_EQ(RunCheck({path}, out), 0);
    EXPECT_EQ(out.str(), "");
}

// The window's own measure: a label of a main window (a text line or an
// answer button), given the text and drawn at its own size and with a
// thousand pixels more on either side, the same place on the screen (their
// left edges or their centres lined up, as the label aligns its text). Its
// shadow is hidden: the text is what counts. The window cuts the text when
// the two drawings differ.
bool WindowCuts(TShadowLabel& label, const std::string& sjis)
{
    // The label's own size, restored before returning so later drawings and the window's layout
    // are unchanged.
    const QSize own = label.size();
    const int room = 1000, h = own.height();
    // Whether the label centres its text decides how the wider drawing is lined up.
    const bool centred = label.Alignment() & Qt::AlignHCenter;
    label.SetCaption(sjis);
    const auto draw = [&](int width, int left) {
        // Each drawing goes onto an image with room pixels spare on both sides, cleared to
        // transparent. Two drawings then compare pixel for pixel, and only the label's own marks
        // count.
        QImage image(own.width() + 2 * room, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label.resize(width, h);
        QPainter p(&image);
        p.translate(left, 0);
        label.PaintTo(p);
        return image;
    };
    const QImage shown = draw(own.width(), room);
    // With an own width of 600, the image is 2600 wide and the shown label spans 1000 to 1600,
    // centred at 1300. A centred wide label of 2600 drawn from 0 has the same centre, and a
    // left-aligned one of 1600 drawn from 1000 has the same left edge, so text that fits lands on
    // the same pixels.
    const QImage wide = centred ? draw(own.width() + 2 * room, 0) : draw(own.width() + room, room);
    label.resize(own);
    // Any differing pixel means the wider label drew text that the label's own width hides.
    return wide != shown;
}

TEST(Check, WarnsOnExactlyTheTextLinesTheWindowCuts)
{
    // Prose of 24 to 28 characters, full-width and mixed with half-width
    // letters, digits and punctuation: around the text line's width.
    const char* const lines[] = {
        "あああああああああああああああああああああああ",
        "ああああああああああああああああああああああああ",
        "あああああああああああああああああああああああああ",
        "ああああああああああああああああああああああああああ",
        "あああああああああああああああああああああああああああ",
        "彼女は窓の外を見つめたまま、しばらく何も言わなかった。",
        "「それで、あなたはどうしたいの？」と彼女は静かに尋ねた。",
        "坂の上の古い家には、もう誰も住んでいないはずだった。",
        "雨は夜更け過ぎに雪へと変わり、街はすっかり白くなった。",
        "　僕はその手紙を三度読み返し、それから引き出しにしまった。",
        "時計の針は午前二時を指していたが、眠気はまるでなかった。",
        "「ねえ、覚えてる？」　「何を？」　「最初に会った日のこと」",
        "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ",
        "１２３４５６７８９０１２３４５６７８９０１２３４５",
        "The quick brown fox jumps over the lazy dog, and then it ran away.",
        "The quick brown fox jumps over the lazy dog, and then it ran.",
        "It's 12:30 & the train's late; we'll wait here for the next one.",
        "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｱｲｳｴｵｶｷ",
        "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ",
        "――そう、それはきっと夢だったのだ。あの夏の、長い夢。",
        "あの日、僕らは何も知らなかった。ただ、空が青かった。",
        "……",
    };
    TestWindow window;
    // The first text line of a freshly created test window, with the window's own font and size.
    TShadowLabel& label = *window.Create().ShadowLabels[0];
    // Hiding the shadow leaves only the text's own pixels to compare.
    label.Shadow()->SetVisible(false);
    const std::string folder = MakeTestFolder();
    int cut = 0, whole = 0;
    for (const char* utf8 : lines) {
        SCOPED_TRACE(utf8);
        // S turns the UTF-8 source line into the Shift-JIS bytes that both the checker and the
        // label take.
        const std::string sjis = S(utf8);
        WriteTestFile(folder + "line.snr", "T\n" + sjis + "\n");
        std::ostringstream out;
        // Only whether the text-width code appears matters here, not the status.
        RunCheck({folder + "line.snr"}, out);
        const bool cuts = WindowCuts(label, sjis);
        (cuts ? cut : whole) += 1;
        // The checker's warning must appear exactly when the window's drawing shows the text cut.
        EXPECT_EQ(out.str().find("[text-width]") != std::string::npos, cuts) << out.str();
    }
    // The table has lines on both sides of the edge.
    EXPECT_GE(cut, 4);
    EXPECT_GE(whole, 4);
}

TEST(Check, WarnsOnExactlyTheCaptionsTheWindowCuts)
{
    const char* const captions[] = {
        "はい", "いいえ", "あいうえおか", "あいうえおかき", "あいうえおかきく", "あいうえおかきくけ",
        "ＡＢＣＤＥＦＧ", "扉を開ける", "窓から外を見る", "もう一度だけ考える", "Go", "Open the door",
        "Look out of the window", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ",
    };
    TestWindow window;
    // The answer button, measured the same way as a text line.
    TShadowLabel& button = *window.Create().Abtn;
    button.Shadow()->SetVisible(false);
    const std::string folder = MakeTestFolder();
    int cut = 0, whole = 0;
    for (const char* utf8 : captions) {
        SCOPED_TRACE(utf8);
        const std::string sjis = S(utf8);
        // The caption under test is answer A and b is answer B; both lead to label a, so the
        // choice's targets are sound.
        WriteTestFile(folder + "answer.snr", "T\n.? " + sjis + ",b\n.. a\n.. a\n.. nothing\n**a\nA\n");
        std::ostringstream out;
        RunCheck({folder + "answer.snr"}, out);
        const bool cuts = WindowCuts(button, sjis);
        (cuts ? cut : whole) += 1;
        // As with text lines, the caption-width warning must appear exactly when the button's
        // drawing shows the caption cut.
        EXPECT_EQ(out.str().find("[caption-width]") != std::string::npos, cuts) << out.str();
    }
    EXPECT_GE(cut, 4);
    EXPECT_GE(whole, 4);
}

} // namespace
