// Records of the inspection summaries: presentations, slides, shapes, paragraphs and tables.
// Each lists its fields, in serialisation order, through `fields(visitor)`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/models.hpp"

namespace varnex {

// Per paragraph, a list of items (its runs, breaks, fields, or a property of each run), kept
// flat: the items of every paragraph in one array, and where each paragraph's items end. A list
// per paragraph would cost a vector and an allocation each, many times the markup of a short
// paragraph. Reads like a vector of lists: size(), [p] and iteration give each paragraph's
// items as a span; written as JSON as a list of lists.
template <class T>
class ParagraphLists {
public:
    class const_iterator {
    public:
        using value_type = std::span<const T>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        const_iterator(const ParagraphLists* lists, std::size_t paragraph) : lists_(lists), paragraph_(paragraph) {}
        std::span<const T> operator*() const { return (*lists_)[paragraph_]; }
        const_iterator& operator++() {
            ++paragraph_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++paragraph_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const ParagraphLists* lists_ = nullptr;
        std::size_t paragraph_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::span<const T>;

    ParagraphLists() = default;
    ParagraphLists(std::initializer_list<std::vector<T>> paragraphs) {
        for (const auto& items : paragraphs) {
            items_.insert(items_.end(), items.begin(), items.end());
            close_paragraph();
        }
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::span<const T> operator[](std::size_t paragraph) const {
        const std::size_t begin = paragraph == 0 ? 0 : ends_[paragraph - 1];
        return {items_.data() + begin, ends_[paragraph] - begin};
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, ends_.size()}; }

    // A paragraph of `items`, moved out of it; `items` is left empty, keeping its capacity for
    // the next paragraph.
    void add_paragraph(std::vector<T>& items) {
        items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        items.clear();
        close_paragraph();
    }
    void add_empty_paragraph() { close_paragraph(); }
    // The paragraphs of `other` after these.
    void append(const ParagraphLists& other) {
        const auto base = static_cast<std::uint32_t>(items_.size());
        items_.insert(items_.end(), other.items_.begin(), other.items_.end());
        check_size();
        ends_.reserve(ends_.size() + other.ends_.size());
        for (const std::uint32_t end : other.ends_) ends_.push_back(base + end);
    }

    bool operator==(const ParagraphLists&) const = default;

private:
    void close_paragraph() {
        check_size();
        ends_.push_back(static_cast<std::uint32_t>(items_.size()));
    }
    // A list comes from one scan of a part, with at most one item per event of its XML, and no
    // part held in memory comes near four billion events.
    void check_size() const {
        if (items_.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("paragraph lists");
    }

    std::vector<T> items_;
    std::vector<std::uint32_t> ends_;  // one past each paragraph's last item
};

// The name the extractions give their per-paragraph results.
template <class T>
using PerParagraphRuns = ParagraphLists<T>;

struct TableSummary {
    std::vector<std::vector<std::string>> rows;  // per row, the text of each cell
    std::uint64_t row_count = 0;
    std::uint64_t col_count = 0;  // the longest row

    template <class F>
    void fields(F&& f) const {
        f("rows", rows);
        f("row_count", row_count);
        f("col_count", col_count);
    }
};

// A text field (slide number, date) of a paragraph, placed by the runs and breaks before it.
struct ParagraphFieldSummary {
    std::uint64_t run_slot = 0;
    std::uint64_t line_breaks_before = 0;
    std::string text;

    template <class F>
    void fields(F&& f) const {
        f("run_slot", run_slot);
        f("line_breaks_before", line_breaks_before);
        f("text", text);
    }
};

struct TransformSummary {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;

    bool operator==(const TransformSummary&) const = default;

    template <class F>
    void fields(F&& f) const {
        f("x", x);
        f("y", y);
        f("cx", cx);
        f("cy", cy);
    }
};

enum class ShapeKind { Shape, Picture, Movie, GraphicFrame, OleObject, Group, Connector, Unknown };

inline const char* json_name(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Shape: return "shape";
        case ShapeKind::Picture: return "picture";
        case ShapeKind::Movie: return "movie";
        case ShapeKind::GraphicFrame: return "graphic_frame";
        case ShapeKind::OleObject: return "ole_object";
        case ShapeKind::Group: return "group";
        case ShapeKind::Connector: return "connector";
        case ShapeKind::Unknown: return "unknown";
    }
    return "unknown";
}

struct ShapeSummary {
    std::optional<std::string> id;    // raw attribute text of the first p:cNvPr
    std::optional<std::string> name;  // idem
    ShapeKind kind = ShapeKind::Unknown;
    bool is_placeholder = false;
    std::optional<std::string> placeholder_type;
    std::optional<std::string> placeholder_idx;
    std::string text;  // paragraphs joined with "\n"
    std::vector<std::string> paragraphs;
    PerParagraphRuns<std::string> paragraph_runs;
    PerParagraphRuns<std::uint64_t> paragraph_line_breaks;
    PerParagraphRuns<ParagraphFieldSummary> paragraph_fields;
    PerParagraphRuns<std::optional<bool>> paragraph_run_bold;
    PerParagraphRuns<std::optional<bool>> paragraph_run_italic;
    PerParagraphRuns<std::optional<bool>> paragraph_run_underline;
    PerParagraphRuns<std::optional<std::int64_t>> paragraph_run_font_size;
    PerParagraphRuns<std::optional<std::string>> paragraph_run_font_name;
    std::vector<TableSummary> tables;
    std::vector<std::string> relationship_ids;
    bool has_chart = false;
    bool has_picture = false;
    bool has_group = false;
    std::optional<TransformSummary> transform;
    std::optional<TransformSummary> effective_transform;
    std::vector<ShapeSummary> children;

