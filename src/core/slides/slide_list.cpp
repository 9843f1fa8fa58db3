/*
 * Finds and rewrites the slide list of the presentation XML by byte offsets taken from a streaming
 * reader, so text it does not touch stays as it was. locate_slide_list cuts the list's content
 * into pieces: each sldId element, and each element, run of text or comment between them.
 * Reordering and deletion rebuild that content from the pieces and splice it between the list's
 * tags. Deletion then makes a second pass that drops custom show references and section entries of
 * the deleted slides. allocate_slide_id and add_slide_id_to_last_section scan the whole document
 * when a slide is added.
 */
#include "slides/slide_list.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// One piece of the slide list's content: a sldId element, or anything between them.
struct ListPiece {
    // Offsets into the presentation XML, end exclusive.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool is_slide_id = false;
    std::string relationship_id;  // of a sldId
};

// Where the slide list stands in the presentation XML.
struct SlideListLayout {
    std::size_t content_begin = 0;  // just past the start tag
    std::size_t content_end = 0;    // at the end tag (both at the tag's end for an empty tag)
    std::vector<ListPiece> pieces;
};

// Reads past the sldId whose start tag was just read.
Status skip_slide_id(xml::Reader& reader) {
    // Depth starts at 1 for the open sldId and each nested start tag raises it, so the loop ends
    // just after the matching end tag.
    for (std::size_t depth = 1; depth > 0;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) return xml_text_decode_error("unexpected EOF while reading slide id");
        if (event.kind == xml::EventKind::Start) ++depth;
        else if (event.kind == xml::EventKind::End) --depth;
    }
    return {};
}

// The slide list (the first sldIdLst directly under the root) and its pieces; the whole
// document is read, so malformed XML anywhere is an xml error.
Result<std::optional<SlideListLayout>> locate_slide_list(std::string_view xml) {
    std::optional<SlideListLayout> layout;
    // True only between the start and end tag of the slide list.
    bool inside = false;
    xml::Reader reader(xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (inside) {
            // Inner elements are skipped whole, so an end tag that leaves depth 1 can only be the
            // list's own end tag.
            if (event.kind == xml::EventKind::End && reader.depth() == 1) {
                layout->content_end = event.offset;
                inside = false;
                continue;
            }
            // Each event inside the list begins one piece at its offset; text and comments are
            // pieces of their own.
            ListPiece piece{event.offset, 0, false, {}};
            if (event.is_start_like() && event.local_name() == "sldId") {
                piece.is_slide_id = true;
                piece.relationship_id = extract_rel_id_from_attributes(event);
                if (event.kind == xml::EventKind::Start) VARNEX_TRY(skip_slide_id(reader));
            } else if (event.kind == xml::EventKind::Start) {
                VARNEX_TRY(xml::skip_current_element(reader));
            }
            // The reader's offset after the skip is the end of the whole element, its children
            // included.
            piece.end = reader.offset();
            layout->pieces.push_back(std::move(piece));
            continue;
        }
        // Only the first match is taken; later lists, such as those of sections, are passed over.
        if (layout || !event.is_start_like() || event.local_name() != "sldIdLst") continue;
        // After a start tag the depth counts the list itself (root 1, list 2); an empty tag opens
        // nothing, so it reads 1.
        const bool direct_child_of_root = reader.depth() == (event.kind == xml::EventKind::Start ? 2 : 1);
        if (!direct_child_of_root) continue;
        layout = SlideListLayout{reader.offset(), reader.offset(), {}};
        inside = event.kind == xml::EventKind::Start;
    }
    // The document ended between the list's start tag and its end tag.
    if (inside) return xml_text_decode_error("unexpected EOF while reading slide id list");
    return layout;
}

// Keeps everything up to the list's content and from its end tag on, with `content` in between.
std::string spliced_list(std::string_view xml, const SlideListLayout& layout, std::string_view content) {
    std::string out;
    out.reserve(xml.size() + content.size());
    out.append(xml.substr(0, layout.content_begin)).append(content).append(xml.substr(layout.content_end));
    return out;
}

