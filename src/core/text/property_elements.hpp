// In-place edits of the DrawingML property elements that formatting changes: a run's `a:rPr`,
// a paragraph's `a:pPr` and its `a:defRPr`, a text body's `a:bodyPr`.
//
// An edit names the attributes to set or remove and the children to replace, remove or edit in
// turn; everything else the element holds keeps its bytes (language, bullets, indents,
// hyperlinks, extension lists). A new child goes to its place in the schema's order, a
// self-closing element is expanded only when a child is added, and a missing element is created
// only when the edit gives it something to hold.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "package/edit_frame.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// The children an element may hold, in the schema's order: each local name with its rank.
// Names that share a rank are one choice (the fills, the autofit kinds): any of them replaces
// another. Children of names not listed stay where they are and do not place new ones.
struct ChildOrder {
    std::span<const std::pair<std::string_view, int>> names;
    std::optional<int> rank_of(std::string_view local_name) const;
};

// Character properties (`a:rPr`, `a:defRPr`, `a:endParaRPr` share the schema type).
struct CharacterChildren {
    static constexpr int fill = 1;
    static constexpr int latin = 6;
    static const ChildOrder order;
};
// Paragraph properties (`a:pPr`).
struct ParagraphChildren {
    static constexpr int line_spacing = 0;
    static constexpr int space_before = 1;
    static constexpr int space_after = 2;
    static constexpr int default_run_properties = 8;
    static const ChildOrder order;
};
// Text body properties (`a:bodyPr`).
struct BodyChildren {
    static constexpr int autofit = 1;
    static const ChildOrder order;
};

// Writes a new child inside an element whose prefix is given ("a:").
using ChildWriter = std::function<void(xml::Writer& writer, std::string_view prefix)>;

struct PropertyEdit;

// A change to the children of one rank.
struct ChildChange {
    int rank = 0;
    // The new child, in place of the rank's children; without one they are only removed.
    ChildWriter write = {};
    // A child of this local name already there stays as it is: it is the choice asked for.
    std::string_view keep_if_present = {};
    // When set, the rank's child is a property element of its own, edited in place (created
    // when missing); `write` and `keep_if_present` are then not used.
    std::shared_ptr<const PropertyEdit> nested = {};
};

struct AttributeChange {
    std::string name;
    std::optional<std::string> value;  // plain text; none removes the attribute
};

struct PropertyEdit {
    std::string_view local_name = {};  // "rPr": the name of a created element after its prefix
    const ChildOrder* order = nullptr;
    std::vector<AttributeChange> attributes = {};
    std::vector<ChildChange> children = {};  // at most one per rank

    // Whether a missing element would be written: it has an attribute to set or a child to hold.
    bool creates_element() const;
};

// Writes the property element `existing` (its raw text: the start tag through the end tag, or a
// self-closing tag) with the edit applied; new children take its prefix. Without one, writes a
// new element named `prefix` + local name when the edit creates one, nothing otherwise. New
// values are escaped by the writer, which refuses a character XML cannot hold. Xml error when
// `existing` is not well-formed, xml text decode error when it ends inside the element.
Status write_edited_property_element(xml::Writer& writer, std::optional<std::string_view> existing,
                                     std::string_view prefix, const PropertyEdit& edit);

// Edits the property element that leads a container (`a:rPr` in a run, `a:pPr` in a paragraph,
// `a:bodyPr` in a text body) while the caller streams the container's events: feed it each
// event after the container's start tag until done(). It writes the edited element in place of
// the existing one, or creates it before the first other child (or the container's end tag)
// with the prefix of that child (the fallback prefix at the end tag).
class LeadingPropertyEditor {
public:
    // `depth_inside` is the reader's depth just after the container's start tag.
    LeadingPropertyEditor(const PropertyEdit& edit, std::size_t depth_inside, std::string fallback_prefix)
        : edit_(edit), depth_inside_(depth_inside), fallback_prefix_(std::move(fallback_prefix)) {}

    // Feeds the event just read; true when the editor wrote it (the caller then skips it). The
    // existing element is read to its end through `reader`.
    Result<bool> feed(xml::Reader& reader, xml::Writer& writer, const xml::Event& event);
    bool done() const { return done_; }

private:
    const PropertyEdit& edit_;
    std::size_t depth_inside_;
    std::string fallback_prefix_;
    bool done_ = false;
};

// Writes a self-closing container that gains its leading property element: the container
// reopened, the new element, the end tag; or the tag unchanged when the edit creates nothing.
Status write_container_with_new_properties(xml::Writer& writer, const xml::Event& container,
                                           std::string_view prefix, const PropertyEdit& edit);

// A container picked for editing: the edit of its leading property element and the prefix of
// elements it creates.
struct ContainerEdit {
    const PropertyEdit* edit = nullptr;  // outlives the stream
    std::string prefix;
};
// Called with every event the editors do not consume (and the reader after it): the edit of a
// container at its start or self-closing tag, nothing elsewhere.
using ContainerSelector = std::function<std::optional<ContainerEdit>(const xml::Event&, const xml::Reader&)>;

// Streams the slide, editing the leading property element of every container the selector
// picks; every other event is written unchanged. The count is the number of containers picked.
Result<SlideRewrite> edit_leading_properties_in_slide(std::string_view slide_xml, const ContainerSelector& select,
                                                      std::size_t extra_capacity = 256);

}  // namespace varnex
