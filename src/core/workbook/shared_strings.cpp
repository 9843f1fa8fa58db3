/*
 * Indexes a shared-strings part, hands out item indexes for cell text, and writes the part back
 * with new items and adjusted counts. parse walks the root's direct si children once, numbering
 * each one and keeping, through scan_item, the plain items whose text is wanted. index_for reuses
 * those items or appends new ones, and add_reference and release_reference keep a net change for
 * the count. rewrite must get the same text that parse read, because the stored root event and end
 * offset slice it. The bytes around the root start tag, which root_start rebuilds, are copied raw,
 * and write_appended output goes just before the root end tag.
 */
#include "workbook/shared_strings.hpp"

#include <algorithm>
#include <optional>

#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What one `si` item holds: its text when it is plain.
struct ItemScan {
    std::size_t text_elements = 0;
    bool other_elements = false;
    std::string text;
};

// Reads the rest of the `si` item whose start tag was just read.
Result<ItemScan> scan_item(xml::Reader& reader, std::size_t item_depth) {
    ItemScan item;
    bool in_text = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        const std::size_t depth = reader.depth();
        switch (event.kind) {
            case xml::EventKind::Eof: return end_of_xml_while("reading shared strings");
            case xml::EventKind::Start:
            case xml::EventKind::Empty:
                // A child's Start tag is reported one level deeper than an Empty tag, so this test
                // matches direct children of the item in both forms. A t inside a rich-text run
                // sits deeper and is not counted, but the run itself marks the item as not plain.
                if (depth == item_depth + (event.kind == xml::EventKind::Start ? 1 : 0)) {
                    if (event.local_name() == "t") {
                        ++item.text_elements;
                        // An empty <t/> still counts as a text element, with empty text.
                        in_text = event.kind == xml::EventKind::Start;
                    } else {
                        item.other_elements = true;
                    }
                }
                break;
            case xml::EventKind::End:
                // The item's own end tag brings the depth below item_depth and ends the scan; a
                // direct child's end tag returns to item_depth and stops text collection.
                if (depth < item_depth) return item;
                if (depth == item_depth) in_text = false;
                break;
            case xml::EventKind::Text:
            case xml::EventKind::CData:
                // Only text directly inside the item's t element is kept, so the text of a nested
                // element never joins it.
                if (in_text && depth == item_depth + 1) item.text += xml::xml_text_content(event);
                break;
            case xml::EventKind::Reference:
                if (in_text && depth == item_depth + 1) item.text += xml::xml_reference_content(event);
                break;
            default: break;
        }
    }
}

}  // namespace

void write_cell_text_element(xml::Writer& writer, std::string_view prefix, std::string_view text) {
    const std::string name = std::string(prefix) + "t";
    auto element = writer.element(name);
    // xml:space is set only when the text starts or ends with white space, so " a" gets it but "a
    // b" does not.
    if (!text.empty() && (is_space(text.front()) || is_space(text.back()))) element.attr("xml:space", "preserve");
    element.open();
    for (std::size_t start = 0;;) {
        const std::size_t cr = text.find('\r', start);
        // With no carriage return left, npos as the length takes the rest of the text. Example:
        // "a\rb" writes a, then &#13;, then b.
        writer.write_text(text.substr(start, cr == std::string_view::npos ? cr : cr - start));
        if (cr == std::string_view::npos) break;
        writer.write_raw("&#13;");
        start = cr + 1;
    }
    writer.write_end(name);
}

