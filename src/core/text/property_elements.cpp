/*
 * Rewrites one DrawingML property element at a time. It reads the element's start tag and direct
 * children once, then plans for each child whether to keep its bytes, drop it, edit it recursively
 * or insert new children before it, and copies the original text between children unchanged. A
 * child's place comes from a rank table, and names that share a rank are alternatives, so writing
 * one drops the others. LeadingPropertyEditor and edit_leading_properties_in_slide drive this from
 * a streamed slide: the selector picks a container at its start tag, and the editor watches the
 * following events until the container's first child or its end tag, where it either edits the
 * property element or creates one.
 */
#include "text/property_elements.hpp"

#include <algorithm>
#include <array>

#include "text/text_xml_helpers.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::EventKind;

// Ranks follow the schema's child order for character properties and agree with
// CharacterChildren::fill (1) and CharacterChildren::latin (6). A name in a group, such as
// gradFill, shares the group's rank, so writing a solidFill displaces it.
constexpr std::array<std::pair<std::string_view, int>, 24> kCharacterNames = {{
    {"ln", 0},
    {"noFill", 1}, {"solidFill", 1}, {"gradFill", 1}, {"blipFill", 1}, {"pattFill", 1}, {"grpFill", 1},
    {"effectLst", 2}, {"effectDag", 2},
    {"highlight", 3},
    {"uLnTx", 4}, {"uLn", 4},
    {"uFillTx", 5}, {"uFill", 5},
    {"latin", 6}, {"ea", 7}, {"cs", 8}, {"sym", 9},
    {"hlinkClick", 10}, {"hlinkMouseOver", 11},
    {"rtl", 12},
    {"extLst", 13},
}};

// Ranks agree with ParagraphChildren (line spacing 0, space before 1, space after 2, defRPr 8).
// The bullet colour, size, font and kind groups each form one choice.
constexpr std::array<std::pair<std::string_view, int>, 17> kParagraphNames = {{
    {"lnSpc", 0}, {"spcBef", 1}, {"spcAft", 2},
    {"buClrTx", 3}, {"buClr", 3},
    {"buSzTx", 4}, {"buSzPct", 4}, {"buSzPts", 4},
    {"buFontTx", 5}, {"buFont", 5},
    {"buNone", 6}, {"buAutoNum", 6}, {"buChar", 6}, {"buBlip", 6},
    {"tabLst", 7},
    {"defRPr", 8},
    {"extLst", 9},
}};

// The three autofit kinds share rank 1 (BodyChildren::autofit), so setting one removes whichever
// kind is present.
constexpr std::array<std::pair<std::string_view, int>, 8> kBodyNames = {{
    {"prstTxWarp", 0},
    {"noAutofit", 1}, {"normAutofit", 1}, {"spAutoFit", 1},
    {"scene3d", 2},
    {"sp3d", 3}, {"flatTx", 3},
    {"extLst", 4},
}};

// A direct child of the edited element: its bytes and its rank.
struct Child {
    std::string_view local_name;
    // Empty for a name the order does not list. Such a child never matches a change and never
    // decides where a new child goes.
    std::optional<int> rank;
    // Byte offsets into the element's own text: from the child's start tag through its end tag, or
    // over its self-closing tag.
    std::size_t start = 0;
    std::size_t end = 0;
};

// The existing element read once: its start tag, its direct children, where its end tag is.
struct ElementLayout {
    xml::Event start;
    std::vector<Child> children;
    std::size_t end_tag = 0;  // offset of the end tag (the text's end for a self-closing one)
};

// Depth after a start tag counts that tag. A direct child is therefore a Start read at depth 2 or
// an Empty read at depth 1, and the element's own end tag brings the depth back to 0. A child with
// content is skipped to its end tag to learn where it stops.
Result<ElementLayout> read_layout(std::string_view text, const ChildOrder& order) {
    xml::Reader reader(text);
    ElementLayout layout;
    VARNEX_TRY_ASSIGN(layout.start, reader.next());
    // The first event must be the element's own start tag or self-closing tag.
    if (!layout.start.is_start_like()) return xml_text_decode_error("expected a property element");
    layout.end_tag = text.size();
    // A self-closing element has no children, and end_tag stays at the text's end.
    if (layout.start.kind == EventKind::Empty) return layout;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == EventKind::Eof) return end_of_xml_while("editing properties");
        if (event.kind == EventKind::End && reader.depth() == 0) {
            layout.end_tag = event.offset;
            return layout;
        }
        // Text and comments between children are passed over here, so they survive only as the
        // bytes copied between children.
        if (!event.is_start_like() || reader.depth() != (event.kind == EventKind::Start ? 2u : 1u)) continue;
        Child child{event.local_name(), order.rank_of(event.local_name()), event.offset, event.offset + event.raw.size()};
        if (event.kind == EventKind::Start) {
            VARNEX_TRY(xml::skip_current_element(reader, end_of_xml_while("editing properties")));
            child.end = reader.offset();
        }
        layout.children.push_back(child);
    }
}

