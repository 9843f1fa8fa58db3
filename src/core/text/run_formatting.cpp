/*
 * Turns a character formatting patch into a PropertyEdit for `a:rPr` or `a:defRPr`, and applies
 * run patches by streaming the slide through edit_leading_properties_in_slide. Attribute changes
 * come from the patch itself; this code adds the two child changes, the fill at rank 1 and the
 * latin font at rank 6, as writers that take the parent's prefix. The batch setter checks every
 * patch and builds every edit before the slide is read, then a selector counts runs in document
 * order and picks those that have an edit. The single-setting functions each wrap one target and
 * go through the batch.
 */
#include "text/run_formatting.hpp"

#include <map>
#include <memory>

#include <fmt/format.h>

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::EventKind;

// Exactly six hexadecimal digits in either case, with no leading '#'.
bool is_hex_colour(std::string_view text) {
    return text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// ASCII-only upper-casing, which covers the hexadecimal digits a colour holds.
std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Without a colour this writes an empty solidFill; with one, a solidFill holding srgbClr with that
// value. Both names take the parent's prefix.
ChildWriter solid_fill(std::optional<std::string> colour) {
    return [colour = std::move(colour)](xml::Writer& writer, std::string_view prefix) {
        const std::string fill = std::string(prefix) + "solidFill";
        if (!colour) {
            writer.element(fill).empty();
            return;
        }
        writer.element(fill).open();
        writer.element(std::string(prefix) + "srgbClr").attr("val", *colour).empty();
        writer.write_end(fill);
    };
}

ChildWriter empty_child(std::string_view local_name) {
    return [local_name](xml::Writer& writer, std::string_view prefix) {
        writer.element(std::string(prefix) + std::string(local_name)).empty();
    };
}

// The fill child of the patch: a colour, else the fill type, else a cleared colour.
std::optional<ChildChange> fill_change(const ParagraphFontPatch& patch) {
    const int rank = CharacterChildren::fill;
    // A colour with a value wins over any fill type. For example, colour "1f4e79" with fill type
    // background still writes solidFill/srgbClr val="1F4E79".
    if (patch.color && *patch.color) return ChildChange{.rank = rank, .write = solid_fill(upper_case(**patch.color))};
    if (patch.fill_type) {
        // A cleared fill type has no writer, so every existing fill is dropped and nothing
        // replaces it.
        if (!*patch.fill_type) return ChildChange{.rank = rank};
        // "solid" leaves an existing solidFill and its colour as they are, and writes an empty one
        // only when the fill is absent or of another kind. Any other checked value is "background"
        // and becomes noFill.
        if (**patch.fill_type == "solid")
            return ChildChange{.rank = rank, .write = solid_fill(std::nullopt), .keep_if_present = "solidFill"};
        return ChildChange{.rank = rank, .write = empty_child("noFill"), .keep_if_present = "noFill"};
    }
    // A cleared colour with no fill type removes the fill; when neither is set, the fill is left
    // alone.
    if (patch.color) return ChildChange{.rank = rank};
    return std::nullopt;
}

}  // namespace

Status check_character_patch(const ParagraphFontPatch& patch) {
    if (patch.font_size && *patch.font_size) {
        const std::int64_t emu = **patch.font_size;
        // EMU become hundredths of a point at 127 EMU each, truncated. For example, 152400 EMU (12
        // pt) gives 1200, 12699 gives 99 and is refused, and values up to 50800126 still give
        // 400000.
        const std::int64_t size = emu / 127;
        if (size < kMinFontSize || size > kMaxFontSize)
            return invalid_input(fmt::format("font size {} EMU is outside the range {} to {} hundredths of a point", emu,
                                             kMinFontSize, kMaxFontSize));
    }
    // Each check applies only to a value that is set; a cleared setting always passes.
    if (patch.color && *patch.color && !is_hex_colour(**patch.color))
        return invalid_input(fmt::format("color \"{}\" is not six hexadecimal digits", **patch.color));
    if (patch.font_name && *patch.font_name && (*patch.font_name)->empty())
        return invalid_input("font name must not be empty");
    if (patch.fill_type && *patch.fill_type && **patch.fill_type != "solid" && **patch.fill_type != "background")
        return invalid_input(fmt::format("fill type \"{}\" is not one of solid, background", **patch.fill_type));
    if (patch.language && *patch.language && (*patch.language)->empty())
        return invalid_input("language must not be empty");
    return {};
}

