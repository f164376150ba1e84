// qorix --stats and --graph, and what --headless says of the boxes it showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/Doubles.h"
#include "tools/Graph.h"
#include "tools/Headless.h"
#include "tools/Stats.h"

namespace {

// Two endings of known length: the characters of each shortest reading, its
// pages and answers, and of every text line once.
TEST(Stats, CountsEachEndingsShortestReadingAndEveryLineOnce)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "two.snr",
                  "Two\nabc\n.? short,long\n.. s\n.. l\n.. nothing\n**s\nhello\n.w\n.e\n"
                  "**l\n.d\nsixteen letters!\n.w\n.d\n\xE3\x81\x82\xE3\x81\x84\n.w\n.e\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunStats(folder + "two.snr", out, err), 0) << err.str();
    std::string report = out.str();
    for (size_t at; (at = report.find(folder)) != std::string::npos;) report.erase(at, folder.size());
    // "あい" is two characters; an answer turns the page, and so does ".d"
    // on a page with text.
    EXPECT_EQ(report,
              "two.snr: 2 endings\n"
              "in all: 26 characters, 4 pages, about 1 min\n"
              "  two.snr:10: ending: 8 characters, 2 pages, about 1 min\n"
              "    answers: A「short」\n"
              "  two.snr:18: ending: 21 characters, 3 pages, about 1 min\n"
              "    answers: B「long」\n");
}

TEST(Stats, SaysWhenTheBoundCutTheSearchShort)
{
    const std::string folder = MakeTestFolder();
    std::string story = "Many\n";
    for (int i = 0; i < 16; ++i)
        story += ".? a,b\n.. a" + std::to_string(i) + "\n.. b" + std::to_string(i) + "\n.. nothing\n**a" +
                 std::to_string(i) + "\n.f f" + (i < 10 ? "0" : "") + std::to_string(i) + " on\n**b" + std::to_string(i) + "\n";
    story += "end\n.w\n.e\n";
    WriteTestFile(folder + "many.snr", story);
    std::ostringstream out, err;
    EXPECT_EQ(RunStats(folder + "many.snr", out, err), 2);
    EXPECT_NE(out.str().find("the search reached its bound"), std::string::npos) << out.str();
}

// The graph: one node per label, choice, test and ending the story can come
// to, and the edges between them with the answers' captions and on/off.
TEST(Graph, DrawsLabelsChoicesTestsAndEndingsWithTheirEdges)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "g.snr",
                  "G \"quoted\"\nintro\n.? go on,stop\n.. more\n.. end\n.. nothing\n**more\n.! f01\n.. end\n.. nothing\n"
                  "text\n**end\nbye\n.w\n.e\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunGraph(folder + "g.snr", out, err), 0) << err.str();
    const std::string dot = out.str();
    for (const char* want : {
             "digraph \"G \\\"quoted\\\"\" {\n",
             "  n2 [shape=diamond, label=\"choice\\nline 3\"];\n",
             "  start -> n2;\n",
             "  n6 [shape=box, label=\"**more\\nline 7\"];\n",
             "  n2 -> n6 [label=\"A go on\"];\n",
             "  n2 -> n11 [label=\"B stop\"];\n",
             "  n7 [shape=hexagon, label=\".! f01\\nline 8\"];\n",
             "  n6 -> n7;\n",
             "  n7 -> n11 [label=\"on\"];\n",
             // Off goes on past the test's lines, through the text, into the label.
             "  n7 -> n11 [label=\"off\"];\n",
             "  n14 [shape=doubleoctagon, label=\"ending\\nline 15\"];\n",
             "  n11 -> n14;\n",
         })
        EXPECT_NE(dot.find(want), std::string::npos) << want << "\n" << dot;
    EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
    std::ostringstream none, noneErr;
    EXPECT_EQ(RunGraph(folder + "missing.snr", none, noneErr), 2);
    EXPECT_NE(noneErr.str().find("does not exist"), std::string::npos);
}

// --headless fails (status 1) when the reader would have seen an error box,
// and music the window's mixer cannot decode is such a box.
TEST(HeadlessStatus, IsOneAfterAnErrorBoxAndMusicThatCannotBeDecodedIsOne)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "notaudio.ogg", "this is a text file, not music\n");
    std::filesystem::copy_file(std::string(QORIX_TEST_DATA) + "/audio/tone440.ogg", folder + "tone.ogg");
    struct Case {
        const char* what;
        const char* scenario;
        std::vector<std::string> inputs;
        int status;
        const char* box;  // the start of the box shown, or null for none
    } cases[] = {
        {"a clean run", "Clean\nhello\n.w\n.e\n", {"click"}, 0, nullptr},
        {"a bookmark saved is no error", "Saved\nhello\n.w\n.e\n", {"save 1"}, 0, "box "},
        {"music that plays", "Tone\n.m tone.ogg\nhello\n.w\n", {}, 0, nullptr},
        {"a bad number", "Bad\nhello\n.t x\n.w\n", {}, 1, "box 'x' は整数ではありません"},
        {"music that is text", "Music\n.m notaudio.ogg\nhello\n.w\n", {}, 1, "box 音楽ファイル notaudio.ogg は再生できません"},
        {"music that is not there", "Gone\n.m gone.ogg\nhello\n.w\n", {}, 1, "box 音楽ファイル gone.ogg が見つかりません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTestFile(folder + "h.snr", c.scenario);
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadless(folder + "h.snr", c.inputs, out, err), c.status) << out.str();
        if (c.box) EXPECT_NE(out.str().find(c.box), std::string::npos) << out.str();
        else EXPECT_EQ(out.str().find("box "), std::string::npos) << out.str();
    }
}

} // namespace
