// The folders of src/ are layers, and a file includes only from its own layer
// or those below it, so that no circle of folders can come back:
//
//   base (0); widgets, scenario (1); interp, present, persist (2);
//   player (3); tools, shell (4).
//
// Folders of one layer may include one another, but never in a circle. The
// few files that still include from above are listed as debts: each must
// still offend (a paid debt fails until it leaves the list, so the list only
// shrinks), and any other upward include fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const std::map<std::string, int> kLayers = {
    {"base", 0},   {"widgets", 1}, {"scenario", 1}, {"interp", 2}, {"present", 2},
    {"persist", 2}, {"player", 3},  {"tools", 4},    {"shell", 4},
};

// An include that is allowed for now, though it goes up a layer.
struct Debt {
    std::string file;    // under src/
    std::string header;  // as the include names it
};

// The player's operations still live in the folders of their subsystems and
// reach the player through its header.
const std::vector<Debt> kDebts = {};

struct Source {
    std::string path;  // under src/, with "/" between folders
    std::string text;
};

std::string TopFolder(const std::string& path)
{
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

struct Include {
    std::string file;    // the including file, under src/
    int line;            // 1-based
    std::string header;  // as written
    std::string folder;  // the folder of src/ it reaches
    std::string Where() const { return "src/" + file + ":" + std::to_string(line) + ": includes \"" + header + "\""; }
};

// The folder of src/ an include reaches, if any: a name relative to the
// including file ("../player/Player.h", "Sibling.h") or to src/.
std::optional<std::string> ReachedFolder(const std::string& file, const std::string& header,
                                         const std::set<std::string>& folders)
{
    namespace fs = std::filesystem;
    const std::string beside = fs::path(file).parent_path().append(header).lexically_normal().generic_string();
    const bool relative = header.rfind("./", 0) == 0 || header.rfind("../", 0) == 0 || header.find('/') == std::string::npos;
    const std::string named = relative ? beside : fs::path(header).lexically_normal().generic_string();
    const std::string folder = TopFolder(named);
    if (folder.empty() || !folders.count(folder)) return std::nullopt;  // a system or library header
    return folder;
}

std::vector<Include> ReadIncludes(const std::vector<Source>& sources, const std::set<std::string>& folders)
{
    static const std::regex directive(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Include> out;
    for (const Source& s : sources) {
        size_t start = 0;
        for (int line = 1; start <= s.text.size(); ++line) {
            size_t end = s.text.find('\n', start);
            if (end == std::string::npos) end = s.text.size();
            const std::string text = s.text.substr(start, end - start);
            std::smatch m;
            if (std::regex_search(text, m, directive)) {
                if (auto folder = ReachedFolder(s.path, m[1].str(), folders))
                    out.push_back({s.path, line, m[1].str(), *folder});
            }
            start = end + 1;
        }
    }
    return out;
}

// Every breach of the layers among the sources, one line each; none when
// they keep to them.
std::vector<std::string> LayeringProblems(const std::vector<Source>& sources, const std::vector<Debt>& debts)
{
    std::vector<std::string> problems;
    std::set<std::string> folders;
    for (const Source& s : sources) {
        const std::string folder = TopFolder(s.path);
        folders.insert(folder);
        if (!kLayers.count(folder)) problems.push_back("src/" + s.path + ": the folder \"" + folder + "\" has no layer");
    }
    const auto layerOf = [](const std::string& folder) {
        const auto it = kLayers.find(folder);
        return it == kLayers.end() ? -1 : it->second;
    };

    std::set<size_t> debtsOwed;
    // Same-layer includes between two folders: the first one seen of each pair.
    std::map<std::string, std::map<std::string, std::string>> sideways;
    for (const Include& inc : ReadIncludes(sources, folders)) {
        const std::string from = TopFolder(inc.file);
        const int mine = layerOf(from), theirs = layerOf(inc.folder);
        if (mine < 0 || theirs < 0) continue;  // said above
        if (theirs > mine) {
            const auto debt = std::find_if(debts.begin(), debts.end(), [&](const Debt& d) {
                return d.file == inc.file && d.header == inc.header;
            });
            if (debt != debts.end()) {
                debtsOwed.insert(static_cast<size_t>(debt - debts.begin()));
                continue;
            }
            problems.push_back(inc.Where() + ": " + from + " (layer " + std::to_string(mine) + ") may not include " +
                               inc.folder + " (layer " + std::to_string(theirs) + ")");
        } else if (theirs == mine && inc.folder != from) {
            sideways[from].emplace(inc.folder, inc.Where());
        }
    }
    for (size_t i = 0; i < debts.size(); ++i)
        if (!debtsOwed.count(i))
            problems.push_back("src/" + debts[i].file + " no longer includes \"" + debts[i].header +
                               "\" from above: remove the debt from the list");

    // A circle of folders through same-layer includes: a depth-first walk
    // that meets a folder still on its path.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        for (const auto& [next, where] : sideways[folder]) {
            if (state[next] == 1) {
                const auto begin = std::find(path.begin(), path.end(), next);
                std::string circle, evidence;
                for (auto it = begin; it != path.end(); ++it) {
                    const std::string& to = it + 1 == path.end() ? next : *(it + 1);
                    circle += *it + " -> ";
                    evidence += "\n  " + sideways[*it][to];
                }
                problems.push_back("the folders include one another in a circle: " + circle + next + evidence);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& [folder, layer] : kLayers)
        if (state[folder] == 0) visit(folder);
    return problems;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::vector<Source> ReadSourceTree(const std::string& src)
{
    std::vector<Source> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        sources.push_back({std::filesystem::relative(entry.path(), src).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return sources;
}

} // namespace

// The checker itself, on small made-up trees.
TEST(Layering, CheckerFindsEveryKindOfBreach)
{
    const Source player{"player/Player.h", "#pragma once\n"};
    const Source checker{"tools/Checker.h", "#pragma once\n"};
    struct Case {
        const char* why;
        std::vector<Source> sources;
        std::vector<Debt> debts;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"downward and same-folder includes are fine",
         {player, {"player/Player.cpp", "#include \"player/Player.h\"\n#include \"base/Errors.h\"\n#include \"Player.h\"\n"},
          {"base/Errors.h", "#include <sys/stat.h>\n#include <QtGui/QImage>\n"}},
         {},
         {}},
        {"an upward include names the file, the line and the header",
         {player, {"base/Paths.cpp", "#include <string>\n\n#include \"player/Player.h\"\n"}},
         {},
         {"src/base/Paths.cpp:3: includes \"player/Player.h\": base (layer 0) may not include player (layer 3)"}},
        {"angle brackets, spaces after the hash and relative names count too",
         {player, checker,
          {"interp/A.cpp", "# include <tools/Checker.h>\n  #include \"../player/Player.h\"\n"}},
         {},
         {"src/interp/A.cpp:1: includes \"tools/Checker.h\": interp (layer 2) may not include tools (layer 4)",
          "src/interp/A.cpp:2: includes \"../player/Player.h\": interp (layer 2) may not include player (layer 3)"}},
        {"an include in a comment is no include",
         {player, {"base/A.cpp", "// #include \"player/Player.h\"\n/* see player/Player.h */\n"}},
         {},
         {}},
        {"a debt still owed is allowed",
         {player, {"interp/Commands.cpp", "#include \"player/Player.h\"\n"}},
         {{"interp/Commands.cpp", "player/Player.h"}},
         {}},
        {"a debt covers only its own header",
         {player, checker, {"interp/Commands.cpp", "#include \"player/Player.h\"\n#include \"tools/Checker.h\"\n"}},
         {{"interp/Commands.cpp", "player/Player.h"}},
         {"src/interp/Commands.cpp:2: includes \"tools/Checker.h\": interp (layer 2) may not include tools (layer 4)"}},
        {"a debt paid must leave the list",
         {player, {"interp/Commands.cpp", "#include \"interp/CommandTable.h\"\n"}, {"interp/CommandTable.h", ""}},
         {{"interp/Commands.cpp", "player/Player.h"}},
         {"src/interp/Commands.cpp no longer includes \"player/Player.h\" from above: remove the debt from the list"}},
        {"same-layer folders may include one another one way",
         {{"interp/A.cpp", "#include \"persist/B.h\"\n"}, {"persist/B.h", "#include \"base/C.h\"\n"}, {"base/C.h", ""}},
         {},
         {}},
        {"two same-layer folders including each other form a circle",
         {{"interp/A.cpp", "#include \"persist/B.h\"\n"}, {"persist/B.h", "\n#include \"interp/A.h\"\n"},
          {"interp/A.h", ""}},
         {},
         {"the folders include one another in a circle: interp -> persist -> interp\n"
          "  src/interp/A.cpp:1: includes \"persist/B.h\"\n"
          "  src/persist/B.h:2: includes \"interp/A.h\""}},
        {"and so do three",
         {{"interp/A.cpp", "#include \"present/B.h\"\n"}, {"present/B.h", "#include \"persist/C.h\"\n"},
          {"persist/C.h", "#include \"interp/A.h\"\n"}, {"interp/A.h", ""}},
         {},
         {"the folders include one another in a circle: interp -> present -> persist -> interp\n"
          "  src/interp/A.cpp:1: includes \"present/B.h\"\n"
          "  src/present/B.h:1: includes \"persist/C.h\"\n"
          "  src/persist/C.h:1: includes \"interp/A.h\""}},
        {"a folder without a layer is named",
         {{"audio/Mixer.cpp", "#include \"base/Errors.h\"\n"}, {"base/Errors.h", ""}},
         {},
         {"src/audio/Mixer.cpp: the folder \"audio\" has no layer"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LayeringProblems(c.sources, c.debts), c.problems) << c.why;
}

TEST(Layering, EveryFileIncludesOnlyFromItsLayerOrBelow)
{
    const std::string src = std::string(QORIX_SOURCE_DIR) + "/src";
    const std::vector<Source> sources = ReadSourceTree(src);
    // Every layered folder was read, so that a wrong path cannot pass.
    std::set<std::string> read;
    for (const Source& s : sources) read.insert(TopFolder(s.path));
    for (const auto& [folder, layer] : kLayers) EXPECT_TRUE(read.count(folder)) << "no sources in src/" << folder;
    const std::vector<std::string> problems = LayeringProblems(sources, kDebts);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}
