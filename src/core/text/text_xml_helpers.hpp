// The one place that turns plain text into DrawingML text markup and writes the run, paragraph
// and default-run property elements that the text editors put into slides.
//
// Every writer appends to an in-memory event writer, so none of them can fail; text and
// attribute values go through the writer's standard escaping (& < > ' ").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/numbers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// One property of a patch: absent = leave unchanged, an empty inner value = clear it.
template <class T>
using PatchSetting = std::optional<std::optional<T>>;

// A paragraph spacing amount: cleared, in EMU, or a multiple of the line (1.0 = single).
struct SpacingSetting {
    enum class Kind { Clear, Emu, Multiple };
    Kind kind = Kind::Clear;
    std::int64_t emu = 0;
    double multiple = 0.0;

    static SpacingSetting clear() { return {}; }
    static SpacingSetting from_emu(std::int64_t value) { return {Kind::Emu, value, 0.0}; }
    static SpacingSetting from_multiple(double value) { return {Kind::Multiple, 0, value}; }
};

// Absent settings leave that spacing alone.
struct SpacingPatch {
    std::optional<SpacingSetting> space_before = {};
    std::optional<SpacingSetting> space_after = {};
    std::optional<SpacingSetting> line_spacing = {};

    bool empty() const { return !space_before && !space_after && !line_spacing; }
};

enum class UnderlineStyle { None, Single };

// The character settings of `a:defRPr`; a run's `a:rPr` has the same schema type, so its
// formatting edits use the same patch.
struct ParagraphFontPatch {
    PatchSetting<bool> bold = {};
    PatchSetting<bool> italic = {};
    PatchSetting<UnderlineStyle> underline = {};
    PatchSetting<std::int64_t> font_size = {};  // EMU
    PatchSetting<std::string> language = {};
    PatchSetting<std::string> font_name = {};
    PatchSetting<std::string> color = {};       // sRGB text, written verbatim
    PatchSetting<std::string> fill_type = {};   // "solid" and "background" have an effect

    // b, i, u, sz, lang in that order, only the settings that change something; an entry
    // without a value asks for the attribute to be removed.
    std::vector<std::pair<std::string, std::optional<std::string>>> attribute_replacements() const;
};

// Attributes of a new `a:rPr`, in order; entries without a value are skipped.
using RunAttributeList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The tag as a start tag, its attribute bytes untouched: a self-closing `<x .../>` loses its
// slash, so the element can be given content.
void write_reopened(xml::Writer& writer, const xml::Event& tag);

// ---- Text into paragraphs and runs ---------------------------------------------------------

// One `a:p` per line of `text` (split at every line feed, empty lines kept). Within a line, each
// U+000B (how summaries report a line break) becomes an `a:br` between runs, so text read from
// a summary and written back reads the same; a line without one is a single run.
void write_replacement_paragraphs(xml::Writer& writer, std::string_view text);
// The runs and line breaks of one such line.
void write_paragraph_runs(xml::Writer& writer, std::string_view line);
// The same paragraphs as markup text. Xml text decode error when the result is not UTF-8.
Result<std::string> replacement_paragraphs_xml(std::string_view text);

// <a:r><a:t>text</a:t></a:r>; the text element is never written self-closing.
void write_text_run(xml::Writer& writer, std::string_view text);
// The text element of a run: the run's prefix + "t" ("a:t" for "a:r", "t" without prefix).
void write_run_text_element(xml::Writer& writer, const xml::Event& run_start, std::string_view text);
// The run re-opened with its own name and attributes (also when it was self-closing), a text
// element and the run's end tag. Nothing the run held is written.
void write_text_only_run(xml::Writer& writer, const xml::Event& run_start, std::string_view text);
// Copies the rest of a run (the reader positioned just after its start tag, which the caller
// has written) through its end tag. The first direct `t` child gets `text` in place of its old
// text, character data and references; a run without one gains a text element before its end.
// Everything else is copied unchanged. End of input ends the copy; reader errors are Xml.
Status write_replaced_run_body(xml::Reader& reader, xml::Writer& writer, const xml::Event& run_start,
                               std::string_view text);
// The element with the text, with xml:space="preserve" when the text has white space at an end.
void write_text_element(xml::Writer& writer, std::string_view name, std::string_view text);

// Follows the run around the text element being read, so that text written into that element
// can break its line: at each U+000B the text element and the run are closed, an `a:br`
// carrying the run's properties is written, and the run is reopened with the same tag,
// properties and text element. Feed it every event (with the reader's depth after it) before
// acting on the event.
class RunTextTracker {
public:
    void track(const xml::Event& event, std::size_t depth_after);
    // The last event tracked leaves the writer directly inside a run's own text element: at its
    // start, at a piece of its text, just before its end tag, or at a self-closing one that the
    // caller expands.
    bool in_run_text() const { return writable_; }

