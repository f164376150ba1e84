// The command table: every row says what it does, where the run goes and what
// the checker checks, and every command is in README.md's command table and in
// the manual page. Flag names as ".f" and ".!" read them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "interp/CommandTable.h"
#include "interp/FlagName.h"

namespace {

std::string Name(const TCommand& row)
{
    return "\"" + std::string(row.Head) + "\"";
}

// The flows after which the run stops for the reader.
bool FlowStops(TFlow flow)
{
    return flow == TFlow::Ends || flow == TFlow::Waits || flow == TFlow::OffersChoice;
}

TEST(CommandTable, EveryRowSaysWhatItDoesWhereItGoesAndWhatIsChecked)
{
    ASSERT_FALSE(CommandTable().empty());
    for (const TCommand& row : CommandTable()) {
        EXPECT_TRUE(row.Head.size() == 2 && row.Head[0] == '.') << Name(row) << " is not a dot and one byte";
        EXPECT_NE(row.Run, nullptr) << Name(row) << " does nothing";
        EXPECT_TRUE(row.Flow != TFlow::Unset) << Name(row) << " has no kind of flow";
        EXPECT_TRUE(row.Check != TCheck::Unset) << Name(row) << " has no check";
        if (row.Flow != TFlow::Unset) {
            EXPECT_EQ(row.Stops, FlowStops(row.Flow)) << Name(row) << " stops the run unlike its kind of flow";
        }
        // A check of the argument needs an argument to check.
        if (row.Check == TCheck::Argument) {
            EXPECT_TRUE(row.Argument != TArgument::None) << Name(row) << " checks an argument it does not read";
        }
        if (row.Argument == TArgument::Level) {
            EXPECT_TRUE(row.Fallback >= 1 && row.Fallback <= 5) << Name(row) << " falls back to level " << row.Fallback;
        } else {
            EXPECT_EQ(row.Fallback, 0) << Name(row) << " has a fallback level but reads no level";
        }
        EXPECT_EQ(row.Argument == TArgument::Picture, row.Picture != TPictureKind::None)
            << Name(row) << ": a picture kind goes with a picture argument, and only with one";
    }
}

TEST(CommandTable, EachHeadIsOneRowAndFoundByItsHead)
{
    std::set<std::string_view> heads;
    for (const TCommand& row : CommandTable()) {
        EXPECT_TRUE(heads.insert(row.Head).second) << Name(row) << " has two rows";
        EXPECT_EQ(FindCommand(row.Head), &row) << Name(row);
    }
    for (const char* head : {"", ".", ".z", ".B", ". ", ".bb", "b", "**", "//"})
        EXPECT_EQ(FindCommand(head), nullptr) << "\"" << head << "\"";
}

std::string ReadSourceFile(const std::string& name)
{
    std::ifstream in(std::string(QORIX_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The heads of README.md's command table: the first two bytes inside the
// backquotes of each row ("| `.b room.jpg` | ...").
std::set<std::string> ReadmeHeads()
{
    std::istringstream in(ReadSourceFile("README.md"));
    std::set<std::string> heads;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| command | what it does |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        if (line.rfind("| `", 0) == 0 && line.size() >= 5) heads.insert(line.substr(3, 2));
    }
    return heads;
}

// The heads of the manual page's SCENARIO COMMANDS: the tag after each ".TP",
// without its font macro, "\&" and quotes (".BI \&.t " ms"" is ".t").
std::set<std::string> ManualHeads()
{
    std::istringstream in(ReadSourceFile("docs/qorix.1"));
    std::set<std::string> heads;
    bool inSection = false, tag = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) {
            if (inSection) break;
            inSection = line == ".SH SCENARIO COMMANDS";
            continue;
        }
        if (!inSection) continue;
        if (line == ".TP") {
            tag = true;
            continue;
        }
        if (!tag) continue;
        tag = false;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::string word;
        for (size_t k = blank + 1; k < line.size(); ++k) {
            if (line.compare(k, 2, "\\&") == 0) {
                ++k;
                continue;
            }
            if (line[k] == '"') continue;
            if (line[k] == ' ') break;
            word += line[k];
        }
        heads.insert(word.substr(0, 2));
    }
    return heads;
}

TEST(CommandTable, EveryCommandIsInTheReadmeAndTheManualPage)
{
    const std::set<std::string> readme = ReadmeHeads(), manual = ManualHeads();
    // Without any, the files moved or their tables changed shape.
    ASSERT_FALSE(readme.empty()) << "README.md has no command table";
    ASSERT_FALSE(manual.empty()) << "docs/qorix.1 has no SCENARIO COMMANDS";
    for (const TCommand& row : CommandTable()) {
        const std::string head(row.Head);
        EXPECT_TRUE(readme.count(head)) << Name(row) << " is missing from README.md's command table";
        EXPECT_TRUE(manual.count(head)) << Name(row) << " is missing from the manual page's SCENARIO COMMANDS";
    }
}

// ParseFlagName: the letter at byte 1, the number at bytes 2 and 3 read as
// StrToInt reads them.
struct FlagCase {
    const char* argument;
    TFlagSet set;
    const char* digits;
    std::optional<int> number;
    bool valid;
};

std::ostream& operator<<(std::ostream& o, const FlagCase& c)
{
    return o << "\"" << c.argument << "\"";
}

class FlagNameTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagNameTest, ReadsTheSetAndTheNumber)
{
    const FlagCase& c = GetParam();
    const TFlagName name = ParseFlagName(c.argument);
    EXPECT_EQ(name.Set, c.set);
    EXPECT_EQ(name.Letter + name.Digits, std::string(c.argument).substr(0, 3));
    EXPECT_EQ(name.Digits, c.digits);
    EXPECT_EQ(name.Number, c.number);
    EXPECT_EQ(name.Valid(), c.valid);
    EXPECT_EQ(name.Count, c.set == TFlagSet::Story ? kStoryFlagCount : c.set == TFlagSet::Global ? kGlobalFlagCount : 0);
}

constexpr TFlagSet kStory = TFlagSet::Story, kGlobal = TFlagSet::Global, kNoSet = TFlagSet::None;

INSTANTIATE_TEST_SUITE_P(
    Names, FlagNameTest,
    ::testing::Values(FlagCase{"f00", kStory, "00", 0, true}, FlagCase{"f49 on", kStory, "49", 49, true},
                      FlagCase{"f50", kStory, "50", 50, false}, FlagCase{"g00", kGlobal, "00", 0, true},
                      FlagCase{"g29 off", kGlobal, "29", 29, true}, FlagCase{"g30", kGlobal, "30", 30, false},
                      FlagCase{"f1", kStory, "1", 1, true}, FlagCase{"f 1", kStory, " 1", 1, true},
                      FlagCase{"g$1", kGlobal, "$1", 1, true}, FlagCase{"f-1", kStory, "-1", -1, false},
                      FlagCase{"fab", kStory, "ab", std::nullopt, false}, FlagCase{"f", kStory, "", std::nullopt, false},
                      FlagCase{"x01", kNoSet, "01", 1, false}, FlagCase{"F01", kNoSet, "01", 1, false},
                      FlagCase{"", kNoSet, "", std::nullopt, false}));

} // namespace