std::string_view piece_text(std::string_view xml, const ListPiece& piece) {
    return xml.substr(piece.begin, piece.end - piece.begin);
}

// The attribute `id` (no prefix) of a sldId as a number.
std::optional<std::uint64_t> slide_id_of(const xml::Event& tag) {
    // Only an attribute named exactly "id" counts, so a prefixed relationship id is never read as
    // the slide id; a value that is not decimal gives no id.
    for (const auto& attribute : tag.attributes())
        if (attribute.name == "id") return xml::parse_u64_decimal(attribute.raw_value);
    return std::nullopt;
}

// Drops custom show slide references to deleted relationships and deleted slide ids from the
// sections; everything else is kept byte for byte.
Result<std::string> prune_custom_shows_and_sections(std::string_view xml, const IdSet& deleted_relationship_ids,
                                                    const std::unordered_set<std::uint64_t>& deleted_slide_ids) {
    xml::Reader reader(xml);
    xml::Writer writer(xml.size());
    // Each holds the reader depth of its open list, 0 when outside; a nested list of the same name
    // leaves the outer depth in place.
    std::size_t custom_shows_depth = 0, sections_depth = 0;  // depth of the open list, 0 outside
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (event.kind == xml::EventKind::End) {
            // After an end tag the depth has dropped by one, so depth + 1 equal to the stored
            // depth means the list itself closed.
            if (reader.depth() + 1 == custom_shows_depth) custom_shows_depth = 0;
            if (reader.depth() + 1 == sections_depth) sections_depth = 0;
        } else if (event.kind == xml::EventKind::Start) {
            if (event.local_name() == "custShowLst" && custom_shows_depth == 0) custom_shows_depth = reader.depth();
            if (event.local_name() == "sectionLst" && sections_depth == 0) sections_depth = reader.depth();
        }
        if (event.is_start_like()) {
            // In custom shows a slide is named by relationship id on `sld`; in sections by numeric
            // id on `sldId`.
            const bool drop =
                (custom_shows_depth != 0 && event.local_name() == "sld" &&
                 deleted_relationship_ids.contains(extract_rel_id_from_attributes(event))) ||
                (sections_depth != 0 && event.local_name() == "sldId" && slide_id_of(event) &&
                 deleted_slide_ids.contains(*slide_id_of(event)));
            if (drop) {
                // The dropped element's children are skipped with it; the text around it is kept.
                if (event.kind == xml::EventKind::Start) VARNEX_TRY(xml::skip_current_element(reader));
                continue;
            }
        }
        writer.write(event);
    }
    return writer.finish();
}

}  // namespace

// Attributes are tried in order; one whose value fails to unescape is passed over for the next.
std::string extract_rel_id_from_attributes(const xml::Event& tag) {
    for (const auto& attribute : tag.attributes()) {
        if (attribute.name != "r:id" && !attribute.name.ends_with(":id")) continue;
        auto value = xml::unescape_attribute_value(attribute.raw_value);
        if (value) return std::move(*value);
    }
    return std::string();
}

