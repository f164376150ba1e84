// Kills a process that writes one file over and over, at random moments,
// and checks what each kill left: the file as it was before the operation
// under way or as that operation made it, whole, and no temporary file that
// outlives the next write in the folder. Used by the kill stress program and,
// with fewer kills, by the base tests.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/LineList.h"

namespace killwriter {

// The writer goes through states 0, 1, 2, ...: state k is either "no file"
// or the file holding version k. Every eighth state removes the file and the
// next creates it anew, as a first save file is made; the others replace it
// or change it under the folder lock, as bookmarks and the recent list do.
inline bool Absent(long k) { return k % 8 == 7; }
inline bool Created(long k) { return k % 8 == 0; }
inline bool Updated(long k) { return k % 8 == 2 || k % 8 == 4; }

// Sizes from a few bytes to about 200 KB, so that kills land in writes of
// every length.
inline std::string Content(long k)
{
    TStringList l;
    l.Add("version " + std::to_string(k));
    const int lines = static_cast<int>((k * 7919) % 23) * ((k % 5 == 0) ? 400 : 3);
    for (int i = 0; i < lines; ++i) l.Add("line " + std::to_string(i) + " of version " + std::to_string(k) + " ....");
    l.Add("end " + std::to_string(k));
    return l.GetText();
}

struct Figures {
    int kills = 0;
    int foundBefore = 0;       // the state before the operation under way
    int foundAfter = 0;        // the state that operation made
    int foundAbsent = 0;       // of those, states without a file
    int torn = 0;              // anything else: must stay 0
    int straysAfterKill = 0;   // temporaries seen right after a kill
    int straysAfterWrite = 0;  // temporaries the next write left: must stay 0
    std::vector<std::string> problems;
};

inline std::vector<std::string> OtherEntries(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != ".." && n != name) found.push_back(n);
        }
        closedir(d);
    }
    return found;
}

// Reaches state k from state k - 1.
inline void Step(const std::string& path, long k)
{
    if (Absent(k)) {
        unlink(path.c_str());
    } else if (Created(k)) {
        CreateFileAtomically(path, Content(k));
    } else if (Updated(k)) {
        UpdateLinesFile(path, [&](TStringList& onDisk) { onDisk.SetText(Content(k)); });
    } else {
        WriteFileAtomically(path, Content(k));
    }
}

inline bool Holds(const std::string& path, long k)
{
    struct stat st{};
    if (Absent(k)) return lstat(path.c_str(), &st) != 0;
    try {
        return ReadFileBytes(path) == Content(k);
    } catch (...) {
        return false;
    }
}

// `kills` rounds in an empty folder: the parent writes a state, a child goes
// on from it until it is killed after a random wait of up to maxWaitUs.
inline Figures KillWhileWriting(const std::string& folder, int kills, unsigned seed, int maxWaitUs = 12000)
{
    Figures f;
    const std::string name = "story.ssv";
    const std::string path = folder + "/" + name;
    std::mt19937 random(seed);
    long state = 1;  // the parent's own write before every round
    for (int round = 0; round < kills; ++round) {
        // The next write in the folder: it must clear what the last kill left.
        if (Absent(state)) ++state;
        WriteFileAtomically(path, Content(state));
        const auto left = OtherEntries(folder, name);
        f.straysAfterWrite += static_cast<int>(left.size());
        for (const auto& n : left) f.problems.push_back("left after the next write: " + n);

        int reports[2];
        if (pipe(reports) != 0) {
            f.problems.push_back("no pipe");
            return f;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(reports[0]);
            for (long k = state + 1;; ++k) {
                try {
                    Step(path, k);
                } catch (...) {
                    _exit(3);
                }
                if (write(reports[1], &k, sizeof k) != sizeof k) _exit(4);
            }
        }
        close(reports[1]);
        usleep(std::uniform_int_distribution<int>(0, maxWaitUs)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ++f.kills;
        if (!WIFSIGNALED(status)) f.problems.push_back("the writer stopped by itself: " + std::to_string(status));
        long last = state, k = 0;
        while (read(reports[0], &k, sizeof k) == sizeof k) last = k;
        close(reports[0]);

        if (Holds(path, last)) {
            ++f.foundBefore;
            f.foundAbsent += Absent(last);
            state = last;
        } else if (Holds(path, last + 1)) {
            ++f.foundAfter;
            f.foundAbsent += Absent(last + 1);
            state = last + 1;
        } else {
            ++f.torn;
            f.problems.push_back("neither state " + std::to_string(last) + " nor the next after kill " +
                                 std::to_string(round));
            state = last + 1;
        }
        f.straysAfterKill += static_cast<int>(OtherEntries(folder, name).size());
        ++state;
    }
    if (Absent(state)) ++state;
    WriteFileAtomically(path, Content(state));
    f.straysAfterWrite += static_cast<int>(OtherEntries(folder, name).size());
    return f;
}

} // namespace killwriter
