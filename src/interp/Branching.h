// The branching commands, for the command table.
#pragma once
#include <array>
#include <string>

class TStory;

// The captions of answers A, B and C that a ".?" argument gives: full-width
// A, B and C for an empty one, else its parts between commas (an empty
// caption where the parts run out).
std::array<std::string, 3> AnswerCaptions(const std::string& argument);

// ".?": captions from the argument, labels from the three lines below.
void OfferChoice(TStory& f, const std::string& argument);
// ".f": sets or clears a story or global flag.
void SetFlag(TStory& f, const std::string& argument);
// ".!": jumps to the first or the second target line's label by a flag.
void TestFlag(TStory& f, const std::string& argument);
