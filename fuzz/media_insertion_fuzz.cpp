// Adds tables, pictures, movies and OLE objects to arbitrary slide XML with arbitrary cell
// texts, relationships and content types. Checks: no crash or runaway; a cell-texts JSON text is
// either refused with a positioned message or read; and whenever an input reads to its end with
// every element closed, so does its output (slide, relationships, content types).
//
// Input: one selector byte (target kind, indices, table size), then the cell texts JSON, the
// slide, the relationships and the content types, separated by NUL bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_xml.hpp"
#include "package/relationships.hpp"
#include "shapes/insertion_targets.hpp"
#include "shapes/media_shapes.hpp"
#include "shapes/tables.hpp"
#include "slides/media_parts.hpp"
#include "slides/movies.hpp"
#include "slides/ole_objects.hpp"
#include "slides/pictures.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;
using fuzzing::reads_to_the_end;
using fuzzing::target_from;

namespace {



std::string_view next_piece(std::string_view& rest) {
    const std::size_t split = rest.find('\0');
    const std::string_view piece = rest.substr(0, split);
    rest = split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view cell_json = next_piece(rest);
    const std::string_view slide = next_piece(rest);
    const std::string_view rels = next_piece(rest);
    const std::string_view content_types = next_piece(rest);
    const ShapeTarget target = target_from(selector);
    const bool slide_reads = reads_to_the_end(slide);
    const auto check_slide = [&](const auto& result) {
        if (result && slide_reads) FUZZ_CHECK(reads_to_the_end(result->xml));
    };

    // Tables from the cell texts.
    std::vector<CellText> cells;
    const json::InputStatus parsed = parse_json_argument(cell_json, cells);
    if (!parsed) FUZZ_CHECK(parsed.error().message.find(" at line ") != std::string::npos);
    const TableSpec table{1 + (selector & 3u), 1 + ((selector >> 2) & 3u), ShapeFrame{1, 2, 300, 400},
                          parsed ? &cells : nullptr};
    if (check_table_spec(table)) {
        check_slide(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) {
            write_table_frame(w, id, table);
        }));
    }

    // The relationships and content types of an addition.
    if (const auto id = allocate_relationship_id(rels)) {
        const auto added = add_relationship_element(rels, *id, kImageRelationshipType, "../media/image1.png");
        if (added && reads_to_the_end(rels)) FUZZ_CHECK(reads_to_the_end(*added));
    }
    const bool types_read = reads_to_the_end(content_types);
    for (const std::string_view extension : {"png", "PNG", "bin", "rels"}) {
        const auto declared = declare_content_type(content_types, "ppt/media/image1.png", extension, "image/png");
        if (declared && types_read) FUZZ_CHECK(reads_to_the_end(*declared));
    }
    const auto overridden = declare_part_content_type(content_types, "ppt/embeddings/oleObject1.bin", "a/b");
    if (overridden && types_read) FUZZ_CHECK(reads_to_the_end(*overridden));

    // The shapes and the timing.
    const ShapeFrame frame{-5, 6, 7, 8};
    check_slide(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) {
        write_picture(w, id, "rId\"<&", frame);
    }));
    const OleObjectSpec ole{"rId1", "rId2", "Prog\"Id", frame, 9, 10};
    check_slide(insert_shapes_in_slide(slide, target, 1, [&](xml::Writer& w, std::uint64_t id) {
        write_ole_object(w, id, ole);
    }));
    const auto timed = add_media_timing(slide, selector);
    if (timed && slide_reads) FUZZ_CHECK(reads_to_the_end(*timed));
    const auto prefixed = with_relationships_prefix(std::string(slide));
    if (prefixed && slide_reads) FUZZ_CHECK(reads_to_the_end(*prefixed));
    return 0;
}
