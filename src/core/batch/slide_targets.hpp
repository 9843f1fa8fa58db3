// Where the elements that slide edits address are, found by one reading of the slide, and the
// slide's text as edits leave it: the untouched text with the new text of the elements edited.
//
// Together they let a batch edit only the element an operation addresses instead of reading the
// whole slide once per operation: the transformers count their targets in document order, so
// the k-th `sp` of the slide is the 0-th `sp` of its own element's text, and what a transformer
// makes of that element alone is what it makes of it within the slide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace varnex {

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;  // just past the element; the end of the text when the slide ends inside it
    bool operator==(const Span&) const = default;
};

// The elements the text transformers count, each in document order: `sp` start tags (a
// self-closing `sp` is not counted), runs (`r`, start or self-closing) and tables (`tbl`).
struct SlideTargets {
    std::vector<Span> shapes;
    std::vector<Span> runs;
    std::vector<Span> tables;
    // No counted element lies inside another of its kind. Edits address elements through the
    // targets only then; otherwise a transformer's counting within the element could differ.
    bool regular = true;

    static Result<SlideTargets> read(std::string_view slide_xml);
};

// A slide's text with some of its elements replaced: the replacements are kept by the span they
// replace in the original text (never overlapping; a replacement of an element drops those
// inside it) and the text is assembled once.
class SlidePatchwork {
public:
    explicit SlidePatchwork(std::string_view original) : original_(original) {}

    // The current text of the span: the original with the replacements inside it.
    std::string text_of(Span span) const;
    // Whether the span lies strictly inside a replaced span (its original bytes are gone).
    bool inside_replacement(Span span) const;
    void replace(Span span, std::string text);
    bool changed() const { return !replaced_.empty(); }
    std::string assemble() const { return text_of(Span{0, original_.size()}); }

private:
    struct Replacement {
        std::size_t end = 0;
        std::string text;
    };
    std::string_view original_;
    std::map<std::size_t, Replacement> replaced_;  // by start
};

}  // namespace varnex
