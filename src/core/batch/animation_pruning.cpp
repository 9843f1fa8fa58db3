/*
 * Removes a slide's animation of given shapes in a single pass over the XML events. An
 * open-element stack tags each frame with a role inside the current `timing` element. Start tags
 * count time nodes and build entries and mark those that reference a removed shape. End tags
 * decide whether each node or entry goes and record its byte range, and the end of `timing` lets
 * conclude choose the final ranges. Those ranges are then sorted and cut from the text, with any
 * range nested inside one already cut skipped.
 */
#include "batch/animation_pruning.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/byte_search.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;

// A half-open byte range [start, end) of the slide text.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
};

enum class Role { Other, Timing, NodeList, TimeNode, BuildList, BuildEntry };

struct Frame {
    Role role = Role::Other;
    std::size_t start = 0;
    bool targets_removed_shape = false;  // time node: its own content targets one; build entry: its spid
    std::size_t children = 0;            // time node: child nodes; node list of the timing: its nodes
    std::size_t children_removed = 0;
};

// What one `timing` element holds and what of it goes.
struct TimingState {
    std::size_t start = 0;
    // Only the top-level nodes of the timing are counted here; nested ones count in their parent
    // time node's frame.
    std::size_t nodes = 0, nodes_removed = 0;      // the time nodes of its `tnLst`
    std::size_t builds = 0, builds_removed = 0;    // the entries of its `bldLst`
    std::optional<Range> node_list, build_list;    // the `tnLst` and `bldLst` elements
    std::vector<Range> build_entries_removed;
    std::vector<Range> nodes_removed_ranges;
};

bool is_node_list(std::string_view local) { return local == "childTnLst" || local == "subTnLst" || local == "tnLst"; }

std::optional<std::uint64_t> spid(const Event& tag) {
    for (const auto& attribute : tag.attributes())
        if (attribute.name == "spid") return xml::parse_u64_decimal(attribute.raw_value);
    return std::nullopt;
}

// The removals one finished `timing` element asks for.
void conclude(const TimingState& timing, std::size_t end, std::vector<Range>& removals) {
    // With nothing removed the element is left alone, even one with no nodes and no entries.
    const bool removed_any = !timing.nodes_removed_ranges.empty() || !timing.build_entries_removed.empty();
    if (!removed_any) return;
    // An empty list also counts as gone: a timing with no time nodes whose every build entry is
    // removed is dropped whole.
    const bool nodes_gone = timing.nodes == timing.nodes_removed;
    const bool builds_gone = timing.builds == timing.builds_removed;
    if (nodes_gone && builds_gone) {
        removals.push_back(Range{timing.start, end});
        return;
    }
    if (nodes_gone && timing.node_list) {
        removals.push_back(*timing.node_list);
    } else {
        // This list holds nested removed nodes as well; those lying inside another removed range
        // are skipped when cutting.
        removals.insert(removals.end(), timing.nodes_removed_ranges.begin(), timing.nodes_removed_ranges.end());
    }
    if (builds_gone && timing.build_list) {
        removals.push_back(*timing.build_list);
    } else {
        removals.insert(removals.end(), timing.build_entries_removed.begin(), timing.build_entries_removed.end());
    }
}

}  // namespace

