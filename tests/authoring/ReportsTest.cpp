// qorix --stats and --graph, and what --headless says of the boxes it showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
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
    EXPECT_EQ(RunStats(folder + "many.snr", out, err, 300), 2);
    EXPECT_NE(out.str().find("the search reached its bound"), std::string::npos) << out.str();
}

// The graph as its reader sees it: each edge as "from -> to (caption)", the
// nodes by their shape and label, whatever their ids.
std::set<std::string> GraphEdges(const std::string& dot)
{
    std::map<std::string, std::string> nodes{{"start", "start"}};
    std::set<std::string> edges;
    std::istringstream in(dot);
    const std::regex node(R"re(  (n\d+) \[shape=(\w+), label="(.*)"\];)re");
    const std::regex edge(R"re(  (\w+) -> (\w+)(?: \[label="(.*)"\])?;)re");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (const std::string& l : lines) {
        std::smatch m;
        if (std::regex_match(l, m, node)) nodes[m[1]] = m[2].str() + " " + std::regex_replace(m[3].str(), std::regex(R"(\\n)"), " ");
    }
    for (const std::string& l : lines) {
        std::smatch m;
        if (std::regex_match(l, m, edge))
            edges.insert(nodes[m[1]] + " -> " + nodes[m[2]] + (m[3].matched ? " (" + m[3].str() + ")" : ""));
    }
    return edges;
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
    EXPECT_EQ(dot.rfind("digraph \"G \\\"quoted\\\"\" {\n", 0), 0u) << dot;
    EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
    EXPECT_EQ(GraphEdges(dot), (std::set<std::string>{
                                   "start -> diamond choice line 3",
                                   "diamond choice line 3 -> box **more line 7 (A go on)",
                                   "diamond choice line 3 -> box **end line 12 (B stop)",
                                   "box **more line 7 -> hexagon .! f01 line 8",
                                   "hexagon .! f01 line 8 -> box **end line 12 (on)",
                                   // Off goes on past the test's lines, through the text, into the label.
                                   "hexagon .! f01 line 8 -> box **end line 12 (off)",
                                   "box **end line 12 -> doubleoctagon ending line 15",
                               }))
        << dot;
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
        std::string t = out.str();
        for (size_t at; (at = t.find(folder)) != std::string::npos;) t.erase(at, folder.size());
        if (c.box) EXPECT_NE(t.find(c.box), std::string::npos) << t;
        else EXPECT_EQ(t.find("box "), std::string::npos) << t;
    }
}

} // namespace
