#pragma once
// Rows of text cells in aligned columns, two spaces apart; the last cell of a row is not
// padded.

#include <string>
#include <vector>

namespace cli {

std::string FormatColumns(const std::vector<std::vector<std::string>>& rows);

}  // namespace cli
