#include "shapes/insertion_targets.hpp"

#include <optional>

#include <fmt/format.h>

namespace varnex {

namespace {

using xml::EventKind;

constexpr std::string_view kShapeTree = "p:spTree";
constexpr std::string_view kGroup = "p:grpSp";
constexpr std::string_view kExtensionList = "p:extLst";

// The shape elements a container counts as its children (qualified, as the summaries match them).
bool is_shape(std::string_view name) {
    return name == "p:sp" || name == "p:pic" || name == "p:graphicFrame" || name == kGroup || name == "p:cxnSp";
}

// One level of the descent to a group target, with the words of its messages.
struct Level {
    std::uint64_t index;
    bool groups_only;         // the slide level counts top-level groups only
    std::string_view subject; // "group shape index", "nested group child index", ...
    std::string_view missing_end;
};

// Where the reader stands between the direct children of an open container.
struct Step {
    enum Kind { Child, ContainerEnd, InputEnd } kind;
    xml::Event event;
};

// The next direct child (its start or empty tag), the container's end tag, or the end of input.
// Children are always read whole before the next step, so any end tag here is the container's.
Result<Step> next_step(xml::Reader& reader) {
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        switch (event.kind) {
            case EventKind::Eof: return Step{Step::InputEnd, event};
            case EventKind::Start:
            case EventKind::Empty: return Step{Step::Child, event};
            case EventKind::End: return Step{Step::ContainerEnd, event};
            default: continue;
        }
    }
}

// The offset just past the child whose tag `start` was the last event read; nothing when the
// input ends inside it.
Result<std::optional<std::size_t>> child_end(xml::Reader& reader, const xml::Event& start) {
    if (start.kind == EventKind::Empty) return reader.offset();
    const std::size_t outside = reader.depth() - 1;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == EventKind::Eof) return std::nullopt;
        if (event.kind == EventKind::End && reader.depth() == outside) return reader.offset();
    }
}

// Reads the children of the open container up to the `index`-th one that counts (a shape; a
// group only, when `groups_only`) and returns its tag, the reader just past it; nothing when the
// container or the input ends first.
Result<std::optional<xml::Event>> find_child(xml::Reader& reader, std::uint64_t index, bool groups_only) {
    std::uint64_t seen = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Step step, next_step(reader));
        if (step.kind != Step::Child) return std::nullopt;
        const std::string_view name = step.event.name;
        if (is_shape(name) && (!groups_only || name == kGroup)) {
            if (seen == index) return step.event;
            ++seen;
        }
        VARNEX_TRY_ASSIGN(const auto end, child_end(reader, step.event));
        if (!end) return std::nullopt;
    }
}

// The rest of the open container: its child shapes, its end tag and the insertion point.
// Nothing when the input ends first.
Result<std::optional<ShapeContainer>> read_container(xml::Reader& reader, std::size_t start) {
    ShapeContainer container;
    container.start = start;
    std::size_t last_child = 0;
    bool last_is_extension_list = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Step step, next_step(reader));
        if (step.kind == Step::InputEnd) return std::nullopt;
        if (step.kind == Step::ContainerEnd) {
            container.end_tag = step.event.offset;
            container.insertion_point = last_is_extension_list ? last_child : container.end_tag;
            return container;
        }
        VARNEX_TRY_ASSIGN(const auto end, child_end(reader, step.event));
        if (!end) return std::nullopt;
        last_child = step.event.offset;
        last_is_extension_list = step.event.name == kExtensionList;
        if (is_shape(step.event.name)) container.children.push_back({step.event.offset, *end, step.event.name});
    }
}

// The slide's shape tree start tag, the reader just past it; nothing without one.
Result<std::optional<xml::Event>> find_shape_tree(xml::Reader& reader) {
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == EventKind::Eof) return std::nullopt;
        if (event.is_start_like() && event.name == kShapeTree) return event;
    }
}

}  // namespace

Result<ShapeContainer> locate_shape_container(std::string_view slide_xml, const ShapeTarget& target) {
    xml::Reader reader(slide_xml);
    VARNEX_TRY_ASSIGN(const auto tree, find_shape_tree(reader));
    const Level levels[] = {
        {target.group_index, true, "group shape index", "group shape XML is missing </p:grpSp>"},
        {target.nested_group_child_index, false, "nested group child index",
         "nested group shape XML is missing </p:grpSp>"},
        {target.deeper_group_child_index, false, "deeper nested group child index",
         "deeper nested group shape XML is missing </p:grpSp>"},
    };
    const std::size_t depth = target.kind == TargetKind::NewGroupInGroup ? 1 : target_index_count(target.kind);

    if (depth == 0) {
        const auto missing = [] { return invalid_input("slide XML is missing </p:spTree>"); };
        if (!tree || tree->kind == EventKind::Empty) return missing();
        VARNEX_TRY_ASSIGN(auto container, read_container(reader, tree->offset));
        if (!container) return missing();
        return std::move(*container);
    }

    if (!tree || tree->kind == EventKind::Empty) return not_found(levels[0].subject, levels[0].index);
    std::size_t start = 0;
    for (std::size_t level = 0; level < depth; ++level) {
        const Level& at = levels[level];
        VARNEX_TRY_ASSIGN(const auto child, find_child(reader, at.index, at.groups_only));
        if (!child) return not_found(at.subject, at.index);
        if (child->name != kGroup) return invalid_input(fmt::format("{} {} is not a group shape", at.subject, at.index));
        if (child->kind == EventKind::Empty) {
            // A self-closing group holds nothing and has no end tag to insert before.
            if (level + 1 == depth) return invalid_input(std::string(at.missing_end));
            return not_found(levels[level + 1].subject, levels[level + 1].index);
        }
        start = child->offset;
    }
    VARNEX_TRY_ASSIGN(auto container, read_container(reader, start));
    if (!container) return invalid_input(std::string(levels[depth - 1].missing_end));
    return std::move(*container);
}

}  // namespace varnex