Result<std::string> remove_animation_of_shapes(std::string_view slide_xml,
                                               const std::unordered_set<std::uint64_t>& shape_ids) {
    // Without the text "spid" no element can target a shape, so the slide comes back unchanged
    // without parsing.
    if (shape_ids.empty() || find_bytes(slide_xml, "spid") == std::string_view::npos) return std::string(slide_xml);
    const auto removed_shape = [&](const Event& tag) {
        const auto id = spid(tag);
        return id && shape_ids.contains(*id);
    };

    xml::Reader reader(slide_xml);
    std::vector<Frame> open;
    TimingState timing;
    bool in_timing = false;
    std::vector<Range> removals;
    // The innermost open time node, if any.
    const auto time_node = [&]() -> Frame* {
        // Searched from the innermost frame, so a target marks the nearest enclosing time node.
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->role == Role::TimeNode) return &*it;
        return nullptr;
    };

    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (event.kind == EventKind::End) {
            const Frame frame = open.back();
            open.pop_back();
            // The range ends at the reader's offset after the end tag, so it spans the whole
            // element.
            const Range range{frame.start, reader.offset()};
            if (!in_timing) continue;
            switch (frame.role) {
                case Role::TimeNode: {
                    const bool removed = frame.targets_removed_shape ||
                                         (frame.children > 0 && frame.children_removed == frame.children);
                    if (!removed) break;
                    timing.nodes_removed_ranges.push_back(range);
                    // A removed node counts toward its enclosing time node, or toward the timing
                    // when it is top level, and so can cascade upward.
                    if (Frame* parent = time_node()) {
                        ++parent->children_removed;
                    } else {
                        ++timing.nodes_removed;
                    }
                    break;
                }
                case Role::BuildEntry:
                    if (frame.targets_removed_shape) timing.build_entries_removed.push_back(range);
                    break;
                case Role::NodeList:
                    // Only a `tnLst` is recorded, since childTnLst and subTnLst lie inside time
                    // nodes that are removed whole instead.
                    if (!timing.node_list && event.local_name() == "tnLst") timing.node_list = range;
                    break;
                case Role::BuildList:
                    if (!timing.build_list) timing.build_list = range;
                    break;
                case Role::Timing:
                    conclude(timing, range.end, removals);
                    in_timing = false;
                    break;
                case Role::Other: break;
            }
            continue;
        }
        if (!event.is_start_like()) continue;

        Frame frame{.start = event.offset};
        const std::string_view local = event.local_name();
        const Role parent_role = open.empty() ? Role::Other : open.back().role;
        if (!in_timing) {
            if (local == "timing") {
                frame.role = Role::Timing;
                // An empty `<timing/>` has no End event, so it never opens timing state.
                in_timing = event.kind == EventKind::Start;
                timing = TimingState();
                timing.start = event.offset;
            }
        } else if (parent_role == Role::NodeList) {
            frame.role = Role::TimeNode;
            if (Frame* parent = time_node()) {
                ++parent->children;
            } else {
                ++timing.nodes;
            }
        } else if (is_node_list(local)) {
            frame.role = Role::NodeList;
        } else if (local == "bldLst") {
            frame.role = Role::BuildList;
        } else if (parent_role == Role::BuildList) {
            frame.role = Role::BuildEntry;
            ++timing.builds;
            if (removed_shape(event)) {
                frame.targets_removed_shape = true;
                ++timing.builds_removed;
                // An empty build entry gets no End event, so its range is recorded here from its
                // raw tag.
                if (event.kind == EventKind::Empty)
                    timing.build_entries_removed.push_back(Range{event.offset, event.offset + event.raw.size()});
            }
        } else if ((local == "spTgt" || local == "inkTgt") && removed_shape(event)) {
            // A target outside every time node marks nothing.
            if (Frame* node = time_node()) node->targets_removed_shape = true;
        }
        // Only Start events are pushed, matching the End events that pop them.
        if (event.kind == EventKind::Start) open.push_back(frame);
    }

    if (removals.empty()) return std::string(slide_xml);
    // XML elements nest or are disjoint, so after sorting by start any range beginning before `at`
    // lies inside one already cut.
    std::sort(removals.begin(), removals.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::string out;
    out.reserve(slide_xml.size());
    std::size_t at = 0;
    for (const Range& range : removals) {
        if (range.start < at) continue;  // inside a range already removed
        out.append(slide_xml.substr(at, range.start - at));
        at = range.end;
    }
    // The text after the last cut range is copied unchanged.
    out.append(slide_xml.substr(at));
    return out;
}

}  // namespace varnex
