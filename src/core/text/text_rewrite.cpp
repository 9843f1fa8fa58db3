/*
 * Rewrites slide text by streaming the slide's XML events from an xml::Reader into an xml::Writer,
 * copying every event it does not target and returning the new XML with a count of edits. The
 * package operations pick slide parts (every slide part, or one by index through
 * resolve_slide_part or rewrite_slide_at_index), run one transformer on each and put its count and
 * the edit's facts into a summary for the output path. Whole-body replacement goes through
 * rewrite_text_body_content; paragraph and run edits hand the targeted element to the helpers of
 * text_xml_helpers, which continue on the same reader and writer.
 */
#include "text/text_rewrite.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "package/slide_inventory.hpp"
#include "text/element_target.hpp"
#include "text/text_xml_helpers.hpp"
#include "base/utf8.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;


// Compares the local name only, so the tag matches under any namespace prefix.
bool is_start(const Event& event, std::string_view local) {
    return event.kind == EventKind::Start && event.local_name() == local;
}

xml::Writer output_for(std::string_view slide_xml, std::string_view text) {
    return xml::Writer(slide_xml.size() + text.size() + 64);
}

// The content of a text body whose start tag was just written: paragraphs are dropped and the
// paragraphs of `text` written before the body's end tag. Returns the number dropped, at least 1.
Result<std::uint64_t> rewrite_text_body_content(xml::Reader& reader, xml::Writer& writer, std::string_view text) {
    // The depth inside the body; the body's own end tag is the first End event that leaves the
    // reader shallower than this.
    const std::size_t body_depth = reader.depth();
    std::uint64_t removed = 0;
    std::optional<std::size_t> skipping;  // while dropping a paragraph: the depth its end returns to
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) return end_of_xml_while("rewriting text body");
        if (skipping) {
            // End tags of elements nested in the dropped paragraph leave the reader deeper than
            // `*skipping`, so only the paragraph's own end tag resumes copying.
            if (event.kind == EventKind::End && reader.depth() == *skipping) skipping.reset();
            continue;
        }
        if (event.is_start_like() && event.local_name() == "p") {
            ++removed;
            // An empty `p` has no end tag, so it is counted and dropped without skipping; after a
            // Start the reader is one level deeper, hence depth - 1.
            if (event.kind == EventKind::Start) skipping = reader.depth() - 1;
            continue;
        }
        if (event.kind == EventKind::End && reader.depth() < body_depth) {
            // The new paragraphs follow everything kept in the body, such as its body properties
            // and list style, and come just before its end tag.
            write_replacement_paragraphs(writer, text);
            writer.write(event);
            // A body that had no paragraphs still reports 1, so writing text into it counts as a
            // change.
            return std::max<std::uint64_t>(removed, 1);
        }
        writer.write(event);
    }
}

}  // namespace

// ---- Slide transformers --------------------------------------------------------------------

Result<SlideRewrite> replace_text_nodes(std::string_view slide_xml, std::string_view search,
                                        std::string_view replacement) {
    // An empty search is not run at all: the slide comes back unchanged with a count of 0.
    if (search.empty()) return SlideRewrite{std::string(slide_xml), 0};
    xml::Reader reader(slide_xml);
    xml::Writer writer = output_for(slide_xml, {});
    std::uint64_t total = 0;
    TextElementDepth in_text;
    RunTextTracker run;
    std::string replaced;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        in_text.track(event);
        run.track(event, reader.depth());
        // Only text nodes inside text elements, as TextElementDepth tracks them, are searched, one
        // node at a time, so a match split across two nodes or runs is not found.
        if (event.kind == EventKind::Text && in_text.inside()) {
            const std::string_view node = event.body;
            // Each searched node must be valid UTF-8; the error gives the byte offset of the node
            // in the slide.
            if (!is_valid_utf8(node))
                return xml_text_decode_error(fmt::format("invalid UTF-8 in text at byte {}", event.offset));
            std::size_t found = node.find(search);
            if (found != std::string_view::npos) {
                replaced.clear();
                std::size_t from = 0;
                // Matches are replaced left to right without overlap, each search resuming after
                // the previous match: node "aaa", search "aa", replacement "b" gives "ba" and adds
                // 1 to the total.
                for (; found != std::string_view::npos; found = node.find(search, from)) {
                    replaced.append(node.substr(from, found - from));
                    replaced.append(replacement);
                    from = found + search.size();
                    ++total;
                }
                replaced.append(node.substr(from));
                // Only a node with a match goes through the run tracker; a node without one is
                // written as read.
                run.write_text(writer, replaced);
                continue;
            }
        }
        writer.write(event);
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), total};
}

