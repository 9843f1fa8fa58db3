// Following one counted element through a stream of slide events: the text setters address
// shapes and paragraphs as the k-th start tag of a local name, and act while inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xml/xml_events.hpp"

namespace varnex {

// Counts the start tags of one local name (and, when asked, its self-closing tags) and follows
// the chosen one until its end tag.
class ElementTarget {
public:
    enum class SelfClosing { Skipped, Counted };
    ElementTarget(std::string_view local_name, std::uint64_t index, SelfClosing self_closing = SelfClosing::Skipped)
        : local_name_(local_name), index_(index), self_closing_(self_closing) {}

    // Call for every event, before acting on it. True when `event` opens the target; a chosen
    // self-closing element is never "inside".
    bool enter(const xml::Event& event, const xml::Reader& reader) {
        const bool counted = event.kind == xml::EventKind::Start ||
                             (event.kind == xml::EventKind::Empty && self_closing_ == SelfClosing::Counted);
        if (!counted || event.local_name() != local_name_) return false;
        const bool chosen = !inside_ && seen_ == index_;
        ++seen_;
        if (chosen && event.kind == xml::EventKind::Start) {
            inside_ = true;
            depth_ = reader.depth();
        }
        return chosen;
    }
    // Call for every end tag, after acting on it. True when it closes the target.
    bool leave(const xml::Event& event, const xml::Reader& reader) {
        if (!inside_ || event.kind != xml::EventKind::End || reader.depth() >= depth_) return false;
        inside_ = false;
        return true;
    }
    bool inside() const { return inside_; }
    // The caller has consumed the chosen element through its end.
    void leave_now() { inside_ = false; }

private:
    std::string_view local_name_;
    std::uint64_t index_;
    SelfClosing self_closing_;
    std::uint64_t seen_ = 0;
    bool inside_ = false;
    std::size_t depth_ = 0;  // reader depth just inside the target
};

}  // namespace varnex
