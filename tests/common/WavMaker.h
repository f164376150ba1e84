// Writes small WAV files for the audio tests and benchmarks: 16-bit PCM,
// stereo, both channels the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline void PutLe16(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutLe32(std::string& s, uint32_t v)
{
    PutLe16(s, static_cast<int>(v & 0xFFFF));
    PutLe16(s, static_cast<int>(v >> 16));
}

// The whole file: one sample value per frame, at rate frames a second.
inline std::string StereoWav(const std::vector<int>& frames, int rate)
{
    std::string data;
    for (int v : frames) {
        PutLe16(data, v);
        PutLe16(data, v);
    }
    std::string wav = "RIFF";
    PutLe32(wav, static_cast<uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    PutLe32(wav, 16);
    PutLe16(wav, 1);  // PCM
    PutLe16(wav, 2);
    PutLe32(wav, static_cast<uint32_t>(rate));
    PutLe32(wav, static_cast<uint32_t>(rate * 4));
    PutLe16(wav, 4);
    PutLe16(wav, 16);
    wav += "data";
    PutLe32(wav, static_cast<uint32_t>(data.size()));
    return wav + data;
}