Result<SlideRewrite> set_shape_text_at_index_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                      std::string_view text) {
    xml::Reader reader(slide_xml);
    xml::Writer writer = output_for(slide_xml, text);
    ElementTarget shape("sp", shape_index);
    std::uint64_t count = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        // The shape is entered before its event is written and left after, so its own start and
        // end tags are seen while it is targeted.
        shape.enter(event, reader);
        writer.write(event);
        // Every text body start inside the chosen shape is rewritten and the counts add up; a
        // shape without a text body, or an index past the last shape, leaves the count at 0 and
        // the events as read.
        if (shape.inside() && is_start(event, "txBody")) {
            VARNEX_TRY_ASSIGN(const std::uint64_t removed, rewrite_text_body_content(reader, writer, text));
            count += removed;
        }
        shape.leave(event, reader);
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

Result<SlideRewrite> set_shape_paragraph_text_at_index_in_slide(std::string_view slide_xml,
                                                                std::uint64_t shape_index,
                                                                std::uint64_t paragraph_index,
                                                                std::string_view text) {
    xml::Reader reader(slide_xml);
    xml::Writer writer = output_for(slide_xml, text);
    ElementTarget shape("sp", shape_index);
    // Counted means self-closing paragraphs take an index too.
    ElementTarget paragraph("p", paragraph_index, ElementTarget::SelfClosing::Counted);
    std::optional<TextReplacement> rewrite;
    std::uint64_t count = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        // While the chosen paragraph is open, each event goes to the replacement set up when it
        // was entered; the count is taken when leave reports the paragraph's end tag.
        if (paragraph.inside()) {
            rewrite->write(event, reader.depth(), writer);
            if (paragraph.leave(event, reader)) count = rewrite->count();
            continue;
        }
        shape.enter(event, reader);
        // paragraph.enter is reached only while the shape is entered, so `paragraph_index` is
        // matched among paragraphs seen inside the chosen shape.
        if (shape.inside() && paragraph.enter(event, reader)) {
            // The paragraph's content is read ahead from its start tag's offset in the slide
            // before any of its events are streamed, so the replacement is built knowing the whole
            // paragraph.
            const TextContent content = read_text_content(slide_xml.substr(event.offset));
            if (!content.has_text_element) {
                // A paragraph with no text element gets a new run holding `text`; the helper is
                // given the start event and the reader, and the target is closed at once with a
                // count of 1.
                VARNEX_TRY(write_paragraph_with_new_run(reader, writer, event, text));
                paragraph.leave_now();
                count = 1;
                continue;
            }
            rewrite.emplace(content, text);
            rewrite->write(event, reader.depth(), writer);
            continue;
        }
        writer.write(event);
        shape.leave(event, reader);
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

Result<SlideRewrite> replace_text_run_at_index_in_slide(std::string_view slide_xml, std::uint64_t run_index,
                                                        std::string_view text) {
    xml::Reader reader(slide_xml);
    xml::Writer writer = output_for(slide_xml, text);
    std::uint64_t runs = 0;
    std::uint64_t count = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        // Runs are counted over the whole slide in document order, whatever shape holds them, and
        // the post-increment makes index 0 the first: `run_index` 2 picks the third `r`.
        if (event.is_start_like() && event.local_name() == "r" && runs++ == run_index) {
            count = 1;
            // An empty run has no content to replace, so a run holding only the new text is
            // written in its place.
            if (event.kind == EventKind::Empty) {
                write_text_only_run(writer, event, text);
            } else {
                writer.write(event);
                // The start tag is copied and the rest of the run is left to
                // write_replaced_run_body, which reads it from the same reader.
                VARNEX_TRY(write_replaced_run_body(reader, writer, event, text));
            }
            continue;
        }
        writer.write(event);
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

// ---- Package operations --------------------------------------------------------------------

Result<TextReplacementSummary> replace_slide_text_inner(const std::string& input, const std::string& output,
                                                        std::string_view search, std::string_view replacement,
                                                        std::optional<std::uint64_t> slide_index) {
    VARNEX_TRY_ASSIGN(const auto edited, edit_package(input, output, [&](Package& package, PackageEdits& edits)
                                                                          -> Result<std::uint64_t> {
        std::optional<std::string> chosen;
        // The slide index is resolved before the empty-search check, so an unknown index fails
        // even when nothing would be replaced.
        if (slide_index) {
            VARNEX_TRY_ASSIGN(chosen, resolve_slide_part(package, *slide_index));
        }
        std::uint64_t total = 0;
        // An empty search returns 0 without rewriting any part.
        if (search.empty()) return total;
        for (std::size_t i = 0; i < package.entry_count(); ++i) {
            const std::string& name = package.entry_name(i);
            const bool target = chosen ? name == *chosen : is_slide_part(name);
            // A name already in `edits.replaced` is skipped, so a part listed twice among the
            // entries is rewritten once.
            if (!target || edits.replaced.contains(name)) continue;
            VARNEX_TRY_ASSIGN(const std::string slide_xml, read_part_text(package, name, "slide part"));
            VARNEX_TRY_ASSIGN(SlideRewrite rewrite, replace_text_nodes(slide_xml, search, replacement));
            total += rewrite.count;
            // Every targeted slide is stored, even one with no match.
            edits.replaced.emplace(name, std::move(rewrite.xml));
        }
        return total;
    }));
    // `edited.value` is the lambda's total of replacements over the slides rewritten.
    return TextReplacementSummary{.path = PathText{output}, .replacements = edited.value, .facts = edited.facts};
}

Result<TextReplacementSummary> replace_slide_text(const std::string& input, const std::string& output,
                                                  std::string_view search, std::string_view replacement) {
    // No slide index means every slide part is searched.
    return replace_slide_text_inner(input, output, search, replacement, std::nullopt);
}

Result<TextReplacementSummary> replace_slide_text_at_index(const std::string& input, const std::string& output,
                                                           std::uint64_t slide_index, std::string_view search,
                                                           std::string_view replacement) {
    // The index is resolved to one slide part, and only that part is searched.
    return replace_slide_text_inner(input, output, search, replacement, slide_index);
}

Result<TextRunReplacementSummary> replace_slide_text_run_at_index(const std::string& input,
                                                                  const std::string& output,
                                                                  std::uint64_t slide_index,
                                                                  std::uint64_t run_index,
                                                                  std::string_view replacement) {
    // rewrite_slide_at_index chooses the slide; the transformer's count, 0 or 1, becomes
    // `replacements`.
    VARNEX_TRY_ASSIGN(const auto edited, rewrite_slide_at_index(input, output, slide_index, [&](std::string_view xml) {
                          return replace_text_run_at_index_in_slide(xml, run_index, replacement);
                      }));
    return TextRunReplacementSummary{.path = PathText{output},
                                     .slide_index = slide_index,
                                     .indices = {.run_index = run_index},
                                     .replacements = edited.value,
                                     .facts = edited.facts};
}

Result<ShapeTextSetSummary> set_slide_shape_text_at_index(const std::string& input, const std::string& output,
                                                          std::uint64_t slide_index, std::uint64_t shape_index,
                                                          std::string_view replacement) {
    VARNEX_TRY_ASSIGN(const auto edited, rewrite_slide_at_index(input, output, slide_index, [&](std::string_view xml) {
                          // The count is the number of paragraphs removed from the shape's text
                          // bodies, with at least 1 for each body rewritten.
                          return set_shape_text_at_index_in_slide(xml, shape_index, replacement);
                      }));
    return ShapeTextSetSummary{.path = PathText{output},
                               .slide_index = slide_index,
                               .indices = {.shape_index = shape_index},
                               .replacements = edited.value,
                               .facts = edited.facts};
}

Result<ParagraphTextSetSummary> set_slide_shape_paragraph_text_at_index(const std::string& input,
                                                                        const std::string& output,
                                                                        std::uint64_t slide_index,
                                                                        std::uint64_t shape_index,
                                                                        std::uint64_t paragraph_index,
                                                                        std::string_view replacement) {
    // The count is the paragraph replacement's count, or 1 when a new run was added to a paragraph
    // with no text element.
    VARNEX_TRY_ASSIGN(const auto edited, rewrite_slide_at_index(input, output, slide_index, [&](std::string_view xml) {
                          return set_shape_paragraph_text_at_index_in_slide(xml, shape_index, paragraph_index,
                                                                            replacement);
                      }));
    return ParagraphTextSetSummary{.path = PathText{output},
                                   .slide_index = slide_index,
                                   .indices = {.shape_index = shape_index, .paragraph_index = paragraph_index},
                                   .replacements = edited.value,
                                   .facts = edited.facts};
}

}  // namespace varnex
