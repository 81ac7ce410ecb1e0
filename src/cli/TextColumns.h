#pragma once
// Text laid out for a terminal: the columns a UTF-8 text takes (Chinese characters take two),
// cutting a text to a width, and rows of cells in aligned columns two spaces apart.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The terminal columns text takes: one per character, two for East Asian wide ones. A byte
// that does not start a UTF-8 character counts as one.
size_t DisplayWidth(std::string_view text);

// The longest start of text that takes at most width columns, never ending inside a
// character.
std::string CutToWidth(std::string_view text, size_t width);

// Rows of cells in aligned columns, two spaces apart; the last cell of a row is not padded.
// maxWidth > 0: a last cell that would reach past maxWidth columns goes on over the next
// lines, broken after a space where there is one, each line starting at that cell's column.
std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, size_t maxWidth = 0);

}  // namespace cli
