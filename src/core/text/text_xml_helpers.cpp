/*
 * Writes DrawingML text markup into slides and rewrites the text of runs and paragraphs while
 * their XML is being streamed. Plain text becomes paragraphs at each line feed and separate runs
 * at each U+000B. Three rewriters edit existing markup: write_replaced_run_body for one run,
 * write_paragraph_with_new_run for a paragraph with no text element, and TextReplacement for the
 * text of a paragraph or cell. Each of them feeds every event to a RunTextTracker before acting on
 * it, so that RunTextTracker::write_text can split the current run at a U+000B. The remaining
 * functions write `a:rPr`, `a:pPr` and `a:defRPr` elements from patches.
 */
#include "text/text_xml_helpers.hpp"

#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::EventKind;

// The attribute values are used as given; the callers in this file pass text values through
// xml::tag_value_escaped first.
void write_start(xml::Writer& writer, std::string_view name,
                 std::vector<std::pair<std::string, std::string>> attributes = {}) {
    writer.write_tag(xml::OwnedTag{std::string(name), std::move(attributes), false});
}

void write_empty(xml::Writer& writer, std::string_view name,
                 std::vector<std::pair<std::string, std::string>> attributes = {}) {
    writer.write_tag(xml::OwnedTag{std::string(name), std::move(attributes), true});
}

// element_prefix keeps the run's namespace prefix, so a run named "a:r" gets "a:t" and an
// unprefixed "r" gets "t".
std::string run_text_element_name(std::string_view run_name) {
    return xml::element_prefix(run_name) + "t";
}

// Unicode White_Space, the characters trimming removes.
bool is_unicode_space(char32_t c) {
    // The cases list the single White_Space code points; the default case covers the range U+2000
    // to U+200A. For example, U+2003 is matched by the range and U+200B is not.
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Only the first and the last character are decoded, and a byte sequence that does not decode
// counts as no space. An empty text has no ends and returns false.
bool has_space_at_an_end(std::string_view text) {
    if (text.empty()) return false;
    // This steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last
    // character. For "a" followed by U+00A0, the bytes are 61 C2 A0, so `last` moves from 2 to 1
    // and the decode there yields U+00A0.
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    const auto space_at = [&](std::size_t pos) {
        const Utf8Sequence sequence = decode_utf8(text, pos);
        return sequence.valid && is_unicode_space(sequence.code_point);
    };
    return space_at(0) || space_at(last);
}

void write_solid_fill(xml::Writer& writer, std::string_view color) {
    write_start(writer, "a:solidFill");
    write_empty(writer, "a:srgbClr", {{"val", xml::tag_value_escaped(color)}});
    writer.write_end("a:solidFill");
}

void write_latin(xml::Writer& writer, std::string_view typeface) {
    write_empty(writer, "a:latin", {{"typeface", xml::tag_value_escaped(typeface)}});
}

// This returns a pointer only when the setting is present and holds a value. An absent setting and
// a clearing setting both give nullptr. The pointer points into `setting`.
const std::string* set_value(const PatchSetting<std::string>& setting) {
    return setting && *setting ? &**setting : nullptr;
}

// true is written as "1" and false as "0"; an absent flag stays absent.
std::optional<std::string> flag_value(const std::optional<bool>& value) {
    if (!value) return std::nullopt;
    return std::string(*value ? "1" : "0");
}

}  // namespace

// A self-closing tag loses its last two bytes and gets ">", so `<a:t xml:space="preserve"/>`
// becomes `<a:t xml:space="preserve">` with its attribute bytes unchanged. Other tags are written
// as read, so a Start tag is copied as it is. The caller must write the matching end tag.
void write_reopened(xml::Writer& writer, const xml::Event& tag) {
    if (tag.kind == EventKind::Empty && tag.raw.ends_with("/>")) {
        writer.write_raw(tag.raw.substr(0, tag.raw.size() - 2));
        writer.write_raw(">");
    } else {
        writer.write(tag);
    }
}

// ---- Text into paragraphs and runs ---------------------------------------------------------

