// A scenario is read a piece of about a megabyte at a time and never held
// whole: whatever falls on the border between two pieces, the lines, their
// author's lines, the working copy and the lines the player runs are those
// of the file read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/AtomicFile.h"
#include "base/LineList.h"
#include "base/Sjis.h"
#include "common/Doubles.h"
#include "scenario/LineBreak.h"
#include "scenario/Loading.h"
#include "scenario/Normalize.h"
#include "scenario/Utf8.h"

namespace {

constexpr size_t kPiece = 1 << 20;

// ASCII lines of 40 bytes and CR LF up to exactly `size` bytes.
std::string Filler(size_t size)
{
    std::string s;
    while (s.size() + 42 <= size) s += std::string(40, 'a' + static_cast<char>(s.size() / 42 % 26)) + "\r\n";
    s += std::string(size - s.size(), 'z');
    return s;
}

struct BorderCase {
    const char* what;
    std::string at;    // put so that it begins `offset` bytes after the first piece
    std::string tail;  // what follows
};

TEST(PieceReading, WhatFallsOnAPieceBorderReadsAsInTheWholeFile)
{
    const std::string kana = "\xE3\x81\x82";  // あ in UTF-8
    const BorderCase cases[] = {
        {"CR LF", "\r\n", "next\r\n"},
        {"a lone CR", "\r", "next\r\n"},
        {"a lone LF", "\n", "\nnext"},
        {"CR then CR LF", "\r\r\n", "x"},
        {"a NUL ends the text", std::string("end\0", 4), "never read\r\n"},
        {"a Shift-JIS character", S("「あ」"), "\r\n" + S("「い」") + "\r\n"},
        {"a UTF-8 character", kana + kana, "\r\n" + kana + "\r\n"},
        {"a UTF-8 character before a CR", kana + "\r", "\n" + kana},
        {"a UTF-8 character before a NUL", kana + std::string("\0", 1), "\xFF"},
    };
    const std::string folder = MakeTestFolder();
    for (const BorderCase& c : cases)
        for (long offset : {-3L, -2L, -1L, 0L, 1L})
            for (const char* name : {"s.snr", "t.txt"}) {
                const std::string bytes = Filler(static_cast<size_t>(static_cast<long>(kPiece) + offset)) + c.at + c.tail;
                WriteTestFile(folder + name, bytes);
                const bool plain = std::string(name) == "t.txt";
                const ScenarioText text = ReadScenarioText(folder + name);
                const std::vector<std::string> whole = WholeScenarioLines(bytes, plain);
                ASSERT_EQ(text.Lines.size(), whole.size()) << c.what << " at " << offset << " in " << name;
                EXPECT_TRUE(text.Lines == whole) << c.what << " at " << offset << " in " << name;
                ASSERT_EQ(text.Origins.size(), text.Lines.size());
                // Every filler line is one author's line, broken or not.
                EXPECT_EQ(text.Origins[1000], 1001) << c.what;
            }
}

TEST(PieceReading, AUtf8LineLongerThanAPieceAndAnErrorPastTheFirstPiece)
{
    const std::string folder = MakeTestFolder();
    std::string line;
    while (line.size() < 2 * kPiece + 5) line += "\xE3\x81\x82\xE3\x80\x8C";  // あ「
    WriteTestFile(folder + "long.txt", "T\r\n" + line + "\r\n.e\r\n");
    const ScenarioText text = ReadScenarioText(folder + "long.txt");
    EXPECT_TRUE(text.Lines == WholeScenarioLines("T\r\n" + line + "\r\n.e\r\n", true));
    EXPECT_EQ(text.Origins.back(), 3);

    // The snowman has no Shift-JIS form: the line is counted across pieces,
    // a CR LF cut by the border counting once.
    const std::string before = Filler(kPiece - 1) + "\r\n";
    const int lines = CountLineEnds(before);
    WriteTestFile(folder + "snow.snr", before + "a\rb\n\xE2\x98\x83\r\n");
    try {
        ReadScenarioText(folder + "snow.snr");
        ADD_FAILURE() << "no error";
    } catch (const EUnconvertibleChar& e) {
        EXPECT_EQ(e.Line(), lines + 3);
        EXPECT_NE(e.Message().find("snow.snr の " + std::to_string(lines + 3) + " 行目"), std::string::npos) << e.Message();
    }
}

// The player reads a long text into its compact store while it writes the
// working copy: both are what the whole file gives.
TEST(PieceReading, TheOpenedTextIsTheWholeFilesAndSoIsItsWorkingCopy)
{
    TestPlayer tw;
    tw.Create();
    std::string bytes = S("題名") + "\r\n";
    for (int i = 0; bytes.size() < 3 * kPiece; ++i) {
        bytes += (i % 7 == 0 ? S("「") : S("　")) + std::string(30 + i % 90, static_cast<char>('a' + i % 26)) + "\r\n";
        if (i % 11 == 0) bytes += "\r\n";
    }
    const std::string path = tw.WriteFile("novel.txt", bytes);
    tw.Player->Guarded([&] { tw.Player->DropFile(path); });
    ASSERT_TRUE(tw.Dialogs.Messages.empty());

    ScenarioText whole;
    whole.Lines = WholeScenarioLines(bytes, true);
    std::string copy;
    for (const std::string& line : whole.Lines) copy += line + "\r\n";
    EXPECT_TRUE(ReadFileBytes(tw.Folder + "tempsnr") == copy);
    whole.Origins.assign(whole.Lines.size(), 1);
    CompleteScenario(whole);
    EXPECT_TRUE(tw.Player->Script->Lines.Lines() == whole.Lines);
    EXPECT_EQ(tw.Player->Script->Origins.size(), whole.Lines.size());
}

// The working copy is written while the file is read: a file that fails
// part-way, past the first piece, leaves the copy of the story before it and
// no temporary file, whether the temporary has a name or not.
TEST(PieceReading, AReadThatFailsPartWayLeavesTheOldWorkingCopy)
{
    for (const bool named : {false, true}) {
        TestPlayer tw;
        tw.Create();
        UseNamedTemporariesForTesting(named);
        tw.Player->Guarded([&] { tw.Player->DropFile(tw.WriteFile("first.snr", "T\nfirst\n")); });
        const std::string before = ReadFileBytes(tw.Folder + "tempsnr");
        ASSERT_EQ(before.substr(0, 10), "T\r\nfirst\r\n");
        const auto entries = [&] {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(tw.Folder)) names.push_back(e.path().filename());
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::string snow = tw.WriteFile("snow.snr", Filler(2 * kPiece) + "\n\xE2\x98\x83\n");
        const std::vector<std::string> folder = entries();
        tw.Player->Guarded([&] { tw.Player->DropFile(snow); });
        UseNamedTemporariesForTesting(false);
        ASSERT_EQ(tw.Dialogs.Messages.size(), 1u) << named;
        EXPECT_NE(tw.Dialogs.Messages[0].find("は Shift-JIS で表せません"), std::string::npos) << tw.Dialogs.Messages[0];
        EXPECT_EQ(ReadFileBytes(tw.Folder + "tempsnr"), before) << named;
        EXPECT_EQ(entries(), folder) << "nothing left beside the working copy, named " << named;
        EXPECT_FALSE(tw.Player->CanAdvance);
    }
}

} // namespace
