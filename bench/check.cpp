// qorix --check at the scale of a novel: a shuffled valid story of a quarter
// of a million and of a million author's lines (jumps up and down the whole
// file), checked as alternating pairs in one run. The check is linear when the
// larger takes about four times the smaller, or grows no more than the floor:
// reading the same files as the player does (ReadScript) and nothing else,
// whose growth is the memory system's share as the data outgrow the caches.
//
//   cmake -B build-bench -DQORIX_BENCH=ON -DQORIX_TESTS=OFF && cmake --build build-bench --target bench_check
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_check [PAIRS] [LINES]
//
// Figures: see bench/README.md.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/StoryMaker.h"
#include "scenario/Script.h"
#include "tools/Checker.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Seconds to check the file; the check must find it clean.
double Check(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Finding> found = CheckScenario(path);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!found.empty()) {
        std::fprintf(stderr, "%s: %zu findings, the first at line %d: %s\n", path.c_str(), found.size(), found[0].Line,
                     found[0].Text.c_str());
        std::exit(1);
    }
    return s;
}

double Read(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const TScriptRef script = ReadScript(path);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (script->Count() < 3) std::exit(1);  // never: a story has its lines
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int large = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 1000000;
    const int small = large / 4;
    char folder[] = "/tmp/qorix-bench-check-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string smallPath = std::string(folder) + "/quarter.snr", largePath = std::string(folder) + "/whole.snr";
    std::ofstream(smallPath, std::ios::binary) << ValidStory(small, 7);
    std::ofstream(largePath, std::ios::binary) << ValidStory(large, 7);
    std::vector<double> a, b, ra, rb;
    for (int k = 0; k < pairs; ++k) {
        // The first of a pair swaps every time.
        if (k % 2 == 0) {
            a.push_back(Check(smallPath));
            b.push_back(Check(largePath));
            ra.push_back(Read(smallPath));
            rb.push_back(Read(largePath));
        } else {
            rb.push_back(Read(largePath));
            ra.push_back(Read(smallPath));
            b.push_back(Check(largePath));
            a.push_back(Check(smallPath));
        }
    }
    std::printf("%d pairs, seconds, median / minimum\n", pairs);
    std::printf("  check %7d lines: %.2f / %.2f\n", small, Median(a), Minimum(a));
    std::printf("  check %7d lines: %.2f / %.2f\n", large, Median(b), Minimum(b));
    std::printf("  read  %7d lines: %.2f / %.2f (the floor)\n", small, Median(ra), Minimum(ra));
    std::printf("  read  %7d lines: %.2f / %.2f\n", large, Median(rb), Minimum(rb));
    std::printf("  check, 4 x the lines: %.2f x median, %.2f x minimum\n", Median(b) / Median(a), Minimum(b) / Minimum(a));
    std::printf("  read,  4 x the lines: %.2f x median, %.2f x minimum\n", Median(rb) / Median(ra), Minimum(rb) / Minimum(ra));
    std::remove(smallPath.c_str());
    std::remove(largePath.c_str());
    ::rmdir(folder);
    return 0;
}
