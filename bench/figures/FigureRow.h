#pragma once
// One line of the figures table: what is measured, its goal, the measured value and whether
// the goal is met. Printed as "figure|goal|measured|verdict" for scripts/bench to align.

#include <string>

struct FigureRow {
    std::string figure;
    std::string goal;
    std::string measured;
    std::string verdict;  // "met", "ABOVE GOAL", or a word that says why there is no figure
};

void PrintRow(const FigureRow& row);
std::string Verdict(bool met);
// A number with the given digits after the point.
std::string Fixed(double value, int digits);