void write_replacement_paragraphs(xml::Writer& writer, std::string_view text) {
    // Each pass writes one paragraph. On the last line find gives npos, and substr then takes the
    // whole rest. For example, "a\n\nb" gives three paragraphs, the middle one holding a run with
    // empty text. A trailing line feed yields a final paragraph with an empty run.
    for (;;) {
        const auto line_feed = text.find('\n');
        write_start(writer, "a:p");
        write_paragraph_runs(writer, text.substr(0, line_feed));
        writer.write_end("a:p");
        if (line_feed == std::string_view::npos) break;
        text.remove_prefix(line_feed + 1);
    }
}

void write_paragraph_runs(xml::Writer& writer, std::string_view line) {
    // A line without a break becomes exactly one run, even when the line is empty.
    if (line.find('\v') == std::string_view::npos) {
        write_text_run(writer, line);
        return;
    }
    // Breaks between runs; pieces left empty by a break need no run of their own.
    for (bool first = true;; first = false) {
        const auto brk = line.find('\v');
        if (!first) write_empty(writer, "a:br");
        if (!line.substr(0, brk).empty()) write_text_run(writer, line.substr(0, brk));
        if (brk == std::string_view::npos) break;
        line.remove_prefix(brk + 1);
    }
}

Result<std::string> replacement_paragraphs_xml(std::string_view text) {
    // The size is only a starting capacity for the buffer: the text plus room for the tags.
    xml::Writer writer(text.size() + 32);
    write_replacement_paragraphs(writer, text);
    VARNEX_TRY_ASSIGN(std::string markup, writer.finish());
    // The text bytes are written without being decoded, so the finished markup is checked as a
    // whole and rejected instead of being returned with invalid UTF-8.
    if (!is_valid_utf8(markup)) return xml_text_decode_error("replacement text is not valid UTF-8");
    return markup;
}

// The names here use the fixed "a:" prefix; the functions below take the prefix from an existing
// run.
void write_text_run(xml::Writer& writer, std::string_view text) {
    write_start(writer, "a:r");
    write_start(writer, "a:t");
    writer.write_text(text);
    writer.write_end("a:t");
    writer.write_end("a:r");
}

void write_run_text_element(xml::Writer& writer, const xml::Event& run_start, std::string_view text) {
    const std::string name = run_text_element_name(run_start.name);
    write_start(writer, name);
    writer.write_text(text);
    writer.write_end(name);
}

// Every piece gets its own copy of the run's start tag, including an empty piece; a self-closing
// `<a:r lang="x"/>` is written open. "x\vy" yields `<a:r lang="x"><a:t>x</a:t></a:r><a:br/><a:r
// lang="x"><a:t>y</a:t></a:r>`, with the br using the run's prefix.
void write_text_only_run(xml::Writer& writer, const xml::Event& run_start, std::string_view text) {
    // The run had nothing of its own, so each line break simply closes it and opens a copy.
    const std::string text_name = run_text_element_name(run_start.name);
    const std::string br_name = xml::element_prefix(run_start.name) + "br";
    for (bool first = true;; first = false) {
        const auto brk = text.find('\v');
        if (!first) write_empty(writer, br_name);
        write_reopened(writer, run_start);
        write_start(writer, text_name);
        writer.write_text(text.substr(0, brk));
        writer.write_end(text_name);
        writer.write_end(run_start.name);
        if (brk == std::string_view::npos) break;
        text.remove_prefix(brk + 1);
    }
}

