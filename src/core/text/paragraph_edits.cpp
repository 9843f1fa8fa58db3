#include "text/paragraph_edits.hpp"

#include <optional>
#include <string>
#include <vector>

#include "text/element_target.hpp"
#include "text/text_rewrite.hpp"
#include "text/text_xml_helpers.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;

// An element's new text, or nothing when the edit does not apply to it.
using EditedElement = std::optional<std::string>;

// Copies the slide, handing the target's text (the shape, or the paragraph inside it, from its
// start tag through its end) to `edit`, whose text takes its place. The rest of the slide is
// still read, so malformed markup anywhere is the reader's error as for every text setter.
template <class Edit>
Result<SlideRewrite> rewrite_target(std::string_view slide_xml, std::uint64_t shape_index,
                                    std::optional<std::uint64_t> paragraph_index, Edit&& edit) {
    xml::Reader reader(slide_xml);
    xml::Writer writer(slide_xml.size() + 256);
    ElementTarget shape("sp", shape_index);
    ElementTarget paragraph("p", paragraph_index.value_or(0), ElementTarget::SelfClosing::Counted);
    std::uint64_t count = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        const bool opens_shape = shape.enter(event, reader);
        const bool chosen = paragraph_index ? shape.inside() && paragraph.enter(event, reader) : opens_shape;
        if (!chosen) {
            writer.write(event);
            shape.leave(event, reader);
            continue;
        }
        if (event.kind == EventKind::Start)
            VARNEX_TRY(xml::skip_current_element(reader, end_of_xml_while("rewriting text body")));
        (paragraph_index ? paragraph : shape).leave_now();
        const std::string_view element = slide_xml.substr(event.offset, reader.offset() - event.offset);
        VARNEX_TRY_ASSIGN(EditedElement edited, edit(element));
        writer.write_raw(edited ? *edited : element);
        if (edited) count = 1;
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

// The start tag of an element without its closing "/>", for elements that receive content.
void write_opened(xml::Writer& writer, const Event& tag) {
    if (tag.kind == EventKind::Empty) {
        writer.write_raw(tag.raw.substr(0, tag.raw.size() - 2));
        writer.write_raw(">");
    } else {
        writer.write_raw(tag.raw);
    }
}

std::size_t depth_before(const Event& event, const xml::Reader& reader) {
    return reader.depth() - (event.kind == EventKind::Start ? 1 : 0);
}

// ---- A shape's text body -------------------------------------------------------------------

// Where paragraphs go in a shape: before the end tag of its first text body, into a
// self-closing body, or into a new body at `new_body_at`.
struct ShapeBodyPlace {
    std::optional<std::size_t> body_end_tag;
    std::optional<Event> empty_body;
    std::size_t new_body_at = 0;  // before the shape's direct `extLst`, else its end tag
};

Result<ShapeBodyPlace> read_shape_body_place(std::string_view shape_xml) {
    ShapeBodyPlace place;
    xml::Reader reader(shape_xml);
    std::optional<std::size_t> body_depth;  // inside the first body: the depth just inside it
    std::optional<std::size_t> extension_list;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (event.kind == EventKind::End) {
            if (body_depth && reader.depth() < *body_depth) {
                place.body_end_tag = event.offset;
                body_depth.reset();
            }
            if (reader.depth() == 0) place.new_body_at = extension_list.value_or(event.offset);
            continue;
        }
        if (!event.is_start_like()) continue;
        const bool has_body = place.body_end_tag || place.empty_body || body_depth;
        if (!has_body && event.local_name() == "txBody") {
            if (event.kind == EventKind::Empty) place.empty_body = event;
            else body_depth = reader.depth();
        } else if (!extension_list && depth_before(event, reader) == 1 && event.local_name() == "extLst") {
            extension_list = event.offset;
        }
    }
    return place;
}

