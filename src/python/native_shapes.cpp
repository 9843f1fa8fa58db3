// Group 3: placeholders, auto shapes and connectors.
#include "call_frame.hpp"
#include "registration.hpp"
#include "shapes/auto_shapes.hpp"

namespace varnex::py {

bool register_native_shapes(PyObject* module) {
    using enum TargetKind;
    return register_function<at_target<Slide, &add_auto_shape>>(
               module, "add_slide_auto_shape_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<Slide, &add_auto_shape_with_text>>(
               module, "add_slide_auto_shape_with_text_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<Slide, &add_auto_shape_with_options>>(
               module, "add_slide_auto_shape_with_options_json",
               {"input", "output", "slide_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu", "text",
                "adjustment_guides_json"});
}

}  // namespace varnex::py