    // Writes `text` into the current text element. A U+000B splits the run as above when the
    // text element is a run's; elsewhere (a field's text, text outside any run) the writer
    // refuses it like every character XML cannot hold.
    void write_text(xml::Writer& writer, std::string_view text) const;

private:
    std::optional<xml::Event> run_start_;
    std::size_t run_depth_ = 0;  // depth just inside the run
    const char* properties_begin_ = nullptr;
    std::string_view properties_;  // the run's `rPr`, raw
    std::optional<xml::Event> text_event_;  // the run's text element
    bool text_open_ = false;
    bool writable_ = false;
};

// Writes `paragraph` (its start tag, Start or Empty, already read but not written) with a new run
// holding `text`: the run goes before `a:endParaRPr` (or the paragraph's end), and its `a:rPr`
// carries the attributes of `a:endParaRPr`, the formatting PowerPoint gives text typed into an
// empty paragraph. For paragraphs that hold no text element. The reader ends after the
// paragraph.
Status write_paragraph_with_new_run(xml::Reader& reader, xml::Writer& writer, const xml::Event& paragraph,
                                    std::string_view text);

// ---- Replacing the text of a paragraph or cell ---------------------------------------------

// Text, a reference or character data: the pieces an element's text is made of.
bool is_text_piece(xml::EventKind kind);

// Follows `t` elements: call for every event; true while inside one.
class TextElementDepth {
public:
    void track(const xml::Event& event) {
        if (event.local_name() != "t") return;
        if (event.kind == xml::EventKind::Start) ++depth_;
        else if (event.kind == xml::EventKind::End && depth_ > 0) --depth_;
    }
    bool inside() const { return depth_ > 0; }

private:
    std::size_t depth_ = 0;
};

// What a paragraph or cell holds, learnt by reading ahead from its start tag to its end.
struct TextContent {
    bool has_text_node = false;     // a non-empty text node inside a text element
    bool has_text_element = false;  // any `t` element, even an empty one
};
// `element` runs from the element's start tag to the end of the slide; only its own events are
// looked at. A reader error stops the look-ahead; the rewrite reports it when it gets there.
TextContent read_text_content(std::string_view element);

// Puts `text` in place of the old text of a paragraph or cell: every text node, reference and
// character data block inside its `t` elements. The first text node receives `text`, later ones
// are emptied (each of these counts), references and character data are dropped. Where the
// text elements hold only references or character data, `text` goes where the first of them
// was; where they are empty, into the first text element (a self-closing one is expanded);
// both count 1. A line break in `text` splits the receiving run (RunTextTracker). Elements
// without any text element are filled with write_paragraph_with_new_run instead.
class TextReplacement {
public:
    TextReplacement(TextContent content, std::string_view text) : content_(content), text_(text) {}

    // Writes the event (the reader's depth after it given), rewritten where it belongs to the
    // old text.
    void write(const xml::Event& event, std::size_t depth_after, xml::Writer& writer);
    std::uint64_t count() const { return count_; }
    bool written() const { return written_; }

private:
    void receive(xml::Writer& writer);

    TextContent content_;
    std::string_view text_;
    bool written_ = false;
    TextElementDepth in_text_;
    RunTextTracker run_;
    std::uint64_t count_ = 0;
};

// ---- Run properties ------------------------------------------------------------------------

// <a:solidFill><a:srgbClr val="colour"/></a:solidFill>, or nothing without a colour.
void write_run_fill(xml::Writer& writer, const std::optional<std::string>& fill_color);
// An `a:rPr` with the listed attributes; children (fill, then `a:latin`) when a font name or a
// fill colour is given, self-closing otherwise.
void write_run_properties_formatting(xml::Writer& writer, const RunAttributeList& attributes,
                                     const std::optional<std::string>& font_name,
                                     const std::optional<std::string>& fill_color);
// An attribute-less `a:rPr` holding only `a:latin` with the typeface, or self-closing.
void write_run_properties_font_name(xml::Writer& writer, const std::optional<std::string>& font_name);
// noFill, solidFill, gradFill, blipFill, pattFill, grpFill.
bool is_fill_property(std::string_view local_name);

// ---- Paragraph properties ------------------------------------------------------------------

// An `a:pPr` with `algn` and a non-zero `lvl`, holding the spacing children of the patch.
void write_paragraph_properties(xml::Writer& writer, const std::optional<std::string>& alignment,
                                std::optional<std::uint64_t> level, const SpacingPatch& spacing);
// a:lnSpc, a:spcBef, a:spcAft for the settings that hold an amount or a multiple.
void write_paragraph_spacing_children(xml::Writer& writer, const SpacingPatch& spacing);
// `val` of a:spcPts for an EMU amount (hundredths of a point, rounded) and of a:spcPct for a
// multiple (thousandths of a percent, rounded).
std::int64_t spacing_points_value(std::int64_t emu);
std::int64_t spacing_percent_value(double multiple);

// ---- Default run properties ----------------------------------------------------------------

// An `a:defRPr` with the patch's valued attributes, holding the fill and font children when
// the patch sets a colour, a font name, or the fill type "solid" or "background".
void write_default_run_properties(xml::Writer& writer, const ParagraphFontPatch& patch);
void write_default_run_property_children(xml::Writer& writer, const ParagraphFontPatch& patch);

}  // namespace varnex
