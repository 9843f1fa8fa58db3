// The module root: initialisation, the execution step, and group 5 (group-targeted shapes and
// the edit batch), registered after the four other units.
#include <exception>

#include "batch/edit_batch.hpp"
#include "call_frame.hpp"
#include "registration.hpp"
#include "shapes/auto_shapes.hpp"
#include "shapes/connectors.hpp"
#include "shapes/freeforms.hpp"
#include "shapes/group_shapes.hpp"

namespace varnex::py {

namespace {

// Registers group 5 and, as the last unit `register_all` runs, ends the registration chain. The
// `&&` chain stops at the first registration that returns false and then returns false itself, so
// entries after a failed one are never added. The keyword lists follow one pattern for each target
// kind: `Slide` leads with slide_index; `Group` and `NewGroupInGroup` with slide_index and
// group_index; `NestedGroup` adds nested_group_child_index; `DeeperNestedGroup` also adds
// deeper_group_child_index. The core's own arguments follow these index names.
bool register_module_root(PyObject* module) {
    using enum TargetKind;
    // Every entry except the last wraps its core in `at_target`. One core serves several Python
    // names, one for each target kind it is registered at. The slide-level forms of the
    // auto-shape, connector and group-shape cores are registered here or in group 3.
    // `apply_edit_batch` is registered directly with only input, output and edits_json, so it
    // takes no target indices.
    return register_function<at_target<Group, &add_auto_shape_with_text>>(
               module, "add_slide_group_auto_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu",
                "text"}) &&
           register_function<at_target<NestedGroup, &add_auto_shape_with_text>>(
               module, "add_slide_nested_group_auto_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "preset_geometry", "x_emu",
                "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<DeeperNestedGroup, &add_auto_shape_with_text>>(
               module, "add_slide_deeper_nested_group_auto_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu", "text"}) &&
           register_function<at_target<NewGroupInGroup, &add_auto_shape_with_text>>(
               module, "add_slide_nested_group_auto_shape_in_new_group_with_text_json",
               {"input", "output", "slide_index", "group_index", "preset_geometry", "x_emu", "y_emu", "cx_emu", "cy_emu",
                "text"}) &&
           register_function<at_target<Group, &add_connector>>(
               module, "add_slide_group_connector_json",
               {"input", "output", "slide_index", "group_index", "preset_geometry", "begin_x_emu", "begin_y_emu",
                "end_x_emu", "end_y_emu"}) &&
           register_function<at_target<Group, &add_connected_connector>>(
               module, "add_slide_connected_group_connector_json",
               {"input", "output", "slide_index", "group_index", "preset_geometry", "begin_x_emu", "begin_y_emu",
                "end_x_emu", "end_y_emu", "begin_shape_id", "begin_cxn_pt_idx", "end_shape_id", "end_cxn_pt_idx"}) &&
           register_function<at_target<Group, &add_connector_between_auto_shapes>>(
               module, "add_slide_connected_group_connector_with_auto_shapes_json",
               {"input", "output", "slide_index", "group_index", "begin_preset_geometry", "begin_x_emu", "begin_y_emu",
                "begin_cx_emu", "begin_cy_emu", "end_preset_geometry", "end_x_emu", "end_y_emu", "end_cx_emu",
                "end_cy_emu", "connector_preset_geometry", "connector_begin_x_emu", "connector_begin_y_emu",
                "connector_end_x_emu", "connector_end_y_emu", "begin_cxn_pt_idx", "end_cxn_pt_idx"}) &&
           register_function<at_target<NestedGroup, &add_connector>>(
               module, "add_slide_nested_group_connector_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "preset_geometry",
                "begin_x_emu", "begin_y_emu", "end_x_emu", "end_y_emu"}) &&
           register_function<at_target<DeeperNestedGroup, &add_connector>>(
               module, "add_slide_deeper_nested_group_connector_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "preset_geometry", "begin_x_emu", "begin_y_emu", "end_x_emu", "end_y_emu"}) &&
           register_function<at_target<NewGroupInGroup, &add_connector>>(
               module, "add_slide_nested_group_connector_in_new_group_json",
               {"input", "output", "slide_index", "group_index", "preset_geometry", "begin_x_emu", "begin_y_emu",
                "end_x_emu", "end_y_emu"}) &&
           register_function<at_target<Slide, &add_group_shape>>(module, "add_slide_group_shape_json",
                                                                 {"input", "output", "slide_index"}) &&
           register_function<at_target<Group, &add_group_shape>>(module, "add_slide_nested_group_shape_json",
                                                                 {"input", "output", "slide_index", "group_index"}) &&
           register_function<at_target<NestedGroup, &add_group_shape>>(
               module, "add_slide_group_shape_to_nested_group_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index"}) &&
           register_function<at_target<DeeperNestedGroup, &add_group_shape>>(
               module, "add_slide_group_shape_to_deeper_nested_group_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index",
                "deeper_group_child_index"}) &&
           register_function<at_target<Group, &group_existing_children>>(
               module, "group_slide_existing_group_children_json",
               {"input", "output", "slide_index", "group_index", "child_indices"}) &&
           register_function<at_target<NestedGroup, &group_existing_children>>(
               module, "group_slide_existing_nested_group_children_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "child_indices"}) &&
           register_function<at_target<DeeperNestedGroup, &group_existing_children>>(
               module, "group_slide_existing_deeper_nested_group_children_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "child_indices"}) &&
           register_function<at_target<Slide, &add_freeform_shape>>(
               module, "add_slide_freeform_shape_json",
               {"input", "output", "slide_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "path_w", "path_h",
                "operations_json"}) &&
           register_function<at_target<Slide, &add_freeform_shape_with_text>>(
               module, "add_slide_freeform_shape_with_text_json",
               {"input", "output", "slide_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "path_w", "path_h",
                "operations_json", "text"}) &&
           register_function<at_target<Group, &add_freeform_shape_with_text>>(
               module, "add_slide_group_freeform_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "path_w",
                "path_h", "operations_json", "text"}) &&
           register_function<at_target<NestedGroup, &add_freeform_shape_with_text>>(
               module, "add_slide_nested_group_freeform_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "x_emu", "y_emu", "cx_emu",
                "cy_emu", "path_w", "path_h", "operations_json", "text"}) &&
           register_function<at_target<DeeperNestedGroup, &add_freeform_shape_with_text>>(
               module, "add_slide_deeper_nested_group_freeform_shape_with_text_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "x_emu", "y_emu", "cx_emu", "cy_emu", "path_w", "path_h", "operations_json", "text"}) &&
           register_function<at_target<NewGroupInGroup, &add_freeform_shape_with_text>>(
               module, "add_slide_nested_group_freeform_shape_in_new_group_with_text_json",
               {"input", "output", "slide_index", "group_index", "x_emu", "y_emu", "cx_emu", "cy_emu", "path_w",
                "path_h", "operations_json", "text"}) &&
           register_function<&apply_edit_batch>(module, "apply_edit_batch_json", {"input", "output", "edits_json"});
}