// What a new or self-closing body holds before its paragraphs.
void write_body_start(xml::Writer& writer) {
    writer.element("a:bodyPr").empty();
    writer.element("a:lstStyle").empty();
}

Result<EditedElement> shape_with_appended_paragraphs(std::string_view shape_xml, std::string_view text) {
    VARNEX_TRY_ASSIGN(const ShapeBodyPlace place, read_shape_body_place(shape_xml));
    xml::Writer writer(shape_xml.size() + text.size() + 128);
    if (place.body_end_tag) {
        writer.write_raw(shape_xml.substr(0, *place.body_end_tag));
        write_replacement_paragraphs(writer, text);
        writer.write_raw(shape_xml.substr(*place.body_end_tag));
    } else if (place.empty_body) {
        const Event& body = *place.empty_body;
        writer.write_raw(shape_xml.substr(0, body.offset));
        write_opened(writer, body);
        write_body_start(writer);
        write_replacement_paragraphs(writer, text);
        writer.write_end(body.name);
        writer.write_raw(shape_xml.substr(body.offset + body.raw.size()));
    } else {
        xml::Reader reader(shape_xml);
        VARNEX_TRY_ASSIGN(const Event shape, reader.next());
        const std::string body_name = xml::element_prefix(shape.name) + "txBody";
        writer.write_raw(shape_xml.substr(0, place.new_body_at));
        writer.element(body_name).open();
        write_body_start(writer);
        write_replacement_paragraphs(writer, text);
        writer.write_end(body_name);
        writer.write_raw(shape_xml.substr(place.new_body_at));
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return EditedElement(std::move(xml));
}

// ---- A paragraph's runs --------------------------------------------------------------------

// A paragraph as the run edits see it. Offsets are into the paragraph's text.
struct ParagraphLayout {
    struct Run {
        std::size_t slot_at = 0;      // the start of the paragraph's child that holds the run
        std::string_view properties;  // its `rPr`, raw, when it is the paragraph's own run
    };
    Event start;                  // the paragraph's start tag, or its self-closing tag
    std::vector<Run> runs;        // every `r` inside, as the summaries count runs
    std::optional<std::size_t> end_properties;  // the direct `endParaRPr`
    std::size_t end_tag = 0;

    // After the last run, break or field: before `endParaRPr`, which stays last.
    std::size_t end_of_runs() const { return end_properties.value_or(end_tag); }
};

Result<ParagraphLayout> read_paragraph_layout(std::string_view paragraph_xml) {
    ParagraphLayout layout;
    xml::Reader reader(paragraph_xml);
    VARNEX_TRY_ASSIGN(layout.start, reader.next());
    if (layout.start.kind == EventKind::Empty) return layout;
    std::size_t child_start = 0;
    std::optional<std::size_t> own_run;            // the paragraph's own run being read
    std::optional<std::size_t> properties_begin;   // of that run's `rPr`, while inside it
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (event.kind == EventKind::End) {
            if (reader.depth() == 0) {
                layout.end_tag = event.offset;
                break;
            }
            if (properties_begin && reader.depth() == 2) {
                layout.runs[*own_run].properties =
                    paragraph_xml.substr(*properties_begin, reader.offset() - *properties_begin);
                properties_begin.reset();
            }
            if (reader.depth() == 1) own_run.reset();
            continue;
        }
        if (!event.is_start_like()) continue;
        const std::size_t depth = depth_before(event, reader);
        const std::string_view local = event.local_name();
        if (depth == 1) {
            child_start = event.offset;
            if (local == "endParaRPr" && !layout.end_properties) layout.end_properties = event.offset;
        }
        if (local == "r") {
            layout.runs.push_back({child_start, {}});
            if (depth == 1 && event.kind == EventKind::Start) own_run = layout.runs.size() - 1;
        } else if (own_run && depth == 2 && local == "rPr" && layout.runs[*own_run].properties.empty() &&
                   !properties_begin) {
            if (event.kind == EventKind::Empty) layout.runs[*own_run].properties = event.raw;
            else properties_begin = event.offset;
        }
    }
    return layout;
}

