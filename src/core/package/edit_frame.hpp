// The frames every package edit runs in. An operation states its target and a pure
// transformer; the frame opens the input, finds the target, collects the edits and writes the
// output with every untouched entry copied raw.
//
//   edit_package           the whole package: the body reads what it needs and fills PackageEdits
//   edit_slide_at_index    one slide by index: the body also receives the slide's part and XML
//   rewrite_slide_at_index one slide whose XML is all that changes: a transformer of its text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "base/models.hpp"
#include "package/package_io.hpp"

namespace varnex {

// What a slide transformer returns: the new slide XML and how many things it changed.
struct SlideRewrite {
    std::string xml;
    std::uint64_t count = 0;
};

// A body's value and the facts of the package written after it.
template <class T>
struct Edited {
    T value;
    PackageWriteFacts facts;
};

// The slide an edit addresses.
struct SlideTarget {
    std::uint64_t index = 0;
    std::string part_name;
    std::string xml;
};

// The part name of the slide at `slide_index` in presentation order; invalid input
// "slide index {} was not found" past the last slide.
Result<std::string> resolve_slide_part(Package& package, std::uint64_t slide_index);
// A part's bytes as text; zip error "{subject} {name} was not found" when the entry is missing.
Result<std::string> read_part_text(Package& package, std::string_view part_name, std::string_view subject);

// Creates the output's parent directory, opens the input, runs `body(package, edits)` and
// writes the package with those edits. Nothing is written when the body fails.
template <class Body>
auto edit_package(const std::string& input, const std::string& output, Body&& body)
    -> Result<Edited<typename std::invoke_result_t<Body, Package&, PackageEdits&>::value_type>> {
    using T = typename std::invoke_result_t<Body, Package&, PackageEdits&>::value_type;
    VARNEX_TRY(create_parent_directories(output));
    VARNEX_TRY_ASSIGN(Package package, open_package(input));
    PackageEdits edits;
    VARNEX_TRY_ASSIGN(T value, body(package, edits));
    VARNEX_TRY_ASSIGN(const PackageWriteFacts facts, write_package(package, output, edits));
    return Edited<T>{std::move(value), facts};
}

// edit_package for one slide: the slide is resolved (before the output exists) and read, and
// `body(package, edits, slide)` runs; the body puts the slide's new XML into `edits` itself
// when it changes it, together with any other part it adds, removes or replaces.
template <class Body>
auto edit_slide_at_index(const std::string& input, const std::string& output, std::uint64_t slide_index,
                         Body&& body) {
    return edit_package(input, output, [&](Package& package, PackageEdits& edits) {
        using R = std::invoke_result_t<Body, Package&, PackageEdits&, SlideTarget&>;
        SlideTarget slide{slide_index, {}, {}};
        auto part = resolve_slide_part(package, slide_index);
        if (!part) return R(tl::unexpected(std::move(part).error()));
        slide.part_name = std::move(*part);
        auto xml = read_part_text(package, slide.part_name, "slide part");
        if (!xml) return R(tl::unexpected(std::move(xml).error()));
        slide.xml = std::move(*xml);
        return body(package, edits, slide);
    });
}

// The frame of one-slide edits that change only the slide's XML: `transform(xml)` gives the
// new XML and a count; the value is that count.
template <class Transform>
Result<Edited<std::uint64_t>> rewrite_slide_at_index(const std::string& input, const std::string& output,
                                                     std::uint64_t slide_index, Transform&& transform) {
    return edit_slide_at_index(input, output, slide_index,
                               [&](Package&, PackageEdits& edits, SlideTarget& slide) -> Result<std::uint64_t> {
                                   VARNEX_TRY_ASSIGN(SlideRewrite rewrite, transform(std::string_view(slide.xml)));
                                   edits.replaced.emplace(slide.part_name, std::move(rewrite.xml));
                                   return rewrite.count;
                               });
}

}  // namespace varnex
