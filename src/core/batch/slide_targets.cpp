/*
 * Finds, in one reading of a slide's events, the byte spans of the `sp`, `r` and `tbl` elements
 * that edits address, and keeps the slide's text with some of those spans replaced.
 * `SlideTargets::read` tracks the open counted elements on a stack and closes each span when the
 * reader's depth drops below the depth recorded at its start. `SlidePatchwork` keeps replacements
 * in a map keyed by start offset; `text_of` and `assemble` splice them into the original, so spans
 * passed to it are those of the original text.
 */
#include "batch/slide_targets.hpp"

#include "xml/xml_events.hpp"

namespace varnex {

namespace {

// The enumerator values index `open_of_kind`, which has one slot per enumerator, so the order and
// count here must match that array.
enum class Counted { None, Shape, Run, Table };

// `r` is tested before the Start check, so a self-closing run counts while a self-closing `sp` or
// `tbl` does not.
Counted counted_kind(const xml::Event& event) {
    const std::string_view local = event.local_name();
    if (local == "r") return Counted::Run;
    if (event.kind != xml::EventKind::Start) return Counted::None;
    if (local == "sp") return Counted::Shape;
    if (local == "tbl") return Counted::Table;
    return Counted::None;
}

}  // namespace

Result<SlideTargets> SlideTargets::read(std::string_view slide_xml) {
    SlideTargets targets;
    xml::Reader reader(slide_xml);
    // The counted elements open around the reader, innermost last: (kind, span index, depth inside).
    struct Open {
        Counted kind;
        std::size_t index;
        std::size_t depth;
    };
    std::vector<Open> open;
    // How many elements of each kind are open right now; a count above zero when another of that
    // kind starts makes the slide irregular.
    std::size_t open_of_kind[4] = {0, 0, 0, 0};
    // Only called with Shape, Run or Table; any kind other than Shape or Run falls through to the
    // table list.
    const auto list = [&](Counted kind) -> std::vector<Span>& {
        return kind == Counted::Shape ? targets.shapes : kind == Counted::Run ? targets.runs : targets.tables;
    };
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (event.kind == xml::EventKind::End) {
            // An End event closes the innermost open counted element only once the reader's depth
            // has fallen below the depth recorded just after its start tag; ends of uncounted
            // children leave the stack alone.
            if (!open.empty() && reader.depth() < open.back().depth) {
                list(open.back().kind)[open.back().index].end = reader.offset();
                --open_of_kind[static_cast<int>(open.back().kind)];
                open.pop_back();
            }
            continue;
        }
        if (!event.is_start_like()) continue;
        const Counted kind = counted_kind(event);
        if (kind == Counted::None) continue;
        if (open_of_kind[static_cast<int>(kind)] > 0) targets.regular = false;
        std::vector<Span>& spans = list(kind);
        if (event.kind == xml::EventKind::Empty) {
            spans.push_back(Span{event.offset, event.offset + event.raw.size()});
            continue;
        }
        // The span first runs to the end of the text, so an element the slide never closes keeps
        // that end.
        spans.push_back(Span{event.offset, slide_xml.size()});
        open.push_back(Open{kind, spans.size() - 1, reader.depth()});
        ++open_of_kind[static_cast<int>(kind)];
    }
    return targets;
}

std::string SlidePatchwork::text_of(Span span) const {
    std::string text;
    text.reserve(span.end - span.start);
    std::size_t at = span.start;
    // Walks the replacements that start inside the span in start order, copying the original
    // between them and each replacement's new text in place of its old bytes.
    for (auto it = replaced_.lower_bound(span.start); it != replaced_.end() && it->first < span.end; ++it) {
        text.append(original_.substr(at, it->first - at));
        text.append(it->second.text);
        at = it->second.end;
    }
    text.append(original_.substr(at, span.end - at));
    return text;
}

bool SlidePatchwork::inside_replacement(Span span) const {
    // The candidate is the last replacement starting at or before the span's start; an identical
    // span is not strictly inside and returns false.
    auto it = replaced_.upper_bound(span.start);
    if (it == replaced_.begin()) return false;
    --it;
    const Span replaced{it->first, it->second.end};
    return replaced != span && replaced.start <= span.start && span.end <= replaced.end;
}

void SlidePatchwork::replace(Span span, std::string text) {
    // Drops replacements starting in [start, end) before storing the new one; e.g. with
    // replacements at 10 and 30, replacing {5, 50} removes both, while one starting at 50
    // survives.
    replaced_.erase(replaced_.lower_bound(span.start), replaced_.lower_bound(span.end));
    replaced_.insert_or_assign(span.start, Replacement{span.end, std::move(text)});
}

}  // namespace varnex
