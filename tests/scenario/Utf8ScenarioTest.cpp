// UTF-8 scenarios, the author's line of every normalised line, and errors
// that name their place.
#include <gtest/gtest.h>

#include "base/LineList.h"
#include "base/Sjis.h"
#include "common/Doubles.h"
#include "scenario/Loading.h"
#include "scenario/Utf8.h"

namespace {

// Byte-order mark: it makes a file read as UTF-8 even when only ASCII follows, and conversion
// strips it.
const std::string kBom = "\xEF\xBB\xBF";

TEST(Utf8Scenario, WhichFilesAreReadAsUtf8)
{
    struct Case {
        const char* why;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"plain ASCII reads the same either way", "Title\r\n.b bg.jpg\r\n", false},
        {"a byte-order mark before ASCII", kBom + "Title\n", true},
        {"a multi-byte sequence", "T\n\xE3\x80\x8C\xE3\x80\x8D\n", true},
        {"Shift-JIS text", S("題名\n「こんにちは」\n"), false},
        {"an overlong form is no UTF-8", "T\n\xE0\x80\xAF\n", false},
        {"a surrogate is no UTF-8", "T\n\xED\xA0\x80\n", false},
        {"a sequence cut at the end", "T\n\xE3\x80", false},
        {"only what precedes a NUL decides", std::string("T\n\xE3\x80\x8C\0\x82\xA0", 8), true},
        {"an empty file", "", false},
    };
    // Plain ASCII counts as not UTF-8 because its bytes need no conversion. Bytes after a NUL are
    // ignored, so the valid sequence before it decides.
    for (const Case& c : cases) EXPECT_EQ(IsUtf8Scenario(c.bytes), c.utf8) << c.why;
}

TEST(Utf8Scenario, ConvertsToTheBytesOfItsShiftJisTwin)
{
    const std::string text = "題名\r\n「ねえ」ー～\r\n.b 夕焼け.jpg\n";
    // The expected bytes come from S() on the same literal, so the converted UTF-8 must equal the
    // Shift-JIS encoding exactly, line endings included.
    EXPECT_EQ(ScenarioBytesToCp932(text, "a.snr"), S(text.c_str()));
    EXPECT_EQ(ScenarioBytesToCp932(kBom + text, "a.snr"), S(text.c_str()));
    EXPECT_EQ(ScenarioBytesToCp932(kBom + "T\n", "a.snr"), "T\n");
    // The wave dash that editors write is the full-width tilde of code page 932.
    EXPECT_EQ(ScenarioBytesToCp932("\xE3\x80\x9C", "a.snr"), "\x81\x60");
    // Shift-JIS and ASCII go through byte for byte, invalid bytes included.
    for (const std::string& bytes : {S("「題」\r\n"), std::string("a\xFF\x80\r\nb"), std::string("x\ny")})
        EXPECT_EQ(ScenarioBytesToCp932(bytes, "a.snr"), bytes);
}

TEST(Utf8Scenario, ACharacterWithoutShiftJisFormNamesItsLine)
{
    struct Case {
        std::string bytes;
        int line;
    } cases[] = {
        {"\xE2\x98\x83", 1},
        {"T\r\n「a」\r\nsnow \xE2\x98\x83\r\n", 3},
        {"T\ra\rb\r\n\xF0\x9F\x98\x80", 4},
        {kBom + "T\n\n\n\xE2\x98\x83", 4},
    };
    for (const Case& c : cases) {
        try {
            ScenarioBytesToCp932(c.bytes, "story.snr");
            // Reached only when the conversion returns instead of throwing EUnconvertibleChar.
            ADD_FAILURE() << "no error for line " << c.line;
        } catch (const EUnconvertibleChar& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_NE(e.Message().find("story.snr の " + std::to_string(c.line) + " 行目"), std::string::npos)
                << e.Message();
            // The offending character itself must also appear in the message.
            EXPECT_NE(e.Message().find(e.Character()), std::string::npos) << e.Message();
        }
    }
}

// Each normalised line with the author's line it came from.
using Traced = std::vector<std::pair<std::string, int>>;

// Each call writes the bytes to a fresh test folder under the given name, since the extension
// changes how text is normalised. It then returns each normalised line, converted back to UTF-8,
// with its author line.
Traced Trace(const std::string& name, const std::string& bytes)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + name, bytes);
    ScenarioText text = ReadScenarioText(folder + name);
    CompleteScenario(text);
    // Lines and Origins must stay parallel; the loop stops at the shorter one so a mismatch still
    // gives a comparable result.
    EXPECT_EQ(text.Lines.size(), text.Origins.size());
    Traced out;
    for (size_t i = 0; i < text.Lines.size() && i < text.Origins.size(); ++i)
        out.emplace_back(SjisToUtf8(text.Lines[i]), text.Origins[i]);
    return out;
}

TEST(LineOrigins, FollowTheNormaliserThroughInsertionsAndDeletions)
{
    const Traced got = Trace("s.snr",
                             "T\n"           // 1
                             "// note\n"     // 2
                             "a\n"           // 3
                             "「b」\n"       // 4
                             ".r\n"          // 5
                             ".o\n"          // 6
                             ".j x\n"        // 7
                             "**x\n");       // 8
    const Traced want = {
        {"T", 1},      {"a", 3},      {".w", 4},      {"「b」", 4},  {".w", 5},      {".d", 5},
        {".n 1", 6},   {".t 220", 6}, {".n 2", 6},    {".t 220", 6}, {".n 3", 6},    {".t 220", 6},
        {".n 4", 6},   {".t 220", 6}, {".n 5", 6},    {".w", 7},     {".d", 7},      {".j x", 7},
        {"**x", 8},    {".w", 8},     {".e", 8},
    };
    EXPECT_EQ(got, want);
}

