// Group 2: pictures, movies and OLE objects.
#include "call_frame.hpp"
#include "registration.hpp"
#include "slides/movies.hpp"
#include "slides/ole_objects.hpp"
#include "slides/pictures.hpp"

namespace varnex::py {

// Group 2 runs second in `register_all`, and the `&&` chain stops at the first failed
// registration. `add_image` and `add_ole_object` are each registered at all five target kinds.
// `add_movie_with_poster` is registered only at `Slide`. The leading index keywords change with
// the target kind, while each core's own arguments stay the same across its entries.
bool register_native_media(PyObject* module) {
    using enum TargetKind;
    // The two image-replacement entries are plain functions, not `at_target` ones.
    // replace_slide_image_json takes no slide_index, because its core is
    // `replace_image_on_every_slide`. The at_index variant adds slide_index before
    // relationship_id. Both choose the image to replace by relationship_id and read the new image
    // from image_path.
    return register_function<&replace_image_on_every_slide>(module, "replace_slide_image_json",
                                                            {"input", "output", "relationship_id", "image_path"}) &&
           register_function<&replace_image_at_index>(module, "replace_slide_image_at_index_json",
                                                      {"input", "output", "slide_index", "relationship_id", "image_path"}) &&
           register_function<at_target<Slide, &add_image>>(
               module, "add_slide_image_json",
               {"input", "output", "slide_index", "image_path", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<Group, &add_image>>(
               module, "add_slide_group_image_json",
               {"input", "output", "slide_index", "group_index", "image_path", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<NestedGroup, &add_image>>(
               module, "add_slide_nested_group_image_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "image_path", "x_emu",
                "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<DeeperNestedGroup, &add_image>>(
               module, "add_slide_deeper_nested_group_image_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "image_path", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<NewGroupInGroup, &add_image>>(
               module, "add_slide_nested_group_image_in_new_group_json",
               {"input", "output", "slide_index", "group_index", "image_path", "x_emu", "y_emu", "cx_emu", "cy_emu"}) &&
           register_function<at_target<Slide, &add_movie_with_poster>>(
               module, "add_slide_movie_json",
               {"input", "output", "slide_index", "movie_path", "poster_frame_path", "x_emu", "y_emu", "cx_emu", "cy_emu",
                "mime_type"}) &&
           register_function<at_target<Slide, &add_ole_object>>(
               module, "add_slide_ole_object_json",
               {"input", "output", "slide_index", "object_path", "prog_id", "x_emu", "y_emu", "cx_emu", "cy_emu",
                "icon_path", "icon_cx_emu", "icon_cy_emu"}) &&
           register_function<at_target<Group, &add_ole_object>>(
               module, "add_slide_group_ole_object_json",
               {"input", "output", "slide_index", "group_index", "object_path", "prog_id", "x_emu", "y_emu", "cx_emu",
                "cy_emu", "icon_path", "icon_cx_emu", "icon_cy_emu"}) &&
           register_function<at_target<NestedGroup, &add_ole_object>>(
               module, "add_slide_nested_group_ole_object_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "object_path", "prog_id",
                "x_emu", "y_emu", "cx_emu", "cy_emu", "icon_path", "icon_cx_emu", "icon_cy_emu"}) &&
           register_function<at_target<DeeperNestedGroup, &add_ole_object>>(
               module, "add_slide_deeper_nested_group_ole_object_json",
               {"input", "output", "slide_index", "group_index", "nested_group_child_index", "deeper_group_child_index",
                "object_path", "prog_id", "x_emu", "y_emu", "cx_emu", "cy_emu", "icon_path", "icon_cx_emu",
                "icon_cy_emu"}) &&
           register_function<at_target<NewGroupInGroup, &add_ole_object>>(
               module, "add_slide_nested_group_ole_object_in_new_group_json",
               {"input", "output", "slide_index", "group_index", "object_path", "prog_id", "x_emu", "y_emu", "cx_emu",
                "cy_emu", "icon_path", "icon_cx_emu", "icon_cy_emu"});
}

}  // namespace varnex::py
