/*
 * Adds an embedded object shown as an icon. The object file and the icon bytes are read, and the
 * frame and icon sizes are checked, before edit_slide_at_index is called, so these failures leave
 * the output untouched. Inside the slide edit a SlidePartsEdit names an embedding part and an
 * image part and relates both to the slide. The frame is then inserted, the content types are
 * declared and the bytes are staged. Finally the new slide XML is committed into the package
 * edits. The body's results travel out in a local struct and are moved into the summary.
 */
#include "slides/ole_objects.hpp"

#include <utility>

#include <fmt/format.h>

#include "package/content_types.hpp"
#include "package/relationships.hpp"
#include "shapes/media_shapes.hpp"
#include "slides/media_parts.hpp"

namespace varnex {

namespace {

constexpr std::string_view kOleRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";
constexpr std::string_view kOleContentType = "application/vnd.openxmlformats-officedocument.oleObject";
}  // namespace

Result<OleObjectAddSummary> add_ole_object(const std::string& input, const std::string& output,
                                           std::uint64_t slide_index, const ShapeTarget& target,
                                           const std::string& object_path, std::string_view prog_id,
                                           std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                           std::uint64_t cy_emu, std::optional<std::string> icon_path,
                                           std::uint64_t icon_cx_emu, std::uint64_t icon_cy_emu) {
    // The spec is filled once here; each run of the edit body copies it and adds the relationship
    // ids.
    OleObjectSpec spec;
    spec.prog_id = prog_id;
    VARNEX_TRY_ASSIGN(spec.frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    VARNEX_TRY_ASSIGN(spec.icon_cx, checked_size("icon_cx_emu", icon_cx_emu));
    VARNEX_TRY_ASSIGN(spec.icon_cy, checked_size("icon_cy_emu", icon_cy_emu));
    VARNEX_TRY_ASSIGN(std::string object, read_file_to_embed(object_path));
    // The built-in PNG's extension, content type and bytes stay in use unless `icon_path` is
    // given. A given icon's extension then picks the content type.
    std::string icon_extension(kBuiltinPngExtension);
    std::string icon_type(kBuiltinPngContentType);
    std::string icon(builtin_png());
    if (icon_path) {
        VARNEX_TRY_ASSIGN(icon_extension, image_extension(*icon_path));
        VARNEX_TRY_ASSIGN(icon_type, image_content_type(icon_extension));
        VARNEX_TRY_ASSIGN(icon, read_file_to_embed(*icon_path));
    }
    struct Added {
        std::string part;
        std::string ole_id;
        std::string icon_id;
        std::string ole_part;
        std::string icon_part;
        std::uint64_t id;
    };
    const auto body = [&](Package& package, PackageEdits& edits, SlideTarget& slide) -> Result<Added> {
        VARNEX_TRY_ASSIGN(SlidePartsEdit parts, SlidePartsEdit::begin(package, slide.part_name));
        // The returned names, not these literals, are used from here on by the relationships, the
        // staged parts and the summary.
        VARNEX_TRY_ASSIGN(std::string ole_part, parts.new_part_name("ppt/embeddings/oleObject1.bin"));
        VARNEX_TRY_ASSIGN(std::string icon_part, parts.new_part_name(fmt::format("ppt/media/image1.{}", icon_extension)));
        // Both relationships are added before the shape is written, because the frame's XML must
        // name their ids.
        VARNEX_TRY_ASSIGN(std::string ole_id, parts.add_relationship(kOleRelationshipType, slide_relative_target(ole_part)));
        VARNEX_TRY_ASSIGN(std::string icon_id, parts.add_relationship(kImageRelationshipType, slide_relative_target(icon_part)));
        OleObjectSpec placed = spec;
        placed.ole_relationship_id = ole_id;
        placed.icon_relationship_id = icon_id;
        // One shape is asked for, so `first_id` is the frame's own id.
        VARNEX_TRY_ASSIGN(SlideInsertion inserted,
                          insert_shapes_in_slide(slide.xml, target, 1, [&](xml::Writer& writer, std::uint64_t id) {
                              write_ole_object(writer, id, placed);
                          }));
        // The embedding gets an Override of its own, while the icon is declared through its
        // extension and content type.
        VARNEX_TRY(parts.declare_override(ole_part, kOleContentType));
        VARNEX_TRY(parts.declare(icon_part, icon_extension, icon_type));
        parts.add_part(ole_part, std::move(object));
        parts.add_part(icon_part, std::move(icon));
        // `parts` is consumed here, together with the new slide XML, and its changes are recorded
        // in `edits`.
        VARNEX_TRY(std::move(parts).finish(edits, slide.part_name, std::move(inserted.xml)));
        return Added{slide.part_name, std::move(ole_id), std::move(icon_id), std::move(ole_part), std::move(icon_part),
                     inserted.first_id};
    };
    // `edited.value` is the body's Added result and `edited.facts` the facts of the write.
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, body));
    return OleObjectAddSummary{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .ole_relationship_id = std::move(edited.value.ole_id),
        .icon_relationship_id = std::move(edited.value.icon_id),
        .ole_part = std::move(edited.value.ole_part),
        .icon_part = std::move(edited.value.icon_part),
        .shape_id = edited.value.id,
        .facts = edited.facts};
}

}  // namespace varnex
