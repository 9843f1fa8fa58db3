// Appending a new blank slide bound to a slide layout, and the presentation edits that every
// new slide needs (also used when a slide is duplicated).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/models.hpp"
#include "package/package_io.hpp"
#include "slides/new_parts.hpp"

namespace varnex {

inline constexpr std::string_view kSlideContentType =
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

// What adding or duplicating a slide reports.
struct SlideAddSummary {
    PathText path;
    std::string slide_part;
    std::string relationship_id;
    std::string layout_target;
    std::uint64_t slide_id = 0;
    std::uint64_t slide_count = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("slide_part", slide_part);
        f("relationship_id", relationship_id);
        f("layout_target", layout_target);
        f("slide_id", slide_id);
        f("slide_count", slide_count);
        facts.fields(f);
    }
};

// The slide document whose shape tree holds the group properties and `placeholder_shapes`.
std::string blank_slide_xml(std::string_view placeholder_shapes);

// The three parts a new slide changes, read once and edited in memory.
struct PresentationTexts {
    std::string presentation;
    std::string relationships;
    std::string content_types;
};
// Zip error "part {} was not found" for a missing one.
Result<PresentationTexts> read_presentation_texts(Package& package);
void replace_presentation_texts(PresentationTexts&& texts, PackageEdits& edits);

struct AppendedSlide {
    std::string part_name;
    std::string relationships_part_name;
    std::string relationship_id;
    std::uint64_t slide_id = 0;
};

// Names a new last slide and registers it: a free part name (taken from then on), a slide id
// at the end of the slide list (and of the last section, when there are sections), a
// relationship from the presentation and a content-type override.
Result<AppendedSlide> append_new_slide(PresentationTexts& texts, const std::vector<std::string>& slide_parts,
                                       TakenNames& taken);

// Appends a blank slide bound to the layout at `layout_index`, or to the layout of the first
// slide that has one. Xml text decode "no slide layout relationship found" when no slide has.
Result<SlideAddSummary> add_blank_slide(const std::string& input, const std::string& output,
                                        std::optional<std::uint64_t> layout_index);

Result<SlideAddSummary> add_blank_slide_without_layout_index(const std::string& input, const std::string& output);
Result<SlideAddSummary> add_blank_slide_with_layout(const std::string& input, const std::string& output,
                                                    std::uint64_t layout_index);

}  // namespace varnex
