// The branching commands, for the command table.
#pragma once
#include <string>

class TStory;

// ".?": captions from the argument, labels from the three lines below.
void OfferChoice(TStory& f, const std::string& argument);
// ".f": sets or clears a story or global flag.
void SetFlag(TStory& f, const std::string& argument);
// ".!": jumps to the first or the second target line's label by a flag.
void TestFlag(TStory& f, const std::string& argument);
