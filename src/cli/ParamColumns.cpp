/*
 * Makes one row of name, label and value cells per parameter, without a heading, and lets
 * FormatColumns align them.
 */
#include "cli/ParamColumns.h"

#include "cli/TextColumns.h"

namespace cli {

std::string FormatParamTable(const std::vector<profile::ParamRow>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const profile::ParamRow& row : rows)
        cells.push_back({row.name, row.label, row.value});
    return FormatColumns(cells);
}

}  // namespace cli
