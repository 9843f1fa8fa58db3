// The slide structure transformers on arbitrary bytes: the placeholder JSON reader and the
// fragments it leads to, the slide list rewrites and the layout placeholder copies. Checks: no
// crash or runaway; what is written from input the XML reader accepts is read to the end again;
// a reorder undone by its inverse gives the input back; new slide ids stay in their range.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_xml.hpp"
#include "slides/placeholder_json.hpp"
#include "slides/placeholder_xml.hpp"
#include "slides/slide_add.hpp"
#include "slides/slide_list.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;
using fuzzing::reads_to_the_end;

namespace {


void placeholder_json(std::string_view text) {
    const auto specs = read_placeholder_specs_json(text);
    if (!specs) {
        FUZZ_CHECK(specs.error().message.find(" at line ") != std::string::npos);
        return;
    }
    const std::string slide = blank_slide_xml("");
    const auto added = add_placeholder_shapes_to_slide_xml(slide, *specs);
    const bool all_valid = std::all_of(specs->begin(), specs->end(),
                                       [](const auto& spec) { return bool(check_placeholder_spec(spec)); });
    FUZZ_CHECK(bool(added) == all_valid);
    if (added) {
        FUZZ_CHECK(added->shape_ids.size() == specs->size());
        FUZZ_CHECK(reads_to_the_end(added->xml));
    }
}

void slide_list(std::string_view xml, std::uint8_t selector) {
    const bool input_reads = reads_to_the_end(xml);
    // A rotation of the list by `selector` places, undone by the opposite rotation.
    for (std::size_t count = 0; count < 6; ++count) {
        std::vector<std::uint64_t> order(count), inverse(count);
        for (std::size_t k = 0; k < count; ++k) order[k] = (k + selector) % count;
        for (std::size_t k = 0; k < count; ++k) inverse[order[k]] = k;
        const auto moved = reorder_slide_ids(xml, order);
        if (!moved) continue;
        if (input_reads) FUZZ_CHECK(reads_to_the_end(moved->xml));
        const auto back = reorder_slide_ids(moved->xml, inverse);
        FUZZ_CHECK(back && back->xml == xml);
    }
    const auto deleted = rewrite_presentation_xml_for_slide_deletion(xml, {"rId2", "rId3"}, std::nullopt);
    if (deleted && input_reads) FUZZ_CHECK(reads_to_the_end(deleted->xml));
    const auto ordered =
        rewrite_presentation_xml_for_slide_deletion(xml, {"rId2"}, std::vector<std::string>{"rId4", "rId1"});
    if (ordered && input_reads) FUZZ_CHECK(reads_to_the_end(ordered->xml));
    if (const auto id = allocate_slide_id(xml)) {
        FUZZ_CHECK(*id >= kFirstSlideId && *id <= kLastSlideId);
        const auto joined = add_slide_id_to_last_section(xml, *id);
        if (joined && input_reads) FUZZ_CHECK(reads_to_the_end(*joined));
    }
}

void layout_copies(std::string_view layout) {
    const auto copies = placeholder_shapes_from_layout_xml(layout, 2);
    if (copies && reads_to_the_end(layout)) FUZZ_CHECK(reads_to_the_end(blank_slide_xml(*copies)));
    (void)placeholder_specs_from_layout_xml(layout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the transformer (and the rotation), the rest is its input.
    const std::uint8_t selector = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (selector % 3) {
        case 0: placeholder_json(input); break;
        case 1: slide_list(input, selector / 3); break;
        default: layout_copies(input); break;
    }
    return 0;
}
