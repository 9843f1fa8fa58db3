// Group 3: placeholders, auto shapes and connectors; they join here as they are built.
#include "call_frame.hpp"
#include "registration.hpp"
#include "slides/placeholder_json.hpp"
#include "slides/placeholders.hpp"

namespace varnex::py {

namespace {

// placeholders_json is read into its records before the core call runs.
json::InputResult<Result<PlaceholderShapeBatchAddSummary>> add_slide_placeholder_shapes_from_json(
    const std::string& input, const std::string& output, std::uint64_t slide_index, std::string_view placeholders_json) {
    auto specs = read_placeholder_specs_json(placeholders_json);
    if (!specs) return tl::unexpected(std::move(specs).error());
    return add_slide_placeholder_shapes(input, output, slide_index, *specs);
}

}  // namespace

bool register_native_shapes(PyObject* module) {
    return register_function<&add_slide_placeholder_shape>(
               module, "add_slide_placeholder_shape_json",
               {"input", "output", "slide_index", "placeholder_type", "placeholder_orient", "placeholder_size",
                "placeholder_idx"}) &&
           register_function<&add_slide_placeholder_shapes_from_json>(
               module, "add_slide_placeholder_shapes_json", {"input", "output", "slide_index", "placeholders_json"}) &&
           register_function<&add_slide_layout_placeholders>(module, "add_slide_layout_placeholders_json",
                                                             {"input", "output", "slide_index", "layout_index"});
}

}  // namespace varnex::py
