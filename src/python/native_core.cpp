// Group 1: build facts, package inspection and round trip, slide structure, text and tables.
#include "call_frame.hpp"
#include "package/package_io.hpp"
#include "registration.hpp"
#include "inspect/summary_package_extract.hpp"
#include "slides/slide_add.hpp"
#include "slides/slide_delete.hpp"
#include "slides/slide_duplicate.hpp"
#include "text/table_rewrite.hpp"
#include "text/text_rewrite.hpp"
#include "workbook/workbook_cell_update.hpp"

namespace varnex::py {

namespace {

// Fixed facts of this build; the only result written from a key-sorted map.
JsonText build_info() {
    // The keys are written by hand in alphabetical order to match the key-sorted form. A new key
    // must go in its sorted place. For example, "compiler" would go between "build_profile" and
    // "debug_assertions".
    json::Writer writer;
    writer.begin_object();
    writer.key("build_profile");
    writer.string_value("release");
    writer.key("debug_assertions");
    writer.bool_value(false);
    writer.key("package");
    writer.string_value("varnex-py");
    writer.key("version");
    writer.string_value("0.1.4");
    // The object must be closed before `take()` so that the text taken is a complete JSON object.
    writer.end_object();
    return JsonText{writer.take()};
}

}  // namespace

// Group 1 runs first in `register_all`. The `&&` chain stops at the first failed registration.
// Python names do not always match the core names. For example, add_blank_slide_json maps to
// `add_blank_slide_without_layout_index`, and summarize_presentation_json maps to
// `summarize_presentation_stream`.
bool register_native_core(PyObject* module) {
    // `build_info` is registered with no keyword names, so it takes no arguments. For
    // delete_slides_json, `none_default` gives the last keyword, ordered_survivor_parts, a default
    // of None. The workbook entry differs from the rest: it has no "_json" suffix and takes xlsx,
    // sheet_name and cells_json instead of input and output.
    return register_function<&build_info>(module, "build_info_json") &&
           register_function<&inspect_package>(module, "inspect_package_json", {"path"}) &&
           register_function<&summarize_presentation_stream>(module, "summarize_presentation_json", {"path"}) &&
           register_function<&summarize_slide_at_index>(module, "summarize_slide_at_index_json",
                                                        {"path", "slide_index"}) &&
           register_function<&roundtrip_package>(module, "roundtrip_package_json", {"input", "output"}) &&
           register_function<&add_blank_slide_without_layout_index>(module, "add_blank_slide_json", {"input", "output"}) &&
           register_function<&add_blank_slide_with_layout>(module, "add_blank_slide_with_layout_json",
                                                           {"input", "output", "layout_index"}) &&
           register_function<&duplicate_slide>(module, "duplicate_slide_json", {"input", "output", "source_slide_part"}) &&
           register_function<&delete_slide>(module, "delete_slide_json", {"input", "output", "target_slide_part"}) &&
           register_function<&delete_slides>(module, "delete_slides_json",
                                             {"input", "output", "target_slide_parts",
                                              none_default("ordered_survivor_parts")}) &&
           register_function<&replace_slide_text>(module, "replace_slide_text_json",
                                                  {"input", "output", "search", "replacement"}) &&
           register_function<&replace_slide_text_at_index>(module, "replace_slide_text_at_index_json",
                                                           {"input", "output", "slide_index", "search", "replacement"}) &&
           register_function<&replace_slide_text_run_at_index>(
               module, "replace_slide_text_run_at_index_json",
               {"input", "output", "slide_index", "run_index", "replacement"}) &&
           register_function<&set_slide_shape_text_at_index>(
               module, "set_slide_shape_text_at_index_json",
               {"input", "output", "slide_index", "shape_index", "replacement"}) &&
           register_function<&set_slide_shape_paragraph_text_at_index>(
               module, "set_slide_shape_paragraph_text_at_index_json",
               {"input", "output", "slide_index", "shape_index", "paragraph_index", "replacement"}) &&
           register_function<&replace_table_cell_text>(
               module, "replace_table_cell_text_json",
               {"input", "output", "slide_index", "table_index", "row_index", "col_index", "replacement"}) &&
           register_function<&update_workbook_cells>(module, "update_workbook_cells", {"xlsx", "sheet_name", "cells_json"});
}

}  // namespace varnex::py
