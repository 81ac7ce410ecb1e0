#pragma once
// The parameters as the command line prints them without --json: name, label and value in
// aligned columns, one line per row.

#include <string>
#include <vector>

#include "profile/ParamListing.h"

namespace cli {

std::string FormatParamTable(const std::vector<profile::ParamRow>& rows);

}  // namespace cli
