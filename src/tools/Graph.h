// qorix --graph: the branch graph of a scenario in DOT, for Graphviz to draw
// (dot -Tsvg): its start, labels, choices (each answer an edge with its
// caption), flag tests (an edge for on and one for off) and endings, joined
// as the run goes from one to the next. Read from the script alone: every
// answer and both sides of every test are drawn, whatever the flags.
#pragma once
#include <ostream>
#include <string>

// 0 when written, 2 when the scenario cannot be read.
int RunGraph(const std::string& path, std::ostream& out, std::ostream& err);