// `depth` counts open elements below the run, so depth 0 marks the run's direct children.
Status write_replaced_run_body(xml::Reader& reader, xml::Writer& writer, const xml::Event& run_start,
                               std::string_view text) {
    std::size_t depth = 0;         // 0: direct children of the run
    bool text_written = false;
    bool in_target_text = false;   // inside the first direct `t`, whose old content is dropped
    RunTextTracker run;
    // The caller has already consumed the run's start tag, so the reader's current depth is the
    // depth just inside the run.
    run.track(run_start, reader.depth());
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        run.track(event, reader.depth());
        switch (event.kind) {
            // Running out of input ends the copy without an error; whatever was copied so far
            // stays written.
            case EventKind::Eof:
                return {};
            case EventKind::Start:
                // Only the first direct `t` is the target. Its start tag is copied, and its old
                // content is dropped until its end tag.
                if (depth == 0 && !text_written && event.local_name() == "t") {
                    in_target_text = true;
                    text_written = true;
                }
                writer.write(event);
                ++depth;
                continue;
            case EventKind::Empty:
                if (depth == 0 && !text_written && event.local_name() == "t") {
                    write_reopened(writer, event);
                    // The tracker has just marked this self-closing `t` as writable, so write_text
                    // may split the run here before the end tag written below.
                    run.write_text(writer, text);
                    writer.write_end(event.name);
                    text_written = true;
                } else {
                    writer.write(event);
                }
                continue;
            case EventKind::End:
                // At depth 0 an End event is the run's own end tag. A run without a `t` gets a new
                // text element here; this text goes through writer.write_text, not through the
                // tracker.
                if (depth == 0) {
                    if (!text_written) write_run_text_element(writer, run_start, text);
                    writer.write(event);
                    return {};
                }
                --depth;
                // The target `t` is now closing. The text goes in before its end tag, and the
                // tracker still counts the writer as inside that element. After a split, this end
                // tag closes the last reopened copy of the text element.
                if (in_target_text && depth == 0) {
                    run.write_text(writer, text);
                    in_target_text = false;
                }
                writer.write(event);
                continue;
            case EventKind::Text:
            case EventKind::CData:
            case EventKind::Reference:
                if (!in_target_text) writer.write(event);
                continue;
            default:
                writer.write(event);
                continue;
        }
    }
}

void write_text_element(xml::Writer& writer, std::string_view name, std::string_view text) {
    std::vector<std::pair<std::string, std::string>> attributes;
    if (has_space_at_an_end(text)) attributes.emplace_back("xml:space", "preserve");
    write_start(writer, name, std::move(attributes));
    writer.write_text(text);
    writer.write_end(name);
}

namespace {

// The returned view spans from `begin` to the end of `last`'s raw bytes, so both must point into
// the same input buffer. It is used to capture a whole `rPr` element, from its start tag through
// its end tag.
std::string_view span_of(const char* begin, const xml::Event& last) {
    return std::string_view(begin, static_cast<std::size_t>(last.raw.data() + last.raw.size() - begin));
}

// The start tag of `tag` with its own bytes; a self-closing tag is reopened.
void write_as_start(xml::Writer& writer, const xml::Event& tag) { write_reopened(writer, tag); }

}  // namespace

void RunTextTracker::track(const xml::Event& event, std::size_t depth_after) {
    const std::string_view local = event.local_name();
    // This is the state before this event. A self-closing run gets run_depth_ 0, so nothing counts
    // as inside it.
    const bool in_run = run_start_ && run_depth_ != 0;
    // writable_ describes only the latest event and is cleared before each one.
    writable_ = false;
    switch (event.kind) {
        case EventKind::Start:
        case EventKind::Empty: {
            // A Start event has already raised the reader's depth, but an Empty event has not.
            // Example: a run opened at depth 3 gives run_depth_ 4; its `rPr` start then arrives
            // with depth_after 5, so depth_before is 4 and the `rPr` is a direct child.
            const std::size_t depth_before = event.kind == EventKind::Start ? depth_after - 1 : depth_after;
            // Any `r`, even a nested one, replaces the tracked run and forgets its properties and
            // text element.
            if (local == "r") {
                run_start_ = event;
                run_depth_ = event.kind == EventKind::Start ? depth_after : 0;
                properties_ = {};
                properties_begin_ = nullptr;
                text_event_.reset();
                text_open_ = false;
            } else if (in_run && depth_before == run_depth_) {
                if (local == "rPr") {
                    // A self-closing `rPr` is complete in its own raw bytes. An open `rPr` only
                    // records where it begins, and its bytes are taken at its end tag (see below).
                    if (event.kind == EventKind::Empty) properties_ = event.raw;
                    else properties_begin_ = event.raw.data();
                } else if (local == "t") {
                    text_event_ = event;
                    text_open_ = event.kind == EventKind::Start;
                    writable_ = true;  // a self-closing one is expanded by the caller
                }
            }
            break;
        }
        case EventKind::End:
            if (!in_run) break;
            // depth_after equal to run_depth_ marks the end of a direct child. A smaller depth
            // means the run itself, or an ancestor of it, has closed.
            if (depth_after == run_depth_) {
                if (local == "rPr" && properties_begin_) properties_ = span_of(properties_begin_, event);
                if (local == "t" && text_open_) {
                    text_open_ = false;
                    writable_ = true;  // text may still go in before the end tag
                }
            } else if (depth_after < run_depth_) {
                run_start_.reset();
                run_depth_ = 0;
                text_event_.reset();
                text_open_ = false;
            }
            break;
        case EventKind::Text:
        case EventKind::Reference:
        case EventKind::CData:
            // Text pieces are writable only directly inside the run's open text element, one level
            // below run_depth_.
            writable_ = in_run && text_open_ && depth_after == run_depth_ + 1;
            break;
        default:
            break;
    }
}

