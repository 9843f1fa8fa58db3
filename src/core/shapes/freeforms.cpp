/*
 * Turns a JSON list of path steps into FreeformPathOperation values, and writes a freeform p:sp
 * whose custom geometry holds one path of those steps. parse_json_argument reads each array item
 * through read_operation. The add functions check the frame and path sizes, then hand
 * write_freeform to add_shapes_to_slide as the builder of one shape. FreeformSpec points at the
 * caller's operation vector rather than holding a copy, so the builder must run while that vector
 * is alive. add_freeform_shape and add_freeform_shape_with_text differ only in the optional text
 * they pass on.
 */
#include "shapes/freeforms.hpp"

#include <fmt/format.h>

namespace varnex {

namespace {

// The description used in the error that document.object reports when an item is not an object.
constexpr std::string_view kOperation = "a path operation object";

// A "close" item returns at once with a zero point and never looks for x or y. "move_to" and
// "line_to" then require integer x and y. Any other type is an error placed at the type value,
// naming the three accepted types.
json::InputResult<FreeformPathOperation> read_operation(const json::InputDocument& document,
                                                        const json::InputValue& value) {
    using Kind = FreeformPathOperation::Kind;
    VARNEX_TRY(document.object(value, kOperation));
    VARNEX_TRY_ASSIGN(const json::InputValue* type_value, document.member(value, "type"));
    VARNEX_TRY_ASSIGN(const std::string_view type, document.string(*type_value, "a path operation type"));
    FreeformPathOperation operation;
    // A default-built operation already has the Close kind, so no assignment is needed here.
    if (type == "close") return operation;
    if (type == "move_to") operation.kind = Kind::MoveTo;
    else if (type == "line_to") operation.kind = Kind::LineTo;
    else
        return tl::unexpected(document.error_at(
            *type_value, fmt::format("unknown variant `{}`, expected one of `move_to`, `line_to`, `close`", type)));
    // Both members are looked up before either is converted, so a missing y is reported even when
    // x is not an integer.
    VARNEX_TRY_ASSIGN(const json::InputValue* x, document.member(value, "x"));
    VARNEX_TRY_ASSIGN(const json::InputValue* y, document.member(value, "y"));
    VARNEX_TRY_ASSIGN(operation.x, document.i64(*x));
    VARNEX_TRY_ASSIGN(operation.y, document.i64(*y));
    return operation;
}

// Wraps a single a:pt in the named step element, giving for example <a:lnTo><a:pt x="10"
// y="20"/></a:lnTo>.
void write_point_step(xml::Writer& writer, std::string_view name, const FreeformPathOperation& operation) {
    writer.element(name).open();
    writer.element("a:pt").attr("x", operation.x).attr("y", operation.y).empty();
    writer.write_end(name);
}

}  // namespace

// The whole text is parsed, and the root is checked to be an array, before `operations` is
// cleared, so those failures leave it untouched. A bad item returns with the items before it
// already appended: [move_to, line_to, {bad}] leaves two operations behind.
json::InputStatus parse_json_argument(std::string_view text, std::vector<FreeformPathOperation>& operations) {
    VARNEX_TRY_ASSIGN(const json::InputDocument document, json::InputDocument::parse(text));
    VARNEX_TRY_ASSIGN(const auto* items, document.array(document.root(), "a list of path operations"));
    operations.clear();
    operations.reserve(items->size());
    for (const json::InputValue& item : *items) {
        VARNEX_TRY_ASSIGN(FreeformPathOperation operation, read_operation(document, item));
        operations.push_back(operation);
    }
    return {};
}

Status write_freeform(xml::Writer& writer, std::uint64_t id, const FreeformSpec& spec) {
    // A null pointer and an empty list are refused alike, before anything is written, so a refusal
    // leaves the writer's buffer unchanged.
    if (!spec.operations || spec.operations->empty())
        return invalid_input("freeform shape requires at least one path operation");
    writer.element("p:sp").open();
    writer.element("p:nvSpPr").open();
    write_shape_identity(writer, id, "Freeform");
    writer.element("p:cNvSpPr").empty();
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvSpPr");

    writer.element("p:spPr").open();
    write_transform(writer, spec.frame);
    writer.element("a:custGeom").open();
    for (const std::string_view list : {"a:avLst", "a:gdLst", "a:ahLst", "a:cxnLst"}) writer.element(list).empty();
    // The text rectangle uses the built-in guides l, t, r and b, so text may use the shape's whole
    // box.
    writer.element("a:rect").attr("l", "l").attr("t", "t").attr("r", "r").attr("b", "b").empty();
    writer.element("a:pathLst").open();
    // w and h define the path's own coordinate space, which is stretched onto the frame's extent.
    // With w 100 and cx 914400, a point at x 50 lands at the horizontal middle of the shape.
    writer.element("a:path").attr("w", spec.path_width).attr("h", spec.path_height).open();
    for (const FreeformPathOperation& operation : *spec.operations) {
        switch (operation.kind) {
            case FreeformPathOperation::Kind::MoveTo: write_point_step(writer, "a:moveTo", operation); break;
            case FreeformPathOperation::Kind::LineTo: write_point_step(writer, "a:lnTo", operation); break;
            case FreeformPathOperation::Kind::Close: writer.element("a:close").empty(); break;
        }
    }
    writer.write_end("a:path");
    writer.write_end("a:pathLst");
    writer.write_end("a:custGeom");
    writer.write_end("p:spPr");

    // The text body follows spPr, as p:sp requires, and is written only after the whole geometry.
    write_filled_shape_text_body(writer, spec.text);
    return {};
}

Result<FreeformShapeAddSummary> add_freeform_shape_with_options(
    const std::string& input, const std::string& output, std::uint64_t slide_index, const ShapeTarget& target,
    std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu, std::int64_t cy_emu, std::int64_t path_w,
    std::int64_t path_h, const std::vector<FreeformPathOperation>& operations, std::optional<std::string_view> text) {
    // The builder below captures `spec` by reference and runs inside this call, so pointing at
    // `operations` stays valid.
    FreeformSpec spec{.operations = &operations, .text = text};
    // Each check returns on its first failure, so when several values are bad, this order decides
    // which error is reported.
    VARNEX_TRY_ASSIGN(spec.frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    VARNEX_TRY_ASSIGN(spec.path_width, checked_size("path_w", path_w));
    VARNEX_TRY_ASSIGN(spec.path_height, checked_size("path_h", path_h));
    VARNEX_TRY_ASSIGN(ShapesAdded added,
                      add_shapes_to_slide(input, output, slide_index, target, 1, [&](xml::Writer& writer, std::uint64_t id) {
                          return write_freeform(writer, id, spec);
                      }));
    return FreeformShapeAddSummary{.slide = std::move(added.slide), .shape_id = added.first_id, .facts = added.facts};
}

Result<FreeformShapeAddSummary> add_freeform_shape(const std::string& input, const std::string& output,
                                                   std::uint64_t slide_index, const ShapeTarget& target,
                                                   std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu,
                                                   std::int64_t cy_emu, std::int64_t path_w, std::int64_t path_h,
                                                   const std::vector<FreeformPathOperation>& operations) {
    // No text, so the body is the centred empty paragraph.
    return add_freeform_shape_with_options(input, output, slide_index, target, x_emu, y_emu, cx_emu, cy_emu, path_w,
                                           path_h, operations, std::nullopt);
}

Result<FreeformShapeAddSummary> add_freeform_shape_with_text(const std::string& input, const std::string& output,
                                                             std::uint64_t slide_index, const ShapeTarget& target,
                                                             std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu,
                                                             std::int64_t cy_emu, std::int64_t path_w,
                                                             std::int64_t path_h,
                                                             const std::vector<FreeformPathOperation>& operations,
                                                             std::string_view text) {
    // The text is passed as a value, so even an empty string is kept distinct from nullopt.
    return add_freeform_shape_with_options(input, output, slide_index, target, x_emu, y_emu, cx_emu, cy_emu, path_w,
                                           path_h, operations, text);
}

}  // namespace varnex
