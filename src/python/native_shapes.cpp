// Group 3: placeholders, auto shapes and connectors.
#include "call_frame.hpp"
#include "registration.hpp"
#include "shapes/auto_shapes.hpp"
#include "shapes/connectors.hpp"
#include "slides/placeholder_json.hpp"
#include "slides/placeholders.hpp"

namespace varnex::py {

// Group 3 runs third in `register_all`. The placeholder cores are registered directly, with
// slide_index as an ordinary keyword. The shape and connector cores go through `at_target` at
// `Slide` only. Their group-level forms, except `add_auto_shape` and
// `add_auto_shape_with_options`, are registered in the module root's group 5.
bool register_native_shapes(PyObject* module) {
    using enum TargetKind;
    // The connector with auto shapes takes 17 arguments after slide_index. These are the preset
    // geometry and box of the begin and end shapes, the connector's geometry and end points, and
    // the two connection-point indices. The connected connector names its end shapes by
    // begin_shape_id and end_shape_id instead.
    return register_function<&add_slide_placeholder_shape>(
               module, "add_slide_placeholder_shape_json",
               {"input", "output", "slide_index", "placeholder_type", "placeholder_orient", "placeholder_size",
                "placeholder_idx"}) &&
           register_function<&add_slide_placeholder_shapes>(
               module, "add_slide_placeholder_shapes_json", {"input", "output", "slide_index", "placeholders_json"}) &&
           register_function<&add_slide_layout_placeholders>(module, "add_slide_layout_placeholders_json",
                                                             {"input", "output", "slide_index", "layout_index"}) &&
           register_function<at_target<Slide, &add_auto_shape>>(
               module, "add_slide_auto_shape_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<Slide, &add_auto_shape_with_text>>(
               module, "add_slide_auto_shape_with_text_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<Slide, &add_auto_shape_with_options>>(
               module, "add_slide_auto_shape_with_options_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu", "text",
                "adjustment_guides_json"}) &&
           register_function<at_target<Slide, &add_connector>>(
               module, "add_slide_connector_json",
               {"input", "output", "slide_index", "preset_geometry", "begin_x_emu", "begin_y_emu", "end_x_emu",
                "end_y_emu"}) &&
           register_function<at_target<Slide, &add_connected_connector>>(
               module, "add_slide_connected_connector_json",
               {"input", "output", "slide_index", "preset_geometry", "begin_x_emu", "begin_y_emu", "end_x_emu",
                "end_y_emu", "begin_shape_id", "begin_cxn_pt_idx", "end_shape_id", "end_cxn_pt_idx"}) &&
           register_function<at_target<Slide, &add_connector_between_auto_shapes>>(
               module, "add_slide_connected_connector_with_auto_shapes_json",
               {"input", "output", "slide_index", "begin_preset_geometry", "begin_x_emu", "begin_y_emu", "begin_cx_emu",
                "begin_cy_emu", "end_preset_geometry", "end_x_emu", "end_y_emu", "end_cx_emu", "end_cy_emu",
                "connector_preset_geometry", "connector_begin_x_emu", "connector_begin_y_emu", "connector_end_x_emu",
                "connector_end_y_emu", "begin_cxn_pt_idx", "end_cxn_pt_idx"});
}

}  // namespace varnex::py
