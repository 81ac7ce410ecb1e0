#pragma once
// The parameters as the command line prints them without --json: for one unit name, label and
// value in aligned columns, one line per row; for several, one column of values per unit
// beside the names, in blocks of as many units as the terminal's width holds.

#include <cstddef>
#include <string>
#include <vector>

#include "profile/ParamListing.h"

namespace cli {

std::string FormatParamTable(const std::vector<profile::ParamRow>& rows);

struct UnitParams {
    std::string heading;  // the unit's column heading: its port
    std::vector<profile::ParamRow> rows;
};

// NAME (in the run's language) and the units' headings over the rows of the first unit's names, the others' values
// beside them in the same order. The units go into blocks, one after another with an empty
// line between, each as wide as width allows and starting with the names again; a value too
// wide for even one unit's column beside the names is cut, ending in "…".
std::string FormatParamsByUnit(const std::vector<UnitParams>& units, size_t width,
                               bool chinese = false);

}  // namespace cli
