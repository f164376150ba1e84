// Writes long valid scenarios (UTF-8) for the checker's tests and benchmark:
// sections of text, a flag set and tested, a choice and jumps, in shuffled
// order so that the jumps go up and down the whole file. Every line is
// reached, every label used, every flag set and tested, and every path ends.
#pragma once
#include <algorithm>
#include <random>
#include <string>
#include <vector>

inline std::string ValidStorySection(int k, int count)
{
    const std::string n = std::to_string(k), next = std::to_string(k + 1);
    if (k == count) return "**s" + n + "\nおわり。\n.e\n";
    const std::string flag = std::string("f") + (k % 50 < 10 ? "0" : "") + std::to_string(k % 50);
    return "**s" + n + "\n「第" + n + "節です。」\n.f " + flag + " on\n.! " + flag + "\n.. t" + n +
           "\n.. nothing\n寄り道です。\n**t" + n + "\n.? 進む,寄る\n.. s" + next + "\n.. u" + n +
           "\n.. nothing\n**u" + n + "\n寄りました。\n.j s" + next + "\n";
}

// About lines author's lines: a title, a jump to the first section, then the
// sections (15 lines each) in an order shuffled with seed.
inline std::string ValidStory(int lines, unsigned seed = 1)
{
    const int count = std::max(1, lines / 15);
    std::vector<int> order(static_cast<size_t>(count) + 1);
    for (int k = 0; k <= count; ++k) order[static_cast<size_t>(k)] = k;
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    std::string text = "長い物語\n.j s0\n";
    text.reserve(static_cast<size_t>(lines) * 16);
    for (int k : order) text += ValidStorySection(k, count);
    return text;
}