PropertyEdit character_properties_edit(const ParagraphFontPatch& patch, std::string_view local_name) {
    PropertyEdit edit{.local_name = local_name, .order = &CharacterChildren::order};
    for (auto& [name, value] : patch.attribute_replacements())
        edit.attributes.push_back(AttributeChange{std::move(name), std::move(value)});
    if (auto fill = fill_change(patch)) edit.children.push_back(std::move(*fill));
    if (patch.font_name) {
        // A cleared font name leaves latin without a writer, which drops it. A set name also drops
        // any existing latin, attributes included, and writes the new one where the first dropped
        // latin stood.
        ChildChange latin{.rank = CharacterChildren::latin};
        if (const auto& name = *patch.font_name)
            latin.write = [typeface = *name](xml::Writer& writer, std::string_view prefix) {
                writer.element(std::string(prefix) + "latin").attr("typeface", typeface).empty();
            };
        edit.children.push_back(std::move(latin));
    }
    return edit;
}

Result<SlideRewrite> set_text_run_formatting_batch_in_slide(std::string_view slide_xml,
                                                            std::span<const RunFormattingTarget> targets) {
    std::map<std::uint64_t, PropertyEdit> edits;
    for (const RunFormattingTarget& target : targets) {
        // Every patch is checked and every edit is built before the slide is read, so an invalid
        // or repeated target fails before any output is produced.
        VARNEX_TRY(check_character_patch(target.patch));
        if (!edits.emplace(target.run_index, character_properties_edit(target.patch, "rPr")).second)
            return invalid_input("target run has an active formatting patch");
    }
    // run counts every start or self-closing r tag the selector sees, picked or not, so indices
    // follow document order across the whole slide.
    std::uint64_t run = 0;
    return edit_leading_properties_in_slide(
        slide_xml,
        [&](const xml::Event& event, const xml::Reader&) -> std::optional<ContainerEdit> {
            if (!event.is_start_like() || event.local_name() != "r") return std::nullopt;
            const auto found = edits.find(run++);
            if (found == edits.end()) return std::nullopt;
            return ContainerEdit{&found->second, xml::element_prefix(event.name)};
        },
        64 * targets.size());
}

Result<SlideRewrite> set_text_run_optional_attribute_at_index_in_slide(std::string_view slide_xml,
                                                                       std::uint64_t run_index,
                                                                       std::string_view attribute,
                                                                       std::optional<std::string_view> value) {
    RunFormattingTarget target{.run_index = run_index};
    if (attribute == "b" || attribute == "i") {
        std::optional<bool> flag;
        // Only the exact texts "1" and "0" are accepted; a missing value leaves flag empty.
        if (value && (*value == "1" || *value == "0")) flag = *value == "1";
        else if (value) return invalid_input(fmt::format("{} value \"{}\" is not 1 or 0", attribute, *value));
        (attribute == "b" ? target.patch.bold : target.patch.italic) = flag;
    } else if (attribute == "sz") {
        std::optional<std::int64_t> emu;
        if (value) {
            const auto size = xml::parse_i64_decimal(*value);
            if (!size || *size < kMinFontSize || *size > kMaxFontSize)
                return invalid_input(fmt::format("sz value \"{}\" is not a whole number from {} to {}", *value,
                                                 kMinFontSize, kMaxFontSize));
            // Stored as EMU at 127 per hundredth, so the division in check_character_patch gives
            // back the same number: "1200" becomes 152400 and then 1200 again.
            emu = *size * 127;
        }
        target.patch.font_size = emu;
    } else {
        return invalid_input(fmt::format("unsupported run attribute: {}", attribute));
    }
    return set_text_run_formatting_batch_in_slide(slide_xml, std::span(&target, 1));
}

Result<SlideRewrite> set_text_run_underline_at_index_in_slide(std::string_view slide_xml, std::uint64_t run_index,
                                                              std::optional<bool> underline) {
    RunFormattingTarget target{.run_index = run_index};
    target.patch.underline = underline ? std::optional(*underline ? UnderlineStyle::Single : UnderlineStyle::None)
                                       : std::nullopt;
    return set_text_run_formatting_batch_in_slide(slide_xml, std::span(&target, 1));
}

Result<SlideRewrite> set_text_run_font_name_at_index_in_slide(std::string_view slide_xml, std::uint64_t run_index,
                                                              std::optional<std::string_view> name) {
    RunFormattingTarget target{.run_index = run_index};
    // An empty name is passed through here, and check_character_patch refuses it.
    target.patch.font_name = name ? std::optional<std::string>(*name) : std::nullopt;
    return set_text_run_formatting_batch_in_slide(slide_xml, std::span(&target, 1));
}

}  // namespace varnex
