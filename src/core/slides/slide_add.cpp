/*
 * Appends a blank slide to a presentation package within one edit_package call. add_blank_slide
 * picks a layout target, either the layout at a given index or the first slideLayout relationship
 * found on an existing slide. It then reads the presentation, its relationships and the content
 * types once into PresentationTexts, and lets append_new_slide register the slide in all three in
 * memory. Only after every fallible step has succeeded does it queue the three edited texts and
 * two new entries: the slide XML holding copies of the layout's placeholders, and the slide's
 * relationships part pointing at the layout.
 */
#include "slides/slide_add.hpp"

#include <fmt/format.h>

#include "package/edit_frame.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "slides/placeholder_xml.hpp"
#include "slides/slide_list.hpp"

namespace varnex {
namespace {

// Archive entry names carry no leading slash, which is why the content-type override in
// append_new_slide prefixes one to the slide part name.
constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::string_view kPresentationRelationshipsPart = "ppt/_rels/presentation.xml.rels";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

// The group shape of a new slide has id 1; the layout's copies follow it.
constexpr std::uint64_t kFirstCopiedShapeId = 2;

// The target of the first slideLayout relationship of the first slide that has one.
Result<std::string> first_slide_layout_target(Package& package, const std::vector<std::string>& slide_parts) {
    // Slides are visited in the order slide_parts gives; a slide without a slideLayout
    // relationship is passed over, and an empty slide list falls straight through to the error.
    for (const auto& slide : slide_parts) {
        // A failure to read any one slide's relationships ends the whole search with that error
        // rather than skipping the slide.
        VARNEX_TRY_ASSIGN(const auto relationships, read_relationships(package, slide));
        for (const auto& relationship : relationships)
            if (relationship_type_ends_with(relationship, "/slideLayout")) return relationship.target;
    }
    return xml_text_decode_error("no slide layout relationship found");
}

// The layout's placeholders copied for the new slide; none when the layout part is absent.
Result<std::string> layout_placeholder_copies(Package& package, std::string_view slide_part,
                                              std::string_view layout_target) {
    // The layout target is resolved against the new slide's part name; an absent entry gives an
    // empty optional, so the slide gets only its group shape.
    VARNEX_TRY_ASSIGN(const auto layout_xml, read_archive_text(package, resolve_target(slide_part, layout_target)));
    if (!layout_xml) return std::string();
    // Passing 2 as the first id keeps id 1 free for the group shape written by blank_slide_xml.
    return placeholder_shapes_from_layout_xml(*layout_xml, kFirstCopiedShapeId);
}

}  // namespace

std::string blank_slide_xml(std::string_view placeholder_shapes) {
    // The placeholder text is inserted verbatim after grpSpPr inside spTree, so it must already be
    // shape XML; an empty string yields a slide whose tree holds only the group shape.
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
        "  <p:cSld>\n"
        "    <p:spTree>\n"
        "      <p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>\n"
        "      <p:grpSpPr/>\n"
        "      {}\n"
        "    </p:spTree>\n"
        "  </p:cSld>\n"
        "  <p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>\n"
        "</p:sld>\n",
        placeholder_shapes);
}

Result<PresentationTexts> read_presentation_texts(Package& package) {
    PresentationTexts texts;
    // Each of the three parts is required; the first missing one returns its error and the later
    // ones are not read.
    VARNEX_TRY_ASSIGN(texts.presentation, read_part_text(package, kPresentationPart, "part"));
    VARNEX_TRY_ASSIGN(texts.relationships, read_part_text(package, kPresentationRelationshipsPart, "part"));
    VARNEX_TRY_ASSIGN(texts.content_types, read_part_text(package, kContentTypesPart, "part"));
    return texts;
}

void replace_presentation_texts(PresentationTexts&& texts, PackageEdits& edits) {
    // insert_or_assign overwrites any replacement already queued for the same part; the texts are
    // moved out, so the argument is left empty.
    edits.replaced.insert_or_assign(std::string(kPresentationPart), std::move(texts.presentation));
    edits.replaced.insert_or_assign(std::string(kPresentationRelationshipsPart), std::move(texts.relationships));
    edits.replaced.insert_or_assign(std::string(kContentTypesPart), std::move(texts.content_types));
}