// Compares each requested value, in its tag-escaped form, with the raw attribute text, so an
// attribute that already holds the value is not a change. A removal counts only when the attribute
// is present. When nothing changes, the caller copies the original start tag byte for byte.
bool changes_attributes(const xml::Event& start, const std::vector<AttributeChange>& changes) {
    for (const AttributeChange& change : changes) {
        std::optional<std::string_view> current;
        for (const xml::Attribute& attribute : start.attributes())
            if (attribute.name == change.name) {
                current = attribute.raw_value;
                break;
            }
        if (change.value ? current != xml::tag_value_escaped(*change.value) : current.has_value()) return true;
    }
    return false;
}

// An absent value in the pairs means the attribute is removed from the rewritten tag.
xml::OwnedTag rewritten_start(const xml::Event& start, const std::vector<AttributeChange>& changes) {
    xml::OptionalAttributeValues values;
    values.reserve(changes.size());
    for (const AttributeChange& change : changes)
        values.emplace_back(change.name, change.value ? std::optional<std::string_view>(*change.value) : std::nullopt);
    return xml::rewrite_event_optional_attributes(start, values);
}

// A nested change is written only when its element would be created, and a plain change only when
// it carries a writer; a plain change without one only removes.
bool writes_child(const ChildChange& change) {
    return change.nested ? change.nested->creates_element() : static_cast<bool>(change.write);
}

// A nested child is always new here, so it is written as a fresh element with the parent's prefix.
Status write_new_child(xml::Writer& writer, std::string_view prefix, const ChildChange& change) {
    if (change.nested) return write_edited_property_element(writer, std::nullopt, prefix, *change.nested);
    change.write(writer, prefix);
    return {};
}

// Children are sorted by rank, so a created element holds them in schema order whatever the order
// of edit.children. With no child to write, the element is self-closing.
Status write_new_element(xml::Writer& writer, std::string_view prefix, const PropertyEdit& edit) {
    if (!edit.creates_element()) return {};
    const std::string name = std::string(prefix) + std::string(edit.local_name);
    std::vector<const ChildChange*> children;
    for (const ChildChange& change : edit.children)
        if (writes_child(change)) children.push_back(&change);
    std::ranges::sort(children, {}, &ChildChange::rank);
    auto element = writer.element(name);
    for (const AttributeChange& change : edit.attributes) element.attr(change.name, change.value);
    if (children.empty()) {
        element.empty();
        return {};
    }
    element.open();
    for (const ChildChange* change : children) VARNEX_TRY(write_new_child(writer, prefix, *change));
    writer.write_end(name);
    return {};
}

// What becomes of each existing child, and what goes in before each (the last slot: before the
// end tag).
struct ChildPlan {
    enum class Action { Keep, Drop, Edit };
    std::vector<Action> actions;
    std::vector<const ChildChange*> edited_by;  // for Edit
    std::vector<std::vector<const ChildChange*>> inserted_before;

    // True when anything is to be added; only this forces a self-closing element to be expanded.
    bool inserts() const {
        return std::ranges::any_of(inserted_before, [](const auto& slot) { return !slot.empty(); });
    }
};