TEST(LineOrigins, PaddingAndBrokenTextLines)
{
    EXPECT_EQ(Trace("e.snr", ""), (Traced{{"", 1}, {"", 1}, {"", 1}, {".w", 1}, {".e", 1}}));
    EXPECT_EQ(Trace("one.snr", "T\n.e\n"), (Traced{{"T", 1}, {".w", 2}, {".e", 2}, {"", 2}, {"", 2}, {"", 2}, {".w", 2}, {".e", 2}}));
    // A long paragraph of a plain text breaks into display lines of one author line.
    std::string longLine;
    for (int i = 0; i < 25; ++i) longLine += "あ";
    const Traced text = Trace("t.txt", "T\n" + longLine + "\nb\n");
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[1].second, 2);
    EXPECT_EQ(text[2].second, 2);
    EXPECT_EQ(text[3], (std::pair<std::string, int>{"b", 3}));
}

class ScenarioFileTest : public ::testing::Test {
protected:
    void SetUp() override { tp.Create(); }
    void Open(const std::string& path)
    {
        tp.Player->ScenarioPath = path;
        // Guarded routes errors to the test dialogs, where the tests read them, rather than
        // letting them escape.
        tp.Player->Guarded([&] { tp.Player->OpenScenario(); });
    }
    void Click() { tp.Player->Guarded([&] { tp.Player->UnlockInput(); tp.Player->Advance(); }); }
    TestPlayer tp;
};

TEST_F(ScenarioFileTest, RunTimeErrorsNameTheFileAndTheAuthorsLine)
{
    struct Case {
        const char* why;
        std::string text;
        std::string firstLine;
        int line;
    } cases[] = {
        {"a pause that is no number, after a comment and a page break", "T\n// c\na\n.r\nb\n.t x\n",
         "'x' は整数ではありません", 6},
        {"a missing picture after a fade shorthand", "T\n.o\n.b gone.jpg\n", "gone.jpg", 3},
        {"a flag number that is no number in a UTF-8 file", "題\n「あ」\n.f fx on\n", "は整数ではありません", 3},
    };
    for (const Case& c : cases) {
        tp.Dialogs.Messages.clear();
        Open(tp.WriteFile("place.snr", c.text));
        // Clicks at most five times, stopping as soon as a dialog has appeared, since some errors
        // surface only when their line runs.
        for (int i = 0; i < 5 && tp.Dialogs.Messages.empty(); ++i) Click();
        ASSERT_EQ(tp.Dialogs.Messages.size(), 1u) << c.why;
        const std::string& m = tp.Dialogs.Messages[0];
        const size_t nl = m.find('\n');
        ASSERT_NE(nl, std::string::npos) << c.why << ": " << m;
        EXPECT_NE(m.substr(0, nl).find(c.firstLine), std::string::npos) << c.why << ": " << m;
        EXPECT_EQ(m.substr(nl + 1), "place.snr " + std::to_string(c.line) + "行目") << c.why;
    }
}

TEST_F(ScenarioFileTest, Utf8TwinPlaysAndSavesAsItsShiftJisTwin)
{
    const std::string text = "題名\r\n「ねえ」ー～\r\n.w\r\n二行目\r\n";
    const std::string sjis = tp.WriteFile("sjis/story.snr", S(text.c_str()));
    const std::string utf8 = tp.WriteFile("utf8/story.snr", kBom + text);
    Open(sjis);
    const std::vector<std::string> sjisLines = tp.Player->Script->Lines.Lines();
    // tempsnr is rewritten by each open, so this copy is taken before the UTF-8 twin overwrites
    // it.
    const std::string sjisCopy = ReadFileBytes(tp.Folder + "tempsnr");
    tp.Player->Guarded([&] { tp.Player->SaveBookmark(1); });
    Open(utf8);
    EXPECT_EQ(tp.Player->Script->Lines.Lines(), sjisLines);
    EXPECT_EQ(ReadFileBytes(tp.Folder + "tempsnr"), sjisCopy);
    tp.Player->Guarded([&] { tp.Player->SaveBookmark(1); });
    // Only the two notices of the saves, no error.
    ASSERT_EQ(tp.Dialogs.Messages.size(), 2u);
    EXPECT_EQ(tp.Dialogs.Messages[0], tp.Dialogs.Messages[1]);
    EXPECT_EQ(ReadFileBytes(tp.Folder + "utf8/story.ssv"), ReadFileBytes(tp.Folder + "sjis/story.ssv"));
}

TEST_F(ScenarioFileTest, AnUnconvertibleCharacterStopsTheOpenWithItsLine)
{
    Open(tp.WriteFile("snow.snr", "T\n「雪」\n\xE2\x98\x83\n"));
    ASSERT_EQ(tp.Dialogs.Messages.size(), 1u);
    EXPECT_NE(tp.Dialogs.Messages[0].find("3 行目"), std::string::npos) << tp.Dialogs.Messages[0];
    // A failed open leaves the player unable to advance.
    EXPECT_FALSE(tp.Player->CanAdvance);
}

} // namespace