void RunTextTracker::write_text(xml::Writer& writer, std::string_view text) const {
    // The text is written in one piece outside a run's text element, or when it holds no U+000B.
    if (!in_run_text() || text.find('\v') == std::string_view::npos) {
        writer.write_text(text);
        return;
    }
    const std::string br_name = xml::element_prefix(run_start_->name) + "br";
    // For "a\vb" inside `<a:r><a:rPr b="1"/><a:t>`, this writes `a</a:t></a:r><a:br><a:rPr
    // b="1"/></a:br><a:r><a:rPr b="1"/><a:t>b`. The caller's own end tags then close the reopened
    // text element and run.
    for (;;) {
        const auto brk = text.find('\v');
        writer.write_text(text.substr(0, brk));
        if (brk == std::string_view::npos) break;
        writer.write_end(text_event_->name);
        writer.write_end(run_start_->name);
        if (properties_.empty()) {
            write_empty(writer, br_name);
        } else {
            write_start(writer, br_name);
            writer.write_raw(properties_);
            writer.write_end(br_name);
        }
        write_as_start(writer, *run_start_);
        writer.write_raw(properties_);
        write_as_start(writer, *text_event_);
        text.remove_prefix(brk + 1);
    }
}

Status write_paragraph_with_new_run(xml::Reader& reader, xml::Writer& writer, const xml::Event& paragraph,
                                    std::string_view text) {
    const std::string prefix = xml::element_prefix(paragraph.name);
    const auto write_run = [&](const xml::Event* end_properties) {
        write_start(writer, prefix + "r");
        if (end_properties) {
            // The new `rPr` copies each attribute of `a:endParaRPr` with its raw value and is
            // written self-closing.
            auto properties = writer.element(prefix + "rPr");
            for (const auto& attribute : end_properties->attributes())
                properties.raw_attr(attribute.name, attribute.raw_value);
            properties.empty();
        }
        const std::string text_name = prefix + "t";
        write_start(writer, text_name);
        writer.write_text(text);
        writer.write_end(text_name);
        writer.write_end(prefix + "r");
    };
    write_as_start(writer, paragraph);
    // A self-closing paragraph has nothing to read: `<a:p/>` becomes
    // `<a:p><a:r><a:t>text</a:t></a:r></a:p>`.
    if (paragraph.kind == EventKind::Empty) {
        write_run(nullptr);
        writer.write_end(paragraph.name);
        return {};
    }
    // This is the depth just inside the paragraph; events at this depth are its direct children.
    const std::size_t inside = reader.depth();
    bool written = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == EventKind::Eof) return end_of_xml_while("rewriting text body");
        // A Start event has already raised the depth, so one is subtracted (the bool converts to 0
        // or 1) before comparing the depth with `inside`.
        const bool direct_child = event.is_start_like() && reader.depth() - (event.kind == EventKind::Start) == inside;
        if (!written && direct_child && event.local_name() == "endParaRPr") {
            write_run(&event);
            written = true;
        } else if (!written && event.kind == EventKind::End && reader.depth() < inside) {
            write_run(nullptr);
            written = true;
        }
        writer.write(event);
        // The read stops right after the paragraph's end tag, leaving the reader on the next
        // sibling.
        if (event.kind == EventKind::End && reader.depth() < inside) return {};
    }
}

bool is_text_piece(EventKind kind) {
    return kind == EventKind::Text || kind == EventKind::Reference || kind == EventKind::CData;
}