// Each change looks only at existing children of its own rank. A nested change edits the first
// such child in place, or inserts a new one. A plain change does nothing when a child named
// keep_if_present is already there; otherwise it drops every child of the rank and, when it has a
// writer, puts the new child where the first dropped child stood.
ChildPlan plan_children(const ElementLayout& layout, const PropertyEdit& edit) {
    const std::size_t count = layout.children.size();
    ChildPlan plan{std::vector(count, ChildPlan::Action::Keep), std::vector<const ChildChange*>(count, nullptr),
                   std::vector<std::vector<const ChildChange*>>(count + 1)};
    // Where a child of `rank` goes when none is there: before the first child ranked later.
    const auto place_of = [&](int rank) {
        // Example: for children ln (0), latin (6) and extLst (13), a new fill of rank 1 goes
        // before index 1 (latin). Unranked children are skipped, and when no later rank exists the
        // slot is the one before the end tag.
        for (std::size_t i = 0; i < count; ++i)
            if (layout.children[i].rank && *layout.children[i].rank > rank) return i;
        return count;
    };
    for (const ChildChange& change : edit.children) {
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < count; ++i)
            if (layout.children[i].rank == change.rank) matches.push_back(i);
        if (change.nested) {
            if (!matches.empty()) {
                plan.actions[matches.front()] = ChildPlan::Action::Edit;
                plan.edited_by[matches.front()] = &change;
            } else if (change.nested->creates_element()) {
                plan.inserted_before[place_of(change.rank)].push_back(&change);
            }
            continue;
        }
        // This is what lets fill type "solid" leave an existing solidFill and its colour untouched
        // instead of writing an empty one.
        const bool kept = !change.keep_if_present.empty() &&
                          std::ranges::any_of(matches, [&](std::size_t i) {
                              return layout.children[i].local_name == change.keep_if_present;
                          });
        if (kept) continue;
        for (const std::size_t i : matches) plan.actions[i] = ChildPlan::Action::Drop;
        if (change.write) plan.inserted_before[matches.empty() ? place_of(change.rank) : matches.front()].push_back(&change);
    }
    // Several changes can share a slot; sorting by rank keeps them in schema order.
    for (auto& slot : plan.inserted_before) std::ranges::sort(slot, {}, &ChildChange::rank);
    return plan;
}

Status write_edited_existing(xml::Writer& writer, std::string_view text, const PropertyEdit& edit) {
    VARNEX_TRY_ASSIGN(const ElementLayout layout, read_layout(text, *edit.order));
    const ChildPlan plan = plan_children(layout, edit);
    // New children take the prefix of the existing element's own name, not the caller's prefix.
    const std::string prefix = xml::element_prefix(layout.start.name);
    const bool self_closing = layout.start.kind == EventKind::Empty;
    const bool expands = self_closing && plan.inserts();

    if (changes_attributes(layout.start, edit.attributes)) {
        xml::OwnedTag tag = rewritten_start(layout.start, edit.attributes);
        // The rewritten tag stays self-closing unless children are about to be added to it.
        tag.empty = self_closing && !expands;
        writer.write_tag(tag);
    } else if (expands) {
        write_reopened(writer, layout.start);
    } else {
        writer.write_raw(layout.start.raw);
    }
    if (self_closing) {
        if (!expands) return {};
        // With no children there is a single slot, the one before the end tag.
        for (const ChildChange* change : plan.inserted_before.back()) VARNEX_TRY(write_new_child(writer, prefix, *change));
        writer.write_end(layout.start.name);
        return {};
    }

    // at marks the end of what is already copied. Each gap up to the next child is written as
    // read, so white space around a dropped child remains.
    std::size_t at = layout.start.raw.size();
    for (std::size_t i = 0; i <= layout.children.size(); ++i) {
        const std::size_t next = i < layout.children.size() ? layout.children[i].start : layout.end_tag;
        writer.write_raw(text.substr(at, next - at));
        for (const ChildChange* change : plan.inserted_before[i]) VARNEX_TRY(write_new_child(writer, prefix, *change));
        if (i == layout.children.size()) break;
        const Child& child = layout.children[i];
        const std::string_view bytes = text.substr(child.start, child.end - child.start);
        if (plan.actions[i] == ChildPlan::Action::Keep) writer.write_raw(bytes);
        else if (plan.actions[i] == ChildPlan::Action::Edit)
            VARNEX_TRY(write_edited_property_element(writer, bytes, prefix, *plan.edited_by[i]->nested));
        at = child.end;
    }
    // Copies the end tag and whatever follows it.
    writer.write_raw(text.substr(layout.end_tag));
    return {};
}

}  // namespace

const ChildOrder CharacterChildren::order{kCharacterNames};
const ChildOrder ParagraphChildren::order{kParagraphNames};
const ChildOrder BodyChildren::order{kBodyNames};