// Runs the five units in a fixed order: core, media, shapes, text boxes, then the module root.
// Because of `&&`, a failure in an earlier unit leaves the later units unregistered, and the whole
// call reports false.
bool register_all(PyObject* module) {
    return register_native_core(module) && register_native_media(module) && register_native_shapes(module) &&
           register_native_text_boxes(module) && register_module_root(module);
}

// Runs as the module's `Py_mod_exec` slot. CPython reads 0 as success and -1 as failure. Every
// exit that is not a success returns -1.
int execute_module(PyObject* module) {
    try {
        // An exec slot can be handed an object that is not a module. The check refuses it with
        // TypeError before anything is added to it.
        if (!PyModule_Check(module)) {
            PyErr_SetString(PyExc_TypeError, "varnex_native must be executed on a module object");
            return -1;
        }
        // A false result from `register_all` becomes -1. No error of its own is set here.
        return register_all(module) ? 0 : -1;
    } catch (const std::exception& failure) {
        raise_internal_failure(failure.what());
    } catch (...) {
        // Exceptions not derived from std::exception carry no message, so a fixed text is used
        // instead.
        raise_internal_failure("unknown internal failure during module execution");
    }
    // Only the two catch paths reach this line. They report failure after the error has been
    // raised.
    return -1;
}

// The slot array has one exec slot. It must end with the {0, nullptr} entry, which CPython reads
// as the end of the array. The slot field is a void pointer, so the exec function pointer is cast
// to fit it.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute_module)},
    {0, nullptr},
};

// This is a multi-phase definition. It has the name "varnex_native" and an empty docstring. An
// m_size of 0 means the module keeps no per-module state. The methods table is null because every
// function is added by `execute_module` during the exec slot. The null traverse, clear and free
// entries mean there is no state to visit or release.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "varnex_native",
    "",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace varnex::py

// The init function's name must match the module name "varnex_native" for the import to find it.
// `PyModuleDef_Init` returns the definition itself rather than a finished module. The interpreter
// then creates the module and runs `execute_module` through the slot.
PyMODINIT_FUNC PyInit_varnex_native() { return PyModuleDef_Init(&varnex::py::module_definition); }