    template <class F>
    void fields(F&& f) const {
        f("id", id);
        f("name", name);
        f("kind", kind);
        f("is_placeholder", is_placeholder);
        f("placeholder_type", placeholder_type);
        f("placeholder_idx", placeholder_idx);
        f("text", text);
        f("paragraphs", paragraphs);
        f("paragraph_runs", paragraph_runs);
        f("paragraph_line_breaks", paragraph_line_breaks);
        f("paragraph_fields", paragraph_fields);
        f("paragraph_run_bold", paragraph_run_bold);
        f("paragraph_run_italic", paragraph_run_italic);
        f("paragraph_run_underline", paragraph_run_underline);
        f("paragraph_run_font_size", paragraph_run_font_size);
        f("paragraph_run_font_name", paragraph_run_font_name);
        f("tables", tables);
        f("relationship_ids", relationship_ids);
        f("has_chart", has_chart);
        f("has_picture", has_picture);
        f("has_group", has_group);
        f("transform", transform);
        f("effective_transform", effective_transform);
        f("children", children);
    }
};

struct SlideSummary {
    std::string part;
    std::vector<std::string> texts;
    std::vector<ShapeSummary> shapes;
    std::vector<TableSummary> tables;
    std::vector<std::string> notes;
    std::vector<RelationshipSummary> relationships;
    std::vector<RelationshipSummary> image_relationships;
    std::vector<RelationshipSummary> chart_relationships;
    std::vector<RelationshipSummary> comment_relationships;
    std::vector<RelationshipSummary> media_relationships;
    std::vector<RelationshipSummary> ole_relationships;
    bool has_transition = false;
    bool has_timing = false;

    template <class F>
    void fields(F&& f) const {
        f("part", part);
        f("texts", texts);
        f("shapes", shapes);
        f("tables", tables);
        f("notes", notes);
        f("relationships", relationships);
        f("image_relationships", image_relationships);
        f("chart_relationships", chart_relationships);
        f("comment_relationships", comment_relationships);
        f("media_relationships", media_relationships);
        f("ole_relationships", ole_relationships);
        f("has_transition", has_transition);
        f("has_timing", has_timing);
    }
};

struct PresentationSummary {
    PathText path;
    std::uint64_t slide_count = 0;
    std::vector<SlideSummary> slides;
    bool has_vba = false;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("slide_count", slide_count);
        f("slides", slides);
        f("has_vba", has_vba);
    }
};

}  // namespace varnex
