// Group 4: text boxes.
#include "call_frame.hpp"
#include "registration.hpp"
#include "shapes/auto_shapes.hpp"

namespace varnex::py {

// Group 4 runs fourth in `register_all`. `add_text_box`, which takes no text, is registered only
// at `Slide`. `add_text_box_with_text` is registered at all five target kinds.
bool register_native_text_boxes(PyObject* module) {
    using enum TargetKind;
    // Each entry lists its target's index keywords first, then the box from x_emu to cy_emu, then
    // the text.
    return register_function<at_target<Slide, &add_text_box>>(
               module, "add_slide_text_box_json", {"input", "output", "slide_index", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<Slide, &add_text_box_with_text>>(
               module, "add_slide_text_box_with_text_json",
               {"input", "output", "slide_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<Group, &add_text_box_with_text>>(
               module, "add_slide_group_text_box_with_text_json",
               {"input", "output", "slide_index", "group_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<NestedGroup, &add_text_box_with_text>>(
               module, "add_slide_nested_group_text_box_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "x_emu", "y_emu", "cx_emu",
                "cy_emu", "text"}) &&
           register_function<at_target<DeeperNestedGroup, &add_text_box_with_text>>(
               module, "add_slide_deeper_nested_group_text_box_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<NewGroupInGroup, &add_text_box_with_text>>(
               module, "add_slide_nested_group_text_box_in_new_group_with_text_json",
               {"input", "output", "slide_index", "group_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"});
}

}  // namespace varnex::py
