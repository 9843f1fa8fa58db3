/*
 * Writes the XML pieces that new shapes share (identity, transform, style, paragraphs, and the
 * openings of groups and graphic frames) into an xml::Writer, and range-checks coordinates before
 * they reach it. Several writers leave elements open or close elements they did not open, so
 * callers must pair them. write_filled_shape_text_body ends a p:sp the caller opened, and
 * write_graphic_frame_start leaves three elements open for the caller to close.
 */
#include "shapes/shape_xml_writers.hpp"

#include <limits>

#include <fmt/format.h>

#include "text/text_xml_helpers.hpp"

namespace varnex {

namespace {

// Builds the error for every range check, for example "cx_emu -1 is outside the DrawingML size
// range 0..27273042316900".
tl::unexpected<VarnexError> outside(std::string_view name, auto value, std::string_view range) {
    return invalid_input(fmt::format("{} {} is outside the DrawingML {}", name, value, range));
}

constexpr std::string_view kPositionRange = "coordinate range -27273042329600..27273042316900";
constexpr std::string_view kSizeRange = "size range 0..27273042316900";

}  // namespace

Result<std::int64_t> checked_position(std::string_view name, std::int64_t value) {
    if (value < kMinCoordinate || value > kMaxCoordinate)
        return outside(name, value, kPositionRange);
    return value;
}

// An unsigned value cannot fall below the minimum, so only the upper bound is checked.
// kMaxCoordinate is positive, so its cast to unsigned is exact.
Result<std::int64_t> checked_position(std::string_view name, std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(kMaxCoordinate))
        return outside(name, value, kPositionRange);
    return static_cast<std::int64_t>(value);
}

Result<std::int64_t> checked_size(std::string_view name, std::int64_t value) {
    if (value < 0 || value > kMaxCoordinate)
        return outside(name, value, kSizeRange);
    return value;
}

Result<std::int64_t> checked_size(std::string_view name, std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(kMaxCoordinate))
        return outside(name, value, kSizeRange);
    return static_cast<std::int64_t>(value);
}

void write_shape_identity(xml::Writer& writer, std::uint64_t id, std::string_view base_name) {
    // Example: id 4 with base "Rectangle" gives "Rectangle 3". Id 0 gives suffix 0 instead of
    // wrapping.
    writer.element("p:cNvPr").attr("id", id).attr("name", fmt::format("{} {}", base_name, id == 0 ? 0 : id - 1)).empty();
}

void write_transform(xml::Writer& writer, const ShapeFrame& frame) {
    // The flip attributes are added before open(), while the start tag can still take attributes.
    auto transform = writer.element("a:xfrm");
    if (frame.flip_h) transform.attr("flipH", "1");
    if (frame.flip_v) transform.attr("flipV", "1");
    transform.open();
    writer.element("a:off").attr("x", frame.x).attr("y", frame.y).empty();
    writer.element("a:ext").attr("cx", frame.cx).attr("cy", frame.cy).empty();
    writer.write_end("a:xfrm");
}

void write_shape_style(xml::Writer& writer, const ShapeStyle& style) {
    // Each reference is an element with an idx and a scheme-colour child; fontRef passes the text
    // "minor" as its idx.
    const auto reference = [&](std::string_view name, auto index, std::string_view color) {
        writer.element(name).attr("idx", index).open();
        writer.element("a:schemeClr").attr("val", color).empty();
        writer.write_end(name);
    };
    writer.element("p:style").open();
    reference("a:lnRef", style.line, "accent1");
    reference("a:fillRef", style.fill, "accent1");
    reference("a:effectRef", style.effect, "accent1");
    reference("a:fontRef", std::string_view("minor"), style.font_color);
    writer.write_end("p:style");
}

void write_shape_paragraphs(xml::Writer& writer, std::optional<std::string_view> text, EmptyParagraph empty) {
    // Text takes precedence; only without text does `empty` choose between a bare paragraph and
    // one with centred alignment.
    if (text) {
        write_replacement_paragraphs(writer, *text);
        return;
    }
    if (empty == EmptyParagraph::Plain) {
        writer.element("a:p").empty();
        return;
    }
    writer.element("a:p").open();
    writer.element("a:pPr").attr("algn", "ctr").empty();
    writer.write_end("a:p");
}

void write_group_start(xml::Writer& writer, std::uint64_t id, const GroupFrame& frame) {
    writer.element("p:grpSp").open();
    writer.element("p:nvGrpSpPr").open();
    write_shape_identity(writer, id, "Group");
    writer.element("p:cNvGrpSpPr").empty();
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvGrpSpPr");
    writer.element("p:grpSpPr").open();
    writer.element("a:xfrm").open();
    writer.element("a:off").attr("x", frame.x).attr("y", frame.y).empty();
    writer.element("a:ext").attr("cx", frame.cx).attr("cy", frame.cy).empty();
    // The child offset and extent repeat the group's own, so child coordinates map one to one onto
    // the slide.
    writer.element("a:chOff").attr("x", frame.x).attr("y", frame.y).empty();
    writer.element("a:chExt").attr("cx", frame.cx).attr("cy", frame.cy).empty();
    writer.write_end("a:xfrm");
    writer.write_end("p:grpSpPr");
}

// Writes </p:sp>, so the caller must already have written the shape's opening and properties. The
// text sits in a centre-anchored body.
void write_filled_shape_text_body(xml::Writer& writer, std::optional<std::string_view> text) {
    write_shape_style(writer, kFilledShapeStyle);
    writer.element("p:txBody").open();
    writer.element("a:bodyPr").attr("rtlCol", "0").attr("anchor", "ctr").empty();
    writer.element("a:lstStyle").empty();
    write_shape_paragraphs(writer, text, EmptyParagraph::Centered);
    writer.write_end("p:txBody");
    writer.write_end("p:sp");
}

void write_graphic_frame_start(xml::Writer& writer, std::uint64_t id, std::string_view name, const ShapeFrame& frame,
                               std::string_view uri) {
    writer.element("p:graphicFrame").open();
    writer.element("p:nvGraphicFramePr").open();
    writer.element("p:cNvPr").attr("id", id).attr("name", name).empty();
    writer.element("p:cNvGraphicFramePr").open();
    writer.element("a:graphicFrameLocks").attr("noGrp", "1").empty();
    writer.write_end("p:cNvGraphicFramePr");
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvGraphicFramePr");
    writer.element("p:xfrm").open();
    writer.element("a:off").attr("x", frame.x).attr("y", frame.y).empty();
    writer.element("a:ext").attr("cx", frame.cx).attr("cy", frame.cy).empty();
    writer.write_end("p:xfrm");
    writer.element("a:graphic").open();
    // a:graphic and a:graphicData stay open; the caller writes the content and then their end tags
    // and p:graphicFrame's.
    writer.element("a:graphicData").attr("uri", uri).open();
}

}  // namespace varnex
