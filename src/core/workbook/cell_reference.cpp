/*
 * Converts between A1-style text and one-based grid positions, and checks the number text a cell
 * may take. parse_cell_reference reads the letters as a base-26 column whose digits run from 1 to
 * 26 and the digits as the row, and rejects anything outside the grid; column_letters and
 * cell_reference write that form back. parse_cell_range parses each side of a colon and orders the
 * corners with CellRange::spanning. is_finite_number_text checks the grammar first, then asks
 * from_chars about the range, and uses decimal_magnitude to tell a value that is too small from
 * one that is too large.
 */
#include "workbook/cell_reference.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace varnex {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Digits from `i` on; returns one past the last.
std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// The decimal exponent of a number text that the grammar accepted: where its first significant
// digit stands relative to the units digit, plus the written exponent (clamped, so a long
// exponent cannot overflow).
std::int64_t decimal_magnitude(std::string_view text) {
    // The grammar guarantees at least one digit, so the text is not empty here. Example: "0.005e2"
    // has no significant integer digit and two leading fraction zeros, so position -2 plus
    // exponent 2 gives 0; "1e400" gives 1 + 400 = 401.
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    std::int64_t integer_digits = 0;
    std::int64_t leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        significant = significant || text[i] != '0';
        if (significant) ++integer_digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] != '0') significant = true;
            else ++leading_fraction_zeros;
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size()) {  // 'e' or 'E'
        ++i;
        const bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') ++i;
        // Capping at one million keeps exponent * 10 + 9 well inside int64, and a capped exponent
        // is still far beyond the double range in either direction.
        for (; i < text.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
        if (negative) exponent = -exponent;
    }
    // Integer digits put the first significant digit at or above the units place; otherwise each
    // leading fraction zero moves it one place lower, so "0.05" gives -1.
    const std::int64_t position = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
    return position + exponent;
}

// Integer and fraction digits are counted together, so ".5" and "5." pass while ".", "+" and ""
// fail; an exponent needs at least one digit, so "1e" fails, and any trailing character fails.
bool has_xml_schema_double_form(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t integer_end = skip_digits(text, i);
    std::size_t digits = integer_end - i;
    i = integer_end;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction_end = skip_digits(text, i + 1);
        digits += fraction_end - (i + 1);
        i = fraction_end;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_end = skip_digits(text, i);
        if (exponent_end == i) return false;
        i = exponent_end;
    }
    return i == text.size();
}

}  // namespace

// Each axis takes its minimum and maximum separately, so the corners A4 and C1 give the range
// A1:C4.
CellRange CellRange::spanning(CellPosition cell) const {
    return CellRange{{std::min(first.row, cell.row), std::min(first.column, cell.column)},
                     {std::max(last.row, cell.row), std::max(last.column, cell.column)}};
}

// At most three letters keep the column at or below 18278 ("ZZZ") before the grid check, and the
// row is checked after each digit, so neither value can overflow. Example: "AB12" gives column 1 ×
// 26 + 2 = 28 and row 12.
std::optional<CellPosition> parse_cell_reference(std::string_view text) {
    CellPosition cell;
    std::size_t letters = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == '$') continue;
        const char u = upper(c);
        if (u >= 'A' && u <= 'Z') {
            if (digits > 0 || ++letters > 3) return std::nullopt;
            cell.column = cell.column * 26 + static_cast<std::uint32_t>(u - 'A' + 1);
        } else if (is_digit(c)) {
            if (letters == 0) return std::nullopt;
            ++digits;
            cell.row = cell.row * 10 + static_cast<std::uint32_t>(c - '0');
            if (cell.row > kMaxWorksheetRow) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // "AB" has no digits, and "A0" or "A00" has row zero; empty text fails here too, through
    // digits == 0.
    if (digits == 0 || cell.row == 0 || cell.column > kMaxWorksheetColumn) return std::nullopt;
    return cell;
}

// Subtracting one before each step maps 1..26 to A..Z. Example 28: 27 % 26 = 1 gives B, then 27 /
// 26 = 1 gives A, so the result is "AB". Zero yields an empty string.
std::string column_letters(std::uint32_t column) {
    std::string letters;
    while (column > 0) {
        const std::uint32_t digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string cell_reference(CellPosition cell) { return column_letters(cell.column) + std::to_string(cell.row); }

std::optional<CellRange> parse_cell_range(std::string_view text) {
    // Without a colon, substr(0, npos) takes the whole text. A second colon lands in the second
    // corner's text and fails there.
    const auto colon = text.find(':');
    const auto first = parse_cell_reference(text.substr(0, colon));
    if (!first) return std::nullopt;
    if (colon == std::string_view::npos) return CellRange{*first, *first};
    const auto last = parse_cell_reference(text.substr(colon + 1));
    if (!last) return std::nullopt;
    // Starting from a one-cell range and spanning the other corner puts the corners in order, so
    // "C4:A1" parses as A1:C4.
    return CellRange{*first, *first}.spanning(*last);
}

std::string cell_range_text(const CellRange& range) {
    // A one-cell range is written without a colon, which is the single-reference form
    // parse_cell_range accepts.
    if (range.first == range.last) return cell_reference(range.first);
    return cell_reference(range.first) + ":" + cell_reference(range.last);
}

bool is_finite_number_text(std::string_view text) {
    if (!has_xml_schema_double_form(text)) return false;
    // from_chars takes no '+'; the grammar is already checked, so only the range is asked.
    const std::string_view unsigned_text = text[0] == '+' ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] = std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (error == std::errc()) return end == unsigned_text.data() + unsigned_text.size();
    // Out of range either way: too large is not finite; too small reads as zero.
    return error == std::errc::result_out_of_range && decimal_magnitude(text) <= 0;
}

}  // namespace varnex