// The reader error ends the loop through the `event &&` test and leaves the flags as they are.
TextContent read_text_content(std::string_view element) {
    TextContent content;
    xml::Reader reader(element);
    TextElementDepth in_text;
    for (auto event = reader.next(); event && event->kind != EventKind::Eof; event = reader.next()) {
        in_text.track(*event);
        if (event->is_start_like() && event->local_name() == "t") content.has_text_element = true;
        // An empty text node does not count: `<a:t></a:t>` sets only has_text_element. The
        // look-ahead stops at the first non-empty text node, or when the depth falls back to 0 at
        // the element's end.
        if (in_text.inside() && event->kind == EventKind::Text && !event->body.empty()) {
            content.has_text_node = true;
            break;
        }
        if (reader.depth() == 0) break;
    }
    return content;
}

void TextReplacement::write(const xml::Event& event, std::size_t depth_after, xml::Writer& writer) {
    // Both trackers must see the event before it is acted on, so that run_.write_text knows the
    // current run and text element.
    run_.track(event, depth_after);
    in_text_.track(event);
    // Without a text node, the text goes into the first `t`. A self-closing `t` is expanded. An
    // open one receives the text just before its end tag, unless a reference or character data
    // inside it has already received it.
    if (!written_ && !content_.has_text_node && event.local_name() == "t") {
        if (event.kind == EventKind::Empty) {
            write_reopened(writer, event);
            receive(writer);
            writer.write_end(event.name);
            return;
        }
        if (event.kind == EventKind::End) receive(writer);
    }
    if (!in_text_.inside() || !is_text_piece(event.kind)) {
        writer.write(event);
        return;
    }
    // When a text node exists, only a Text event receives, and references before it are dropped.
    // Later text nodes are dropped but counted as emptied: two `t` holding "A" and "B" give a
    // count of 2, with the second element left empty.
    const bool receives = !written_ && (event.kind == EventKind::Text || !content_.has_text_node);
    if (receives) receive(writer);
    else if (event.kind == EventKind::Text) ++count_;
}

void TextReplacement::receive(xml::Writer& writer) {
    run_.write_text(writer, text_);
    written_ = true;
    ++count_;
}

// ---- Run properties ------------------------------------------------------------------------

void write_run_fill(xml::Writer& writer, const std::optional<std::string>& fill_color) {
    if (fill_color) write_solid_fill(writer, *fill_color);
}

// Attributes without a value are left out, and the rest are escaped. With {b:"1", i:none} and no
// font or colour, the result is `<a:rPr b="1"/>`.
void write_run_properties_formatting(xml::Writer& writer, const RunAttributeList& attributes,
                                     const std::optional<std::string>& font_name,
                                     const std::optional<std::string>& fill_color) {
    xml::OwnedTag tag{"a:rPr", {}, false};
    for (const auto& [name, value] : attributes)
        if (value) tag.attributes.emplace_back(name, xml::tag_value_escaped(*value));
    if (!font_name && !fill_color) {
        tag.empty = true;
        writer.write_tag(tag);
        return;
    }
    writer.write_tag(tag);
    write_run_fill(writer, fill_color);
    if (font_name) write_latin(writer, *font_name);
    writer.write_end("a:rPr");
}

void write_run_properties_font_name(xml::Writer& writer, const std::optional<std::string>& font_name) {
    if (!font_name) {
        write_empty(writer, "a:rPr");
        return;
    }
    write_start(writer, "a:rPr");
    write_latin(writer, *font_name);
    writer.write_end("a:rPr");
}

bool is_fill_property(std::string_view local_name) {
    return local_name == "noFill" || local_name == "solidFill" || local_name == "gradFill" ||
           local_name == "blipFill" || local_name == "pattFill" || local_name == "grpFill";
}

// ---- Paragraph properties ------------------------------------------------------------------

std::int64_t spacing_points_value(std::int64_t emu) {
    // Exact integer rounding: a double would lose the low digits of large amounts.
    const std::int64_t quotient = emu / 127;
    // 127 EMU make one hundredth of a point. The remainder takes the dividend's sign, so halves
    // round away from zero: 190 gives 1 (remainder 63), 191 gives 2, and -191 gives -2.
    const std::int64_t remainder = emu % 127;
    if (remainder >= 64) return quotient + 1;
    if (remainder <= -64) return quotient - 1;
    return quotient;
}

// A multiple of 1.0 gives 100000 and 1.5 gives 150000; round_saturating turns the product into an
// integer.
std::int64_t spacing_percent_value(double multiple) { return round_saturating(multiple * 100000.0); }

