// The package frame of every shape addition and the summary records it returns.
//
// An addition opens the input, takes the slide at the index (invalid input "slide index {} was
// not found"), splices its new shapes into the target (insertion_targets) and writes the package
// with the slide replaced and every other entry copied raw. Kinds that add parts of their own
// (pictures, media, embedded objects) run their body in edit_slide_at_index and call
// insert_shapes_in_slide there; kinds that only add XML use add_shapes_to_slide.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "base/models.hpp"
#include "package/edit_frame.hpp"
#include "shapes/insertion_targets.hpp"

namespace varnex {

// The fields every addition reports first: the output as passed, the slide index as passed and
// the part name of the slide that changed.
struct ShapeAddSlide {
    PathText path;
    std::uint64_t slide_index = 0;
    std::string slide_part;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("slide_index", slide_index);
        f("slide_part", slide_part);
    }
};

// Text boxes, freeforms and groups: the id of the new shape (of the new group for groups).
struct ShapeAddSummary {
    ShapeAddSlide slide;
    std::uint64_t shape_id = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};
using TextBoxAddSummary = ShapeAddSummary;
using FreeformShapeAddSummary = ShapeAddSummary;
using GroupShapeAddSummary = ShapeAddSummary;

// Auto shapes and connectors: also the preset geometry exactly as passed.
struct PresetShapeAddSummary {
    ShapeAddSlide slide;
    std::string preset_geometry;
    std::uint64_t shape_id = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("preset_geometry", preset_geometry);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};
using AutoShapeAddSummary = PresetShapeAddSummary;
using ConnectorAddSummary = PresetShapeAddSummary;

// What an addition did: the slide it changed, the first new id and the facts of the write.
struct ShapesAdded {
    ShapeAddSlide slide;
    std::uint64_t first_id = 0;
    PackageWriteFacts facts;
};

// The frame for shapes made of XML alone: `build(writer, first_id)` writes `shape_count`
// shapes (insert_shapes_in_slide).
template <class Build>
Result<ShapesAdded> add_shapes_to_slide(const std::string& input, const std::string& output,
                                        std::uint64_t slide_index, const ShapeTarget& target,
                                        std::uint64_t shape_count, Build&& build) {
    struct Added {
        std::string part;
        std::uint64_t first_id;
    };
    const auto splice = [&](Package&, PackageEdits& edits, SlideTarget& slide) -> Result<Added> {
        VARNEX_TRY_ASSIGN(SlideInsertion inserted, insert_shapes_in_slide(slide.xml, target, shape_count, build));
        edits.replaced.emplace(slide.part_name, std::move(inserted.xml));
        return Added{slide.part_name, inserted.first_id};
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, splice));
    return ShapesAdded{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .first_id = edited.value.first_id,
        .facts = edited.facts};
}

}  // namespace varnex
