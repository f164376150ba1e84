// Stories as they were passed around: an LZH or ZIP archive, or a
// self-extracting .exe holding one. An archive is unpacked once into a folder
// of the user's cache and played from there; nothing the reader keeps (the
// save file, the reading state) lives in the cache, so clearing it loses
// nothing.
//
// Unpacking trusts nothing the archive says: no name may leave the folder
// (no "..", no absolute name, no drive), links are never made nor followed,
// every file's bytes are counted against the size the archive gives it, and
// the whole is bounded in size and in how far it may grow over the bytes
// read. An archive that breaks any of these is refused as a whole, with a
// message that says why, and what was unpacked of it so far is removed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"

// An archive that cannot be opened or is refused; the text says why.
class EArchiveError : public Exception { using Exception::Exception; };

struct TUnpackLimits {
    uint64_t MostBytes = uint64_t(2) << 30;  // all files together
    uint64_t MostEntries = 100000;
    // Past RatioFreeBytes, the files may be at most MostRatio times the bytes
    // read from the archive so far: a bomb is stopped long before MostBytes.
    uint64_t MostRatio = 200;
    uint64_t RatioFreeBytes = uint64_t(64) << 20;
};

// ".lzh", ".lha", ".zip" or ".exe", in any letter case.
bool IsArchiveFileName(const std::string& path);

// A scenario inside an archive, named as a path that goes through the archive
// file: "/dl/story.lzh/main.snr". The recent list keeps this name.
struct TArchiveMember {
    std::string Archive;  // the archive file
    std::string Member;   // the path inside it, "/" between folders, UTF-8
};
// The archive file a path goes through, with the rest of the path; nothing
// when no leading part of it is an existing file named as an archive.
std::optional<TArchiveMember> SplitArchiveMember(const std::string& path);
std::string JoinArchiveMember(const TArchiveMember& m);
// The parts of a member's name, "/" or "\" between them; raises EArchiveError
// for a name that leads out of the archive's folder.
std::vector<std::string> MemberParts(const std::string& member);

struct TUnpacked {
    std::string Folder;                  // the unpacked files, with its trailing "/"
    std::vector<std::string> Scenarios;  // the .snr and .txt files inside, most likely first
    bool Reused = false;                 // unpacked before, and the archive unchanged since
};

// The user's cache folder for unpacked archives, with its trailing "/":
// $XDG_CACHE_HOME/qorix/archives/ (by default ~/.cache/qorix/archives/).
std::string DefaultArchiveCache();
// The user's data folder for what the reader keeps of an archive whose own
// folder cannot be written: $XDG_DATA_HOME/qorix/archives/.
std::string DefaultArchiveData();

// Unpacks archive into a folder of cacheRoot named by its identity (its
// path, size, change time and inode), or reuses the folder made before.
// Raises EArchiveError.
TUnpacked UnpackArchive(const std::string& archive, const std::string& cacheRoot, const TUnpackLimits& limits = {});

// The scenario files under folder, as paths relative to it, most likely
// first: one named in a text beside it, then the shallowest, .snr before
// .txt, then by name; a text that names another scenario (a read-me) last.
std::vector<std::string> ScenariosIn(const std::string& folder);

// Removes the oldest unpacked archives (by last use) until those in cacheRoot
// take at most mostBytes; keep (a folder of cacheRoot) is never removed.
void BoundArchiveCache(const std::string& cacheRoot, uint64_t mostBytes, const std::string& keep);
constexpr uint64_t kMostArchiveCacheBytes = uint64_t(1) << 30;

// Where the save file of a scenario inside archive goes: a folder beside the
// archive ("story.lzh.saves/") when the archive's folder can be written,
// else a folder of dataRoot named by the archive's path. The member's own
// folders are kept below it, so two archives, or two folders of one archive,
// holding the same scenario name never share a save file. The folders are
// made; the path returned has the member's extension replaced by ext.
std::string ArchiveSavePath(const TArchiveMember& m, const std::string& dataRoot, const std::string& ext);
