/*
 * Lays out parameter rows as aligned text, leaving the padding to FormatColumns. The view of
 * several units works in two passes: the first builds and measures one column per unit, its values
 * cut to fit; the second packs neighbouring columns into blocks. Rows are paired by index, not by
 * name, so each unit's rows must come in the first unit's order.
 */
#include "cli/ParamColumns.h"

#include <algorithm>

#include "cli/CliTexts.h"
#include "cli/TextColumns.h"

namespace cli {

namespace {

constexpr size_t kGap = 2;
// A value column is never made narrower than this to fit a narrow terminal.
constexpr size_t kNarrowestValues = 12;
constexpr std::string_view kCut = "…";

std::string ValueAt(const UnitParams& unit, size_t row) {
    // A unit with fewer rows than the first, or none, gets empty cells, so its column keeps its
    // full height.
    return row < unit.rows.size() ? unit.rows[row].value : std::string();
}

std::string CutValue(const std::string& value, size_t width) {
    if (DisplayWidth(value) <= width) return value;
    // The mark takes one column: a width of 12 leaves 11 for the value. A width of 0 would wrap
    // here; the caller passes at least 12.
    return CutToWidth(value, width - 1) + std::string(kCut);
}

}  // namespace

std::string FormatParamTable(const std::vector<profile::ParamRow>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const profile::ParamRow& row : rows)
        cells.push_back({row.name, row.label, row.value});
    return FormatColumns(cells);
}

std::string FormatParamsByUnit(const std::vector<UnitParams>& units, size_t width,
                               bool chinese) {
    if (units.empty()) return {};
    const std::vector<profile::ParamRow>& names = units.front().rows;
    const std::string heading = InLanguage(ctxt::kName, chinese);
    size_t nameWidth = DisplayWidth(heading);
    for (const profile::ParamRow& row : names)
        nameWidth = std::max(nameWidth, DisplayWidth(row.name));
    // With width 80 and names 18 wide, a column may take 60. Testing before subtracting keeps the
    // unsigned result from wrapping when the names alone fill the terminal.
    const size_t widest =
        std::max(kNarrowestValues, width > nameWidth + kGap ? width - nameWidth - kGap : 0);

    // Each unit's column: its heading and values, cut to what one column beside the names holds.
    std::vector<std::vector<std::string>> columns;
    std::vector<size_t> columnWidths;
    for (const UnitParams& unit : units) {
        std::vector<std::string> column = {CutValue(unit.heading, widest)};
        for (size_t row = 0; row < names.size(); ++row)
            column.push_back(CutValue(ValueAt(unit, row), widest));
        size_t columnWidth = 0;
        for (const std::string& cell : column)
            columnWidth = std::max(columnWidth, DisplayWidth(cell));
        columns.push_back(std::move(column));
        columnWidths.push_back(columnWidth);
    }

    std::string text;
    for (size_t first = 0; first < columns.size();) {
        // As many units as fit, and at least one.
        size_t end = first + 1;
        // Names of 18 and columns of 20 in a width of 80 add up to 40, then 62; a third would make
        // 84, so the block closes at two. Taking the first column untested keeps the outer loop
        // advancing.
        size_t used = nameWidth + kGap + columnWidths[first];
        while (end < columns.size() && used + kGap + columnWidths[end] <= width)
            used += kGap + columnWidths[end++];
        std::vector<std::vector<std::string>> rows(names.size() + 1);
        rows[0].push_back(heading);
        for (size_t row = 0; row < names.size(); ++row)
            rows[row + 1].push_back(names[row].name);
        for (size_t unit = first; unit < end; ++unit) {
            for (size_t row = 0; row < rows.size(); ++row)
                rows[row].push_back(columns[unit][row]);
        }
        if (first > 0) text += "\n";
        text += FormatColumns(rows);
        first = end;
    }
    return text;
}

}  // namespace cli
