// The branching commands, for the command table.
#pragma once
#include <string>

class TPlayer;

// ".?": captions from the argument, labels from the three lines below.
void OfferChoice(TPlayer& f, const std::string& argument);
// ".f": sets or clears a story or global flag.
void SetFlag(TPlayer& f, const std::string& argument);
// ".!": jumps to the first or the second target line's label by a flag.
void TestFlag(TPlayer& f, const std::string& argument);
