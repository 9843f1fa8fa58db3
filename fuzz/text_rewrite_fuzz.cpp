// Runs every text transformer on arbitrary bytes with arbitrary replacement text. Checks: no
// crash or runaway; indexes that match nothing give the input back byte for byte; what a
// transformer writes from input the reader accepts is again read to the end without an error;
// and no output holds a character XML cannot hold unless the input already did.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "text/table_rewrite.hpp"
#include "text/text_rewrite.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;


namespace {

constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

bool reads_to_the_end(std::string_view xml) {
    xml::Reader reader(xml);
    for (;;) {
        const auto event = reader.next();
        if (!event) return false;
        if (event->kind == xml::EventKind::Eof) return true;
    }
}

bool holds_only_xml_characters(std::string_view text) { return !xml::first_character_xml_cannot_hold(text); }

void check(const Result<SlideRewrite>& result, std::string_view input, bool input_reads) {
    if (!result) return;
    if (input_reads) FUZZ_CHECK(reads_to_the_end(result->xml));
    if (holds_only_xml_characters(input)) FUZZ_CHECK(holds_only_xml_characters(result->xml));
}

void check_unchanged(const Result<SlideRewrite>& result, std::string_view input) {
    if (result) FUZZ_CHECK(result->count == 0 && result->xml == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the indexes, the second the length of the replacement text that
    // follows (a fixed one when it is 0), the rest is the slide.
    const std::uint64_t index = data[0] & 3;
    const std::size_t text_size = std::min<std::size_t>(data[1], size - 2);
    const std::string_view given(reinterpret_cast<const char*>(data + 2), text_size);
    const std::string_view text = text_size == 0 ? std::string_view("N&<\n'\"x\v") : given;
    const std::string_view input(reinterpret_cast<const char*>(data + 2 + text_size), size - 2 - text_size);
    const bool input_reads = reads_to_the_end(input);

    check(replace_text_nodes(input, "a", text), input, input_reads);
    check(set_shape_text_at_index_in_slide(input, index, text), input, input_reads);
    check(set_shape_paragraph_text_at_index_in_slide(input, index, index >> 1, text), input, input_reads);
    check(replace_text_run_at_index_in_slide(input, index, text), input, input_reads);
    check(replace_table_cell_text_in_slide(input, index >> 1, index & 1, index, text), input, input_reads);

    check_unchanged(set_shape_text_at_index_in_slide(input, kNowhere, text), input);
    check_unchanged(set_shape_paragraph_text_at_index_in_slide(input, 0, kNowhere, text), input);
    check_unchanged(replace_text_run_at_index_in_slide(input, kNowhere, text), input);
    check_unchanged(replace_table_cell_text_in_slide(input, 0, 0, kNowhere, text), input);
    if (input.find("never") == std::string_view::npos) check_unchanged(replace_text_nodes(input, "never", text), input);
    return 0;
}
