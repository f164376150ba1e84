// How soon the end of a track is seen and the track heard again: the silence
// between two plays when the caller restarts the track as soon as the player
// reports it stopped, in the mixer's own output (SDL's disk driver), for a
// WAV and an OGG. Each pair of samples is one restart on a quiet machine and
// one with two busy processes beside it, turn about; the median and the
// maximum of each side are printed, and the ratio of medians.
//
//   build-bench/bench/bench_audio [PAIRS]     (default 15)
//
// The tests check only that the end is reported and the restart mixed in
// order (tests/present/MusicPlayerTest.cpp); the figure lives here, where a
// loaded machine makes it larger and fails nothing.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/WavMaker.h"
#include "present/MusicPlayer.h"

namespace {

constexpr int kRate = 44100;

// A 100 ms tone of 441 Hz, 16-bit stereo at the device rate.
std::string ToneWav()
{
    std::vector<int> frames;
    for (int i = 0; i < kRate / 10; ++i) frames.push_back(static_cast<int>(16000 * std::sin(2 * M_PI * i / 100.0)));
    return StereoWav(frames, kRate);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The silence in ms between the first play and its restart in the output.
double GapMs(const std::string& out)
{
    const std::string raw = ReadAll(out);
    long firstEnd = -1, lastLoud = -1, gapFrames = -1;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        const long frame = static_cast<long>(i / 4);
        if (std::abs(s) <= 300) continue;
        if (lastLoud >= 0 && frame - lastLoud > kRate / 200 && firstEnd < 0) {
            firstEnd = lastLoud;
            gapFrames = frame - firstEnd;
        }
        lastLoud = frame;
    }
    return gapFrames < 0 ? -1 : gapFrames * 1000.0 / kRate;
}

// One restart: plays the file, restarts it when its end is reported, and
// returns the silence heard between.
double OneRestart(const std::string& file, const std::string& out)
{
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        auto music = CreateMusicPlayer();
        music->SetFileName(file);
        music->Open();
        music->Play();
        while (music->Mode() != TMPModes::mpStopped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        music->Play();
        while (music->Mode() != TMPModes::mpStopped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return GapMs(out);
}

std::vector<pid_t> Busy(int n)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t p = fork();
        if (p == 0)
            for (volatile unsigned long x = 0;; x = x + 1) {
            }
        pids.push_back(p);
    }
    return pids;
}

void Stop(const std::vector<pid_t>& pids)
{
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    char tmpl[] = "/tmp/qorix-bench-audio-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    std::ofstream(dir + "tone.wav", std::ios::binary) << ToneWav();
    const struct {
        const char* what;
        std::string file;
    } formats[] = {{"WAV", dir + "tone.wav"}, {"OGG", std::string(QORIX_SOURCE_DIR) + "/tests/data/audio/tone440.ogg"}};
    std::printf("%-4s %6s  %20s  %20s  %s\n", "", "pairs", "quiet median / max", "2 busy median / max",
                "busy / quiet (medians)");
    for (const auto& f : formats) {
        std::vector<double> quiet, busy;
        for (int i = 0; i < pairs; ++i) {
            quiet.push_back(OneRestart(f.file, dir + "out.raw"));
            const auto pids = Busy(2);
            busy.push_back(OneRestart(f.file, dir + "out.raw"));
            Stop(pids);
        }
        std::printf("%-4s %6d  %8.1f / %6.1f ms  %8.1f / %6.1f ms  %.2f\n", f.what, pairs, Median(quiet),
                    *std::max_element(quiet.begin(), quiet.end()), Median(busy),
                    *std::max_element(busy.begin(), busy.end()), Median(busy) / std::max(Median(quiet), 0.001));
    }
    std::remove((dir + "tone.wav").c_str());
    std::remove((dir + "out.raw").c_str());
    rmdir(dir.c_str());
    return 0;
}