Result<SlideRewrite> reorder_slide_ids(std::string_view presentation_xml,
                                       const std::vector<std::uint64_t>& slide_indices) {
    VARNEX_TRY_ASSIGN(const auto layout, locate_slide_list(presentation_xml));
    if (!layout) return xml_text_decode_error("presentation has no slide id list");
    // Pointers into the layout's pieces, which are not changed afterwards.
    std::vector<const ListPiece*> slide_ids;
    for (const auto& piece : layout->pieces)
        if (piece.is_slide_id) slide_ids.push_back(&piece);
    if (slide_indices.size() != slide_ids.size())
        return invalid_input(
            fmt::format("slide order has {} entries for {} slides", slide_indices.size(), slide_ids.size()));
    // Equal length, every index in range and none repeated make the indices a permutation of the
    // slides.
    std::vector<bool> seen(slide_ids.size(), false);
    bool identity = true;
    for (std::size_t k = 0; k < slide_indices.size(); ++k) {
        const std::uint64_t index = slide_indices[k];
        if (index >= slide_ids.size()) return invalid_input(fmt::format("slide order index {} was not found", index));
        if (seen[index]) return invalid_input(fmt::format("slide order index {} is duplicated", index));
        seen[index] = true;
        identity = identity && index == k;
    }
    // The identity order returns the input unchanged with a count of 0.
    if (identity) return SlideRewrite{std::string(presentation_xml), 0};
    std::string content;
    std::size_t slot = 0;
    for (const auto& piece : layout->pieces) {
        // slot counts sldId positions only. Example: with three slides and indices {2, 0, 1}, the
        // first sldId position gets the third element and the second gets the first. Text and
        // comments stay at their own positions.
        const ListPiece& placed = piece.is_slide_id ? *slide_ids[slide_indices[slot++]] : piece;
        content.append(piece_text(presentation_xml, placed));
    }
    return SlideRewrite{spliced_list(presentation_xml, *layout, content), 1};
}

Result<SlideListDeletion> rewrite_presentation_xml_for_slide_deletion(
    std::string_view presentation_xml, const IdSet& deleted_relationship_ids,
    const std::optional<std::vector<std::string>>& ordered_survivor_relationship_ids) {
    // A presentation without a slide list is not an error here; its custom shows and sections are
    // still pruned.
    VARNEX_TRY_ASSIGN(const auto layout, locate_slide_list(presentation_xml));
    SlideListDeletion deletion;
    std::string list_rewritten;
    std::string_view without_slides = presentation_xml;
    if (layout) {
        const auto is_deleted = [&](const ListPiece& piece) {
            return piece.is_slide_id && deleted_relationship_ids.contains(piece.relationship_id);
        };
        for (const auto& piece : layout->pieces) {
            if (!is_deleted(piece)) continue;
            // The deleted piece's start tag is read again to get its numeric id. A sldId without
            // one adds nothing, so its section entries stay.
            xml::Reader tag(piece_text(presentation_xml, piece));
            if (const auto event = tag.next(); event && event->is_start_like())
                if (const auto id = slide_id_of(*event)) deletion.deleted_slide_ids.push_back(*id);
        }
        std::string content;
        if (!ordered_survivor_relationship_ids) {
            // Without a new order every kept piece stays where it stood.
            for (const auto& piece : layout->pieces)
                if (!is_deleted(piece)) content.append(piece_text(presentation_xml, piece));
        } else {
            // White space and comments first, then the kept elements in the given order.
            std::unordered_map<std::string_view, const ListPiece*> kept;
            for (const auto& piece : layout->pieces) {
                if (!piece.is_slide_id) content.append(piece_text(presentation_xml, piece));
                else if (!is_deleted(piece)) kept.emplace(piece.relationship_id, &piece);
            }
            // Ids that name no kept element are passed over, and kept elements not named are
            // dropped.
            for (const auto& id : *ordered_survivor_relationship_ids)
                if (const auto it = kept.find(id); it != kept.end())
                    content.append(piece_text(presentation_xml, *it->second));
        }
        // list_rewritten owns the text that without_slides views, so it must live until the
        // pruning below is done.
        list_rewritten = spliced_list(presentation_xml, *layout, content);
        without_slides = list_rewritten;
    }
    // The section pass looks up numeric ids, so they go into a set.
    const std::unordered_set<std::uint64_t> deleted_ids(deletion.deleted_slide_ids.begin(),
                                                        deletion.deleted_slide_ids.end());
    VARNEX_TRY_ASSIGN(deletion.xml, prune_custom_shows_and_sections(without_slides, deleted_relationship_ids, deleted_ids));
    return deletion;
}