Result<SharedStringTable> SharedStringTable::parse(std::string_view xml,
                                                   const std::unordered_set<std::string_view>& wanted) {
    SharedStringTable table;
    xml::Reader reader(xml);
    bool has_root = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (!has_root) {
            // Events before the first start-like event, such as a declaration or comments, are
            // skipped. An empty root holds no items.
            if (!event.is_start_like()) continue;
            has_root = true;
            table.root_ = event;
            table.prefix_ = xml::element_prefix(event.name);
            if (event.kind == xml::EventKind::Empty) break;
            continue;
        }
        if (event.kind == xml::EventKind::End && reader.depth() == 0) {
            table.root_end_offset_ = event.offset;
            break;
        }
        // This keeps only direct children of the root: a Start tag is reported at depth 2 and an
        // Empty one at depth 1.
        if (!event.is_start_like() || event.local_name() != "si" ||
            reader.depth() != (event.kind == xml::EventKind::Start ? 2u : 1u))
            continue;
        // The index is taken before an empty <si/> is skipped, so empty items still count when
        // later items are numbered.
        const std::uint64_t index = table.item_count_++;
        if (event.kind == xml::EventKind::Empty) continue;
        VARNEX_TRY_ASSIGN(ItemScan item, scan_item(reader, reader.depth()));
        if (item.text_elements != 1 || item.other_elements || !wanted.contains(item.text)) continue;
        table.known_.try_emplace(std::move(item.text), index);  // the first of equal items wins
    }
    if (!has_root) return xml_text_decode_error("shared strings part has no root element");
    // A Start root whose end tag was never seen means the text ended early.
    if (table.root_.kind == xml::EventKind::Start && table.root_end_offset_ == 0)
        return end_of_xml_while("reading shared strings");
    return table;
}

// Appended text also enters known_, so a later request for the same text reuses its index.
// Example: with 10 parsed items, two new texts get 10 and 11.
std::uint64_t SharedStringTable::index_for(std::string_view text) {
    const std::string key(text);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    const std::uint64_t index = item_count();
    appended_.push_back(key);
    known_.emplace(key, index);
    return index;
}

xml::OwnedTag SharedStringTable::root_start() const {
    std::string count;
    std::string unique_count;
    xml::AttributeValues values;
    for (const auto& attribute : root_.attributes()) {
        // Only the first count and the first uniqueCount are rewritten; when they are absent, they
        // are not added.
        if (attribute.name == "count" && count.empty()) {
            const auto old = xml::parse_u64_decimal(attribute.raw_value);
            if (!old) continue;  // not a number: kept as it is
            const std::int64_t change = reference_change_;
            const std::uint64_t released = change < 0 ? static_cast<std::uint64_t>(-change) : 0;
            const std::uint64_t added = change > 0 ? static_cast<std::uint64_t>(change) : 0;
            // At most one of released and added is nonzero. Example: count 5 gives 3 for a change
            // of -2, 0 for -7 and 8 for +3; the addition is capped at UINT64_MAX.
            count = std::to_string(*old < released ? 0 : *old - released + std::min(added, UINT64_MAX - *old));
            values.emplace_back("count", count);
        } else if (attribute.name == "uniqueCount" && unique_count.empty()) {
            unique_count = std::to_string(item_count());
            values.emplace_back("uniqueCount", unique_count);
        }
    }
    xml::OwnedTag tag = xml::rewrite_event_attributes(root_, values);
    // The tag is written as a start tag even for an empty root, because appended items and an end
    // tag follow it.
    tag.empty = false;
    return tag;
}

void SharedStringTable::write_appended(xml::Writer& writer) const {
    const std::string item = prefix_ + "si";
    for (const auto& text : appended_) {
        writer.element(item).open();
        write_cell_text_element(writer, prefix_, text);
        writer.write_end(item);
    }
}

Result<std::string> SharedStringTable::rewrite(std::string_view xml) const {
    // The capacity guess is the input size plus about 64 bytes per appended item.
    xml::Writer writer(xml.size() + 64 * appended_.size() + 64);
    writer.write_raw(xml.substr(0, root_.offset));
    writer.write_tag(root_start());
    const std::size_t after_root_start = root_.offset + root_.raw.size();
    // An empty root gets its end tag written after the appended items. Otherwise the bytes between
    // the root's tags are copied and the items go just before its end tag.
    if (root_.kind == xml::EventKind::Empty) {
        write_appended(writer);
        writer.write_end(root_.name);
        writer.write_raw(xml.substr(after_root_start));
    } else {
        writer.write_raw(xml.substr(after_root_start, root_end_offset_ - after_root_start));
        write_appended(writer);
        writer.write_raw(xml.substr(root_end_offset_));
    }
    return writer.finish();
}

}  // namespace varnex
