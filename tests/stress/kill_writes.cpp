// kill -9 at random moments of the player's writes: a writer replaces,
// changes under the folder lock and creates one file again and again and is
// killed after a random wait, 580 times for each kind of temporary file.
// After every kill the file must be the one before or the one after, whole;
// what a kill left must be gone after the next write in the folder.
// Not part of the test suite (the base tests run a short version); built
// and run by tests/stress/run-stress. Exits 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "stress/KillWriter.h"

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 580;
    const char* base = argc > 2 ? argv[2] : "/tmp";
    bool failed = false;
    for (bool named : {false, true}) {
        UseNamedTemporariesForTesting(named);
        const std::string dir = std::string(base) + "/qorix-kill-XXXXXX";
        std::string tmpl = dir;
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        const auto f = killwriter::KillWhileWriting(tmpl, kills, named ? 2 : 1);
        std::printf("%s temporaries in %s: %d kills; file as before the operation %d, as after it %d "
                    "(of these %d without a file), torn %d; temporaries right after a kill %d, "
                    "after the next write %d\n",
                    named ? "named" : "unnamed", base, f.kills, f.foundBefore, f.foundAfter, f.foundAbsent, f.torn,
                    f.straysAfterKill, f.straysAfterWrite);
        for (const auto& p : f.problems) std::printf("  %s\n", p.c_str());
        failed |= f.torn != 0 || f.straysAfterWrite != 0 || !f.problems.empty() || f.kills != kills;
        std::filesystem::remove_all(tmpl);
    }
    return failed ? 1 : 0;
}
