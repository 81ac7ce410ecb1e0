/*
 * Turns figures into text and prints them as bar-separated rows on stdout.
 */
#include "figures/FigureRow.h"

#include <cstdio>

void PrintRow(const FigureRow& row) {
    std::printf("%s|%s|%s|%s\n", row.figure.c_str(), row.goal.c_str(), row.measured.c_str(),
                row.verdict.c_str());
    // Pushes each row out now, even when stdout is a pipe.
    std::fflush(stdout);
}

std::string Verdict(bool met) {
    return met ? "met" : "ABOVE GOAL";
}

std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}
