#include "base/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "base/Sjis.h"

std::string ExtractFilePath(const std::string& path)
{
    size_t p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    std::string old = ExtractFileExt(path);
    return path.substr(0, path.size() - old.size()) + ext;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {

bool Exists(const std::string& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

bool IsPlainFile(const std::string& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Bytes from text[i] to the next character: two for a lead byte with its
// second byte. A "/" is no second byte, so a folder name in UTF-8 (whose last
// byte may look like a lead byte) never swallows the separator after it.
size_t CharLength(const std::string& text, size_t i)
{
    return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                   IsTrailByte(static_cast<unsigned char>(text[i + 1]))
               ? 2
               : 1;
}

// Where each piece of text begins when it is cut at "/" and at every "\" of its
// own; empty pieces are left out. The "\" of ソ, 表 or 能 stays inside its name.
std::vector<size_t> PieceStarts(const std::string& text, bool atSlashes)
{
    std::vector<size_t> starts;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size();) {
        const bool end = i == text.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(text[i]);
        if (end || c == '\\' || (atSlashes && c == '/')) {
            if (i > begin) starts.push_back(begin);
            begin = ++i;
        } else {
            i += CharLength(text, i);
        }
    }
    return starts;
}

// The piece beginning at start, up to the next separator.
std::string PieceAt(const std::string& text, size_t start, bool atSlashes)
{
    size_t i = start;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || (atSlashes && c == '/')) break;
        i += CharLength(text, i);
    }
    return text.substr(start, i - start);
}

// One part of a path inside the folder dir (which exists): the part as it is,
// converted from code page 932, or matched ignoring ASCII letter case.
std::string FindPart(const std::string& dir, const std::string& part)
{
    if (Exists(dir + part)) return part;
    std::string utf8 = SjisToUtf8(part);
    if (utf8 != part && Exists(dir + utf8)) return utf8;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string want1 = LowerAscii(part), want2 = LowerAscii(utf8), found;
    while (dirent* e = ::readdir(d)) {
        std::string name = LowerAscii(e->d_name);
        if (name == want1 || name == want2) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Appends to dir the name on disk of the part between two "/": the part
// whole, since on this system "\" may belong to a name, else its pieces
// between "\" separators as folders. False when something is not found.
bool FindComponent(std::string& dir, const std::string& component)
{
    std::string found = FindPart(dir, component);
    if (!found.empty()) {
        dir += found;
        return true;
    }
    const std::vector<size_t> starts = PieceStarts(component, false);
    if (starts.size() < 2) return false;
    for (size_t k = 0; k < starts.size(); ++k) {
        found = FindPart(dir, PieceAt(component, starts[k], false));
        if (found.empty()) return false;
        dir += found;
        if (k + 1 < starts.size()) dir += '/';
    }
    return true;
}

} // namespace

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).native();
    if (ec || folder.empty()) return path;  // the working folder is gone: keep what was given
    if (folder.back() != '/') folder += '/';
    return folder + path;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(AbsolutePath(path), ec);
    if (ec || canonical.empty()) return AbsolutePath(path);
    return canonical.native();
}

std::string ScenarioFileExt(const std::string& name)
{
    const std::vector<size_t> starts = PieceStarts(name, true);
    if (starts.empty()) return {};
    const size_t last = starts.back();
    // A separator at the very end leaves no last part.
    const std::string part = PieceAt(name, last, true);
    if (last + part.size() < name.size()) return {};
    return ExtractFileExt(part);
}

std::string ResolveScenarioFile(const std::string& path)
{
    if (path.empty() || Exists(path)) return path;
    std::string dir;
    size_t pos = 0;
    if (path[0] == '/') {
        dir = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty() && !FindComponent(dir, part)) return path;
        if (slash == std::string::npos) break;
        dir += '/';
        pos = slash + 1;
    }
    return dir;
}

std::string RelocateStoredName(const std::string& stored, const std::string& folder)
{
    if (stored.empty() || Exists(ResolveScenarioFile(stored))) return stored;
    std::vector<size_t> starts = PieceStarts(stored, true);
    // "C:" is where the story lay on Windows, never a folder inside it.
    if (!starts.empty()) {
        const std::string first = LowerAscii(PieceAt(stored, starts.front(), true));
        if (first.size() == 2 && first[0] >= 'a' && first[0] <= 'z' && first[1] == ':') starts.erase(starts.begin());
    }
    for (size_t start : starts) {
        // A longer tail names no file; a hand-edited line may hold megabytes.
        if (stored.size() - start > PATH_MAX) continue;
        const std::string candidate = folder + stored.substr(start);
        if (IsPlainFile(ResolveScenarioFile(candidate))) return candidate;
    }
    return stored;
}
