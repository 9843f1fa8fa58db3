/*
 * Adds placeholder shapes to one slide of a package and reports what was added. The three entry
 * points get their specs in different ways: one spec from arguments, a given list, or the
 * placeholders of a slide layout. Each passes a spec source to insert_placeholders, which runs it
 * inside edit_slide_at_index and appends the shapes with add_placeholder_shapes_to_slide_xml. The
 * slide's part name comes back through a string set in the callback, and the new shape ids come
 * back through the edit's value.
 */
#include "slides/placeholders.hpp"

#include "package/edit_frame.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"

namespace varnex {
namespace {

// Copies the viewed text into an owned string, and keeps nullopt as nullopt.
std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

// The frame of the placeholder additions: the specs (checked first, before the output exists)
// are appended to the slide's shape tree.
template <class Specs>
Result<Edited<PlaceholderInsertion>> insert_placeholders(const std::string& input, const std::string& output,
                                                         std::uint64_t slide_index, std::string& slide_part,
                                                         Specs&& specs_of) {
    // The callback receives the package, the edits to record and the chosen slide. It returns the
    // insertion that becomes the edit's value.
    return edit_slide_at_index(
        input, output, slide_index,
        [&](Package& package, PackageEdits& edits, SlideTarget& slide) -> Result<PlaceholderInsertion> {
            // Written through the caller's reference, because the callback returns only the
            // insertion.
            slide_part = slide.part_name;
            VARNEX_TRY_ASSIGN(const std::vector<PlaceholderShapeSpec> specs, specs_of(package, slide));
            VARNEX_TRY_ASSIGN(PlaceholderInsertion insertion, add_placeholder_shapes_to_slide_xml(slide.xml, specs));
            // When no shapes were added, for example from a layout without placeholders, no
            // replacement is recorded.
            if (!insertion.shape_ids.empty()) edits.replaced.emplace(slide.part_name, insertion.xml);
            // The slide text has already been copied into edits, so the returned value only needs
            // the ids.
            insertion.xml.clear();
            return insertion;
        });
}

}  // namespace

Result<PlaceholderShapeAddSummary> add_slide_placeholder_shape(const std::string& input, const std::string& output,
                                                               std::uint64_t slide_index,
                                                               std::string_view placeholder_type,
                                                               std::string_view placeholder_orient,
                                                               std::optional<std::string_view> placeholder_size,
                                                               std::optional<std::string_view> placeholder_idx) {
    // Type and orient are always present here, though possibly empty. Size and idx may be absent.
    const PlaceholderShapeSpec spec{std::string(placeholder_type), std::string(placeholder_orient),
                                    owned(placeholder_size), owned(placeholder_idx)};
    // Checked before edit_slide_at_index is called, so invalid arguments fail before the package
    // is opened.
    VARNEX_TRY(check_placeholder_spec(spec));
    std::string slide_part;
    VARNEX_TRY_ASSIGN(const auto edited,
                      insert_placeholders(input, output, slide_index, slide_part,
                                          [&](Package&, SlideTarget&) -> Result<std::vector<PlaceholderShapeSpec>> {
                                              return std::vector<PlaceholderShapeSpec>{spec};
                                          }));
    // One spec yields exactly one id, so front is the new shape's id.
    return PlaceholderShapeAddSummary{.path = PathText{output},
                                      .slide_index = slide_index,
                                      .slide_part = std::move(slide_part),
                                      .placeholder_type = std::string(placeholder_type),
                                      .placeholder_idx = owned(placeholder_idx),
                                      .shape_id = edited.value.shape_ids.front(),
                                      .facts = edited.facts};
}

Result<PlaceholderShapeBatchAddSummary> add_slide_placeholder_shapes(const std::string& input,
                                                                     const std::string& output,
                                                                     std::uint64_t slide_index,
                                                                     const std::vector<PlaceholderShapeSpec>& specs) {
    // An empty list is refused here. add_placeholder_shapes_to_slide_xml would instead return the
    // slide unchanged.
    if (specs.empty()) return invalid_input("at least one placeholder shape is required");
    for (const auto& spec : specs) VARNEX_TRY(check_placeholder_spec(spec));
    std::string slide_part;
    VARNEX_TRY_ASSIGN(auto edited,
                      insert_placeholders(input, output, slide_index, slide_part,
                                          [&](Package&, SlideTarget&) -> Result<std::vector<PlaceholderShapeSpec>> {
                                              return specs;
                                          }));
    return PlaceholderShapeBatchAddSummary{.path = PathText{output},
                                           .slide_index = slide_index,
                                           .slide_part = std::move(slide_part),
                                           .shape_ids = std::move(edited.value.shape_ids),
                                           .facts = edited.facts};
}

Result<PlaceholderShapeBatchAddSummary> add_slide_layout_placeholders(const std::string& input,
                                                                      const std::string& output,
                                                                      std::uint64_t slide_index,
                                                                      std::uint64_t layout_index) {
    std::string slide_part;
    VARNEX_TRY_ASSIGN(
        auto edited,
        insert_placeholders(input, output, slide_index, slide_part,
                            [&](Package& package, SlideTarget& slide) -> Result<std::vector<PlaceholderShapeSpec>> {
                                // layout_index selects a layout target from the package, and that
                                // target is resolved relative to the slide's part name.
                                VARNEX_TRY_ASSIGN(const std::string target,
                                                  slide_layout_target_at_index(package, layout_index));
                                const std::string layout_part = resolve_target(slide.part_name, target);
                                VARNEX_TRY_ASSIGN(const auto layout_xml, read_archive_text(package, layout_part));
                                // A layout part that is missing from the archive is reported as
                                // not found.
                                if (!layout_xml) return not_found("slide layout part", layout_part);
                                // These specs are not checked here.
                                // add_placeholder_shapes_to_slide_xml checks them all before
                                // adding any.
                                return placeholder_specs_from_layout_xml(*layout_xml);
                            }));
    return PlaceholderShapeBatchAddSummary{.path = PathText{output},
                                           .slide_index = slide_index,
                                           .slide_part = std::move(slide_part),
                                           .shape_ids = std::move(edited.value.shape_ids),
                                           .facts = edited.facts};
}

}  // namespace varnex
