// A1-style cell references, cell ranges and the numbers a cell may hold, as the spreadsheet grid
// and the XML Schema number form allow them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnex {

// The grid of a worksheet: rows 1 to 1048576, columns A (1) to XFD (16384).
inline constexpr std::uint32_t kMaxWorksheetRow = 1048576;
inline constexpr std::uint32_t kMaxWorksheetColumn = 16384;

// One-based; ordered by row, then column (the order of cells in a worksheet).
struct CellPosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    auto operator<=>(const CellPosition&) const = default;
};

// Both corners included; `first` is the top left.
struct CellRange {
    CellPosition first;
    CellPosition last;

    bool contains(CellPosition cell) const {
        return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column &&
               cell.column <= last.column;
    }
    // The smallest range that holds this one and `cell`.
    CellRange spanning(CellPosition cell) const;
    bool operator==(const CellRange&) const = default;
};

// "B12", "$b$12", "b12": letters (any case) then a decimal row, every "$" ignored. Absent when
// the text is not such a reference or lies outside the grid.
std::optional<CellPosition> parse_cell_reference(std::string_view text);
// "A1", "AB7".
std::string cell_reference(CellPosition cell);
// "A" for 1, "XFD" for 16384.
std::string column_letters(std::uint32_t column);

// "A1:C4" or a single reference "B2"; the corners may be given in any order. Absent when a
// corner does not parse.
std::optional<CellRange> parse_cell_range(std::string_view text);
// "A1:C4", or "B2" for a range of one cell.
std::string cell_range_text(const CellRange& range);

// True for the XML Schema form of a finite double: an optional sign, digits with an optional
// fraction (or a fraction alone), an optional exponent; nothing else (no spaces, no
// hexadecimal, no INF or NaN, no locale separators), and not beyond the double range. A value
// too small for a double reads as zero and is accepted.
bool is_finite_number_text(std::string_view text);

}  // namespace varnex