Result<AppendedSlide> append_new_slide(PresentationTexts& texts, const std::vector<std::string>& slide_parts,
                                       TakenNames& taken) {
    AppendedSlide slide;
    // The name is picked against the existing slides and taken, then both it and its relationships
    // part name go into taken, so another call in the same edit cannot choose them again.
    VARNEX_TRY_ASSIGN(slide.part_name, new_slide_part_name(slide_parts, taken));
    slide.relationships_part_name = relationship_part_name(slide.part_name);
    taken.insert(slide.part_name);
    taken.insert(slide.relationships_part_name);
    // Both ids come from the current texts, and each step below stores its rewritten text back, so
    // a second call on the same texts sees the first slide's ids.
    VARNEX_TRY_ASSIGN(slide.relationship_id, allocate_relationship_id(texts.relationships));
    VARNEX_TRY_ASSIGN(slide.slide_id, allocate_slide_id(texts.presentation));
    // The slide list entry links slide_id to relationship_id; the relationship with that id is
    // added to the presentation relationships two steps below.
    VARNEX_TRY_ASSIGN(texts.presentation, append_slide_id(texts.presentation, slide.slide_id, slide.relationship_id));
    VARNEX_TRY_ASSIGN(texts.presentation, add_slide_id_to_last_section(texts.presentation, slide.slide_id));
    VARNEX_TRY_ASSIGN(texts.relationships,
                      add_relationship(texts.relationships, slide.relationship_id, kSlideRelationshipType,
                                       make_relative_target(kPresentationPart, slide.part_name)));
    VARNEX_TRY_ASSIGN(texts.content_types,
                      declare_part_override(texts.content_types, "/" + slide.part_name, kSlideContentType));
    return slide;
}

Result<SlideAddSummary> add_blank_slide(const std::string& input, const std::string& output,
                                        std::optional<std::uint64_t> layout_index) {
    VARNEX_TRY_ASSIGN(auto edited, edit_package(input, output, [&](Package& package,
                                                                    PackageEdits& edits) -> Result<SlideAddSummary> {
        VARNEX_TRY_ASSIGN(const auto slides, slide_parts(package));
        // An explicit layout index bypasses the scan of existing slides entirely.
        VARNEX_TRY_ASSIGN(std::string layout_target, layout_index
                                                         ? slide_layout_target_at_index(package, *layout_index)
                                                         : first_slide_layout_target(package, slides));
        // Built from the package so the new part names avoid every entry already in the archive.
        TakenNames taken(package);
        VARNEX_TRY_ASSIGN(auto texts, read_presentation_texts(package));
        VARNEX_TRY_ASSIGN(const AppendedSlide slide, append_new_slide(texts, slides, taken));
        VARNEX_TRY_ASSIGN(const std::string placeholders,
                          layout_placeholder_copies(package, slide.part_name, layout_target));
        // The layout target is reused exactly as it was found or looked up, as the new slide's
        // only relationship.
        VARNEX_TRY_ASSIGN(std::string relationships, slide_layout_rels_xml(layout_target));
        replace_presentation_texts(std::move(texts), edits);
        edits.added.emplace_back(slide.part_name, blank_slide_xml(placeholders));
        edits.added.emplace_back(slide.relationships_part_name, std::move(relationships));
        // slides was listed before the new one was registered, so slide_count is that count plus
        // one.
        return SlideAddSummary{.path = PathText{output},
                               .slide_part = slide.part_name,
                               .relationship_id = slide.relationship_id,
                               .layout_target = std::move(layout_target),
                               .slide_id = slide.slide_id,
                               .slide_count = slides.size() + 1,
                               .facts = {}};
    }));
    // The write facts exist only after edit_package returns, so the summary built inside the
    // lambda carries empty facts until they are copied here.
    edited.value.facts = edited.facts;
    return std::move(edited.value);
}

Result<SlideAddSummary> add_blank_slide_without_layout_index(const std::string& input, const std::string& output) {
    return add_blank_slide(input, output, std::nullopt);
}

Result<SlideAddSummary> add_blank_slide_with_layout(const std::string& input, const std::string& output,
                                                    std::uint64_t layout_index) {
    return add_blank_slide(input, output, layout_index);
}

}  // namespace varnex