// Linear search in which the first listed name wins.
std::optional<int> ChildOrder::rank_of(std::string_view local_name) const {
    for (const auto& [name, rank] : names)
        if (name == local_name) return rank;
    return std::nullopt;
}

// An attribute removal alone creates nothing, because a missing element already lacks the
// attribute.
bool PropertyEdit::creates_element() const {
    return std::ranges::any_of(attributes, [](const AttributeChange& change) { return change.value.has_value(); }) ||
           std::ranges::any_of(children, writes_child);
}

// An existing element takes its prefix from its own tag; the prefix argument is used only for a
// new element.
Status write_edited_property_element(xml::Writer& writer, std::optional<std::string_view> existing,
                                     std::string_view prefix, const PropertyEdit& edit) {
    if (!existing) return write_new_element(writer, prefix, edit);
    return write_edited_existing(writer, *existing, edit);
}

// The first child element or the container's end tag decides. A child with the edit's local name,
// under any prefix, is replaced by its edited copy and consumed. Anything else gets a newly
// created element written just before it and is left for the caller. Either way the editor is then
// done, so only the container's first child is ever looked at.
Result<bool> LeadingPropertyEditor::feed(xml::Reader& reader, xml::Writer& writer, const xml::Event& event) {
    if (done_) return false;
    // A child's start tag raises the depth one above depth_inside_, a self-closing child leaves it
    // unchanged, and the container's end tag drops it below.
    const bool child = (event.kind == EventKind::Start && reader.depth() == depth_inside_ + 1) ||
                       (event.kind == EventKind::Empty && reader.depth() == depth_inside_);
    const bool container_end = event.kind == EventKind::End && reader.depth() < depth_inside_;
    if (!child && !container_end) return false;  // white space, comments: before the element
    done_ = true;
    if (child && event.local_name() == edit_.local_name) {
        std::string_view existing = event.raw;
        if (event.kind == EventKind::Start) {
            VARNEX_TRY(xml::skip_current_element(reader, end_of_xml_while("editing properties")));
            // After skipping to the child's end, the whole element is sliced from the input, and
            // the reader resumes after it.
            existing = reader.input().substr(event.offset, reader.offset() - event.offset);
        }
        VARNEX_TRY(write_edited_property_element(writer, existing, {}, edit_));
        return true;
    }
    // The created element borrows the prefix of the sibling it precedes; at the end tag, the
    // fallback prefix given by the selector is used.
    const std::string prefix = child ? xml::element_prefix(event.name) : fallback_prefix_;
    VARNEX_TRY(write_edited_property_element(writer, std::nullopt, prefix, edit_));
    return false;
}

Status write_container_with_new_properties(xml::Writer& writer, const xml::Event& container,
                                           std::string_view prefix, const PropertyEdit& edit) {
    if (!edit.creates_element()) {
        writer.write(container);
        return {};
    }
    write_reopened(writer, container);
    VARNEX_TRY(write_edited_property_element(writer, std::nullopt, prefix, edit));
    writer.write_end(container.name);
    return {};
}

Result<SlideRewrite> edit_leading_properties_in_slide(std::string_view slide_xml, const ContainerSelector& select,
                                                      std::size_t extra_capacity) {
    xml::Reader reader(slide_xml);
    xml::Writer writer(slide_xml.size() + extra_capacity);
    std::uint64_t count = 0;
    std::optional<LeadingPropertyEditor> properties;  // inside a container being edited
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (properties) {
            // An event the editor does not consume still goes on to the selector, so a container
            // whose start tag is the first child of another is still picked.
            VARNEX_TRY_ASSIGN(const bool written, properties->feed(reader, writer, event));
            // The editor is dropped once it is done, so at most one container's leading element is
            // pending at a time.
            if (properties->done()) properties.reset();
            if (written) continue;
        }
        std::optional<ContainerEdit> picked = select(event, reader);
        if (!picked) {
            writer.write(event);
            continue;
        }
        // A container counts when it is picked, whether or not its properties change.
        ++count;
        if (event.kind == EventKind::Empty) {
            VARNEX_TRY(write_container_with_new_properties(writer, event, picked->prefix, *picked->edit));
            continue;
        }
        writer.write(event);
        // reader.depth() here is the depth just inside the container, as the editor expects.
        properties.emplace(*picked->edit, reader.depth(), std::move(picked->prefix));
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

}  // namespace varnex