void write_paragraph_properties(xml::Writer& writer, const std::optional<std::string>& alignment,
                                std::optional<std::uint64_t> level, const SpacingPatch& spacing) {
    // The element is self-closing when the patch has no spacing. A level of 0 writes no `lvl`.
    xml::OwnedTag tag{"a:pPr", {}, spacing.empty()};
    if (alignment) tag.attributes.emplace_back("algn", xml::tag_value_escaped(*alignment));
    if (level && *level != 0) tag.attributes.emplace_back("lvl", std::to_string(*level));
    writer.write_tag(tag);
    if (spacing.empty()) return;
    write_paragraph_spacing_children(writer, spacing);
    writer.write_end("a:pPr");
}

void write_paragraph_spacing_children(xml::Writer& writer, const SpacingPatch& spacing) {
    // The children are always written in the order lnSpc, spcBef, spcAft, whatever the field order
    // of SpacingPatch.
    const std::pair<const char*, const std::optional<SpacingSetting>*> settings[] = {
        {"a:lnSpc", &spacing.line_spacing},
        {"a:spcBef", &spacing.space_before},
        {"a:spcAft", &spacing.space_after},
    };
    for (const auto& [element, setting] : settings) {
        // Absent and Clear settings write nothing here.
        if (!*setting || (*setting)->kind == SpacingSetting::Kind::Clear) continue;
        const SpacingSetting& value = **setting;
        const bool multiple = value.kind == SpacingSetting::Kind::Multiple;
        const std::int64_t amount = multiple ? spacing_percent_value(value.multiple) : spacing_points_value(value.emu);
        write_start(writer, element);
        // An EMU amount of 254000 gives `<a:spcPts val="2000"/>`; a multiple of 1.0 gives
        // `<a:spcPct val="100000"/>`.
        write_empty(writer, multiple ? "a:spcPct" : "a:spcPts", {{"val", std::to_string(amount)}});
        writer.write_end(element);
    }
}

// ---- Default run properties ----------------------------------------------------------------

std::vector<std::pair<std::string, std::optional<std::string>>> ParagraphFontPatch::attribute_replacements() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    // Only present settings produce an entry, and a clearing setting produces an entry without a
    // value.
    if (bold) entries.emplace_back("b", flag_value(*bold));
    if (italic) entries.emplace_back("i", flag_value(*italic));
    if (underline) {
        std::optional<std::string> value;
        if (*underline) value = **underline == UnderlineStyle::Single ? "sng" : "none";
        entries.emplace_back("u", std::move(value));
    }
    if (font_size) {
        std::optional<std::string> value;
        // A 12-point size, 152400 EMU, gives sz "1200".
        if (*font_size) value = std::to_string(**font_size / 127);  // truncates toward zero
        entries.emplace_back("sz", std::move(value));
    }
    if (language) entries.emplace_back("lang", *language);
    return entries;
}

void write_default_run_properties(xml::Writer& writer, const ParagraphFontPatch& patch) {
    xml::OwnedTag tag{"a:defRPr", {}, false};
    for (const auto& [name, value] : patch.attribute_replacements())
        if (value) tag.attributes.emplace_back(name, xml::tag_value_escaped(*value));
    // Only the fill types "solid" and "background" give the element children; any other value is
    // ignored.
    const bool filled = patch.fill_type == "solid" || patch.fill_type == "background";
    // The element is self-closing when no colour, font name or effective fill type is set,
    // whatever its attributes.
    tag.empty = !set_value(patch.color) && !set_value(patch.font_name) && !filled;
    writer.write_tag(tag);
    if (tag.empty) return;
    write_default_run_property_children(writer, patch);
    writer.write_end("a:defRPr");
}

void write_default_run_property_children(xml::Writer& writer, const ParagraphFontPatch& patch) {
    // A colour wins over the fill type. Without one, "solid" writes an empty `a:solidFill` and
    // "background" writes `a:noFill`. The font always comes after the fill.
    if (const std::string* color = set_value(patch.color)) {
        write_solid_fill(writer, *color);
    } else if (patch.fill_type == "solid") {
        write_empty(writer, "a:solidFill");
    } else if (patch.fill_type == "background") {
        write_empty(writer, "a:noFill");
    }
    if (const std::string* font_name = set_value(patch.font_name)) write_latin(writer, *font_name);
}

}  // namespace varnex
