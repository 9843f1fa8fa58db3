// Inserts every kind of new shape at every kind of target into arbitrary slide XML, with the
// adjustment guides and path operations read from arbitrary JSON, and regroups arbitrary
// children. Checks: no crash or runaway; a JSON text is either refused with a positioned message
// or read; and whenever the slide reads to its end with every element closed, so does every
// output.
//
// Input: one selector byte (target kind and indices), then the JSON text, a NUL byte and the slide.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_xml.hpp"
#include "shapes/auto_shapes.hpp"
#include "shapes/connectors.hpp"
#include "shapes/freeforms.hpp"
#include "shapes/group_shapes.hpp"
#include "shapes/insertion_targets.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;
using fuzzing::reads_to_the_end;
using fuzzing::target_from;

namespace {



template <class T>
bool parses(std::string_view json, T& records) {
    const json::InputStatus status = parse_json_argument(json, records);
    if (!status) FUZZ_CHECK(status.error().message.find(" at line ") != std::string::npos);
    return status.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string_view json = rest.substr(0, split);
    const std::string_view slide = split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);

    std::vector<AdjustmentGuide> guides;
    std::vector<FreeformPathOperation> operations;
    const bool have_guides = parses(json, guides);
    const bool have_operations = parses(json, operations);

    const bool slide_reads = reads_to_the_end(slide);
    const ShapeTarget target = target_from(selector);
    // Text that would end a comment, a CDATA section or a processing instruction if it were
    // ever written into one.
    const std::string_view text = "a--b ]]> ?> <&>'\"\nline";
    const auto check = [&](const auto& result) {
        if (result && slide_reads) FUZZ_CHECK(reads_to_the_end(result->xml));
    };

    const AutoShapeSpec auto_shape{"rect", "Rectangle", ShapeFrame{1, 2, 3, 4}, text, have_guides ? &guides : nullptr};
    check(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) { write_auto_shape(w, id, auto_shape); }));
    check(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) {
        write_text_box(w, id, ShapeFrame{}, std::nullopt);
    }));
    check(insert_shapes_in_slide(slide, target, 3, [&](xml::Writer& w, std::uint64_t id) {
        write_auto_shape(w, id, auto_shape);
        write_auto_shape(w, id + 1, auto_shape);
        write_connector(w, id + 2,
                        ConnectorSpec{"line", 5, 9, 1, 2, ConnectionSite{id, 0}, ConnectionSite{id + 1, selector}});
    }));
    if (have_operations) {
        const FreeformSpec freeform{ShapeFrame{-1, -2, 3, 4}, 10, 10, &operations, text};
        check(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) {
            return write_freeform(w, id, freeform);
        }));
    }
    check(insert_shapes_in_slide(slide, target, 1, [](xml::Writer& w, std::uint64_t id) {
        write_group_start(w, id);
        w.write_end("p:grpSp");
    }));
    if (target.kind != TargetKind::Slide && target.kind != TargetKind::NewGroupInGroup) {
        const std::vector<std::uint64_t> children{static_cast<std::uint64_t>(selector >> 6), 0};
        check(group_children_in_slide(slide, target, children));
        check(group_children_in_slide(slide, target, {children[0]}));
    }
    return 0;
}