Result<std::uint64_t> allocate_slide_id(std::string_view presentation_xml) {
    std::unordered_set<std::uint64_t> taken;
    // Starting one below 256 makes a document without ids yield 256.
    std::uint64_t largest = kFirstSlideId - 1;
    xml::Reader reader(presentation_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        // Every sldId counts, section entries included; they repeat slide ids, so they change
        // nothing about what is taken.
        if (!event.is_start_like() || event.local_name() != "sldId") continue;
        if (const auto id = slide_id_of(event)) {
            taken.insert(*id);
            largest = std::max(largest, *id);
        }
    }
    // Example: a largest id of 300 gives 301. Only when the largest is already 2147483647 are ids
    // searched from 256 for the first gap.
    if (largest < kLastSlideId) return largest + 1;
    for (std::uint64_t id = kFirstSlideId; id <= kLastSlideId; ++id)
        if (!taken.contains(id)) return id;
    return invalid_input(fmt::format("no slide id is left between {} and {}", kFirstSlideId, kLastSlideId));
}

Result<std::string> add_slide_id_to_last_section(std::string_view presentation_xml, std::uint64_t slide_id) {
    // The last section's slide list: its start (or empty) tag and, for a start tag, its end tag.
    xml::Event list_tag;  // the last section's list, when `has_list`
    bool has_list = false;
    std::size_t list_end_tag = 0;
    // Depths of the open sectionLst and of the open list of a section, 0 when none is open.
    std::size_t sections_depth = 0, list_depth = 0;
    xml::Reader reader(presentation_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (event.kind == xml::EventKind::End) {
            // Records where the current list's end tag starts, which is where a new id goes after
            // the last existing one.
            if (list_depth != 0 && reader.depth() + 1 == list_depth) {
                list_end_tag = event.offset;
                list_depth = 0;
            }
            if (reader.depth() + 1 == sections_depth) sections_depth = 0;
            continue;
        }
        if (!event.is_start_like()) continue;
        if (sections_depth == 0) {
            if (event.kind == xml::EventKind::Start && event.local_name() == "sectionLst")
                sections_depth = reader.depth();
            continue;
        }
        // Each new section clears the flag, so only the list of the last section can be used.
        if (event.local_name() == "section") has_list = false;  // a later section without a list
        // A list's start tag reads two below the sectionLst depth (sectionLst, section, list); an
        // empty tag opens nothing, so it reads one.
        if (event.local_name() == "sldIdLst" && reader.depth() == sections_depth + 2 -
                                                                   (event.kind == xml::EventKind::Empty ? 1 : 0)) {
            list_tag = event;
            has_list = true;
            if (event.kind == xml::EventKind::Start) list_depth = reader.depth();
        }
    }
    // No section list, or one the document never closes: nothing to join.
    if (!has_list || list_depth != 0) return std::string(presentation_xml);
    // The new element takes the list's prefix, so it matches the section entries around it.
    const std::string prefix = xml::element_prefix(list_tag.name);
    xml::Writer writer(64);
    writer.element(prefix + "sldId").attr("id", slide_id).empty();
    VARNEX_TRY_ASSIGN(const std::string element, writer.finish());
    std::string out(presentation_xml);
    if (list_tag.kind == xml::EventKind::Start) {
        out.insert(list_end_tag, element);
        return out;
    }
    // An empty list becomes a list holding the one id: "<x/>" turns into "<x>" + id + "</x>".
    std::string_view empty_tag = list_tag.raw;
    // Drops the "/>" of the empty tag, then the white space before it, so ">" follows the name or
    // the last attribute directly.
    empty_tag.remove_suffix(2);
    while (!empty_tag.empty() && (empty_tag.back() == ' ' || empty_tag.back() == '\t' || empty_tag.back() == '\n' ||
                                  empty_tag.back() == '\r'))
        empty_tag.remove_suffix(1);
    // The end tag repeats the list's qualified name, prefix included.
    const std::string replacement = fmt::format("{}>{}</{}>", empty_tag, element, list_tag.name);
    out.replace(list_tag.offset, list_tag.raw.size(), replacement);
    return out;
}

}  // namespace varnex
