// The shared-strings part of a workbook: which strings it already holds, the strings a cell
// update appends, and the part rewritten with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// `<t>text</t>` (with the given prefix), marked to keep white space at either end, and with a
// carriage return written as a reference so that it survives end-of-line handling.
void write_cell_text_element(xml::Writer& writer, std::string_view prefix, std::string_view text);

class SharedStringTable {
public:
    // Reads the part. Every `si` item counts for the index of the next string; the plain items
    // (one `t` and nothing else) whose text is one of `wanted` are remembered for reuse, so a
    // large table costs no memory for strings that no update writes. Reader errors are Xml
    // errors; a part without a root element is an xml text decode error.
    static Result<SharedStringTable> parse(std::string_view xml, const std::unordered_set<std::string_view>& wanted);

    // The index of an identical plain item, else of a new item appended for `text`.
    std::uint64_t index_for(std::string_view text);
    // A string cell was written, or a cell that referred to a string was overwritten or cleared.
    void add_reference() { ++reference_change_; }
    void release_reference() { --reference_change_; }
    bool changed() const { return !appended_.empty() || reference_change_ != 0; }
    std::uint64_t item_count() const { return item_count_ + appended_.size(); }

    // The part with the appended items before the root's end tag and the root's `count` (when
    // present and a number: moved by the references added and released, never below 0) and
    // `uniqueCount` (when present: the number of items) updated. `xml` is the parsed text.
    Result<std::string> rewrite(std::string_view xml) const;

private:
    SharedStringTable() = default;
    xml::OwnedTag root_start() const;
    void write_appended(xml::Writer& writer) const;

    xml::Event root_;                 // the root's start (or empty) tag, in the parsed text
    std::size_t root_end_offset_ = 0;  // where its end tag starts (Start roots)
    std::string prefix_;              // the root's prefix, taken by appended items
    std::uint64_t item_count_ = 0;
    std::unordered_map<std::string, std::uint64_t> known_;
    std::vector<std::string> appended_;
    std::int64_t reference_change_ = 0;
};

}  // namespace varnex
