/*
 * Reorders the slide entries of a presentation's first slide list by splicing text rather than
 * rewriting the document. read_slide_list reads the XML once and cuts the list's content into
 * pieces, each a byte range of the input: either a whole slide id element or whatever stands
 * between two of them. reorder_slide_id_list checks that the requested order is a permutation of
 * those slide ids. It then copies the input, filling each slide-id slot in turn with the piece the
 * order names and leaving every other byte where it was.
 */
#include "batch/slide_reorder.hpp"

#include <fmt/format.h>

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

// One piece of the slide list's content: a `sldId` element, or what stands between them.
struct ListPiece {
    std::size_t start = 0;
    std::size_t end = 0;
    bool is_slide_id = false;
};

struct SlideList {
    std::size_t content_start = 0;  // just past the list's start tag
    std::size_t content_end = 0;    // at its end tag
    std::vector<ListPiece> pieces;
};

// The first slide list and its pieces; none when there is no list.
Result<std::optional<SlideList>> read_slide_list(std::string_view xml) {
    xml::Reader reader(xml);
    std::optional<SlideList> list;
    std::size_t list_depth = 0;  // reader depth inside the list
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) {
            // Reaching the end of input after the list opened but before its end tag is an error.
            // Without any list, none is returned.
            if (list) return end_of_input_while("reading slide id");
            return list;
        }
        if (!list) {
            if (!event.is_start_like() || event.local_name() != "sldIdLst") continue;
            list.emplace();
            // Both bounds start just past the start tag, so a self-closing list has empty content
            // and no pieces.
            list->content_start = list->content_end = event.offset + event.raw.size();
            if (event.kind == xml::EventKind::Empty) return list;
            // The list's own end tag is the first End event whose depth falls below this one;
            // nested end tags leave the depth at or above it.
            list_depth = reader.depth();
            continue;
        }
        if (event.kind == xml::EventKind::End && reader.depth() < list_depth) {
            list->content_end = event.offset;
            return list;
        }
        ListPiece piece{event.offset, event.offset + event.raw.size(), false};
        if (event.is_start_like() && event.local_name() == "sldId") {
            piece.is_slide_id = true;
            if (event.kind == xml::EventKind::Start) {
                // A slide id with content is skipped whole, so its piece ends after its end tag
                // and its children never become pieces.
                VARNEX_TRY(xml::skip_current_element(reader, end_of_input_while("reading slide id")));
                piece.end = reader.offset();
            }
        } else if (event.kind == xml::EventKind::Start) {
            // Any other child element is likewise one opaque piece that keeps its place.
            VARNEX_TRY(xml::skip_current_element(reader, end_of_input_while("reading slide id")));
            piece.end = reader.offset();
        }
        list->pieces.push_back(piece);
    }
}

}  // namespace

Result<SlideRewrite> reorder_slide_id_list(std::string_view presentation_xml,
                                           const std::vector<std::uint64_t>& slide_indices) {
    VARNEX_TRY_ASSIGN(const auto list, read_slide_list(presentation_xml));
    if (!list) return xml_text_decode_error("presentation has no slide id list");
    std::vector<const ListPiece*> slide_ids;
    for (const ListPiece& piece : list->pieces)
        if (piece.is_slide_id) slide_ids.push_back(&piece);
    if (slide_indices.size() != slide_ids.size())
        return invalid_input(
            fmt::format("slide order has {} entries for {} slides", slide_indices.size(), slide_ids.size()));
    // Equal sizes plus in-range, unduplicated indices make the order a permutation, so each slide
    // id is placed exactly once.
    std::vector<bool> seen(slide_ids.size(), false);
    bool identity = true;
    for (std::size_t k = 0; k < slide_indices.size(); ++k) {
        const std::uint64_t index = slide_indices[k];
        if (index >= slide_ids.size()) return not_found("slide order index", index);
        if (seen[index]) return invalid_input(fmt::format("slide order index {} is duplicated", index));
        seen[index] = true;
        identity = identity && index == k;
    }
    // Count 0 tells the caller that nothing changed.
    if (identity) return SlideRewrite{std::string(presentation_xml), 0};

    std::string xml;
    xml.reserve(presentation_xml.size());
    xml.append(presentation_xml.substr(0, list->content_start));
    std::size_t slot = 0;
    for (const ListPiece& piece : list->pieces) {
        // With ids A, B, C and the order {2, 0, 1}, the first slot gets C, the second A and the
        // third B. White space between them is copied as it stands.
        const ListPiece& placed = piece.is_slide_id ? *slide_ids[slide_indices[slot++]] : piece;
        xml.append(presentation_xml.substr(placed.start, placed.end - placed.start));
    }
    xml.append(presentation_xml.substr(list->content_end));
    return SlideRewrite{std::move(xml), 1};
}

}  // namespace varnex