// The paragraph with `fragment` written at `at` (a self-closing paragraph is opened for it).
template <class Fragment>
Result<EditedElement> paragraph_with(std::string_view paragraph_xml, const ParagraphLayout& layout, std::size_t at,
                                     Fragment&& fragment) {
    xml::Writer writer(paragraph_xml.size() + 128);
    if (layout.start.kind == EventKind::Empty) {
        write_opened(writer, layout.start);
        fragment(writer);
        writer.write_end(layout.start.name);
    } else {
        writer.write_raw(paragraph_xml.substr(0, at));
        fragment(writer);
        writer.write_raw(paragraph_xml.substr(at));
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return EditedElement(std::move(xml));
}

Result<EditedElement> paragraph_with_appended_run(std::string_view paragraph_xml, std::string_view text) {
    VARNEX_TRY_ASSIGN(const ParagraphLayout layout, read_paragraph_layout(paragraph_xml));
    std::string line(text);
    for (char& c : line)
        if (c == '\n') c = '\v';
    return paragraph_with(paragraph_xml, layout, layout.end_of_runs(),
                          [&](xml::Writer& writer) { write_paragraph_runs(writer, line); });
}

Result<EditedElement> paragraph_with_line_break(std::string_view paragraph_xml, std::uint64_t run_slot) {
    VARNEX_TRY_ASSIGN(const ParagraphLayout layout, read_paragraph_layout(paragraph_xml));
    const std::vector<ParagraphLayout::Run>& runs = layout.runs;
    if (run_slot > runs.size()) return EditedElement();
    const std::size_t at = run_slot < runs.size() ? runs[run_slot].slot_at : layout.end_of_runs();
    const ParagraphLayout::Run* neighbour = run_slot > 0 ? &runs[run_slot - 1]
                                            : run_slot < runs.size() ? &runs[run_slot] : nullptr;
    const std::string_view properties = neighbour ? neighbour->properties : std::string_view();
    const std::string name = xml::element_prefix(layout.start.name) + "br";
    return paragraph_with(paragraph_xml, layout, at, [&](xml::Writer& writer) {
        if (properties.empty()) {
            writer.element(name).empty();
            return;
        }
        writer.element(name).open();
        writer.write_raw(properties);
        writer.write_end(name);
    });
}

}  // namespace

Result<SlideRewrite> append_shape_paragraph_text_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                          std::string_view text) {
    return rewrite_target(slide_xml, shape_index, std::nullopt,
                          [&](std::string_view shape) { return shape_with_appended_paragraphs(shape, text); });
}

Result<SlideRewrite> append_shape_text_run_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                    std::uint64_t paragraph_index, std::string_view text) {
    return rewrite_target(slide_xml, shape_index, paragraph_index, [&](std::string_view paragraph) {
        return paragraph_with_appended_run(paragraph, text);
    });
}

Result<SlideRewrite> insert_shape_paragraph_line_break_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                                std::uint64_t paragraph_index, std::uint64_t run_slot) {
    return rewrite_target(slide_xml, shape_index, paragraph_index, [&](std::string_view paragraph) {
        return paragraph_with_line_break(paragraph, run_slot);
    });
}

Result<SlideRewrite> set_shape_paragraph_run_text_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                           std::uint64_t paragraph_index, std::uint64_t run_index,
                                                           std::string_view text) {
    return rewrite_target(slide_xml, shape_index, paragraph_index,
                          [&](std::string_view paragraph) -> Result<EditedElement> {
                              VARNEX_TRY_ASSIGN(SlideRewrite rewrite,
                                                replace_text_run_at_index_in_slide(paragraph, run_index, text));
                              if (rewrite.count == 0) return EditedElement();
                              return EditedElement(std::move(rewrite.xml));
                          });
}

}  // namespace varnex
