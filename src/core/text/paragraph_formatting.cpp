/*
 * Checks paragraph and text-frame formatting patches and applies them to one shape of a slide.
 * Each setter first validates its patch against the name tables and ranges below. It then builds a
 * PropertyEdit: attribute changes plus child changes ranked by ParagraphChildren or BodyChildren
 * order, aimed at the leading pPr or bodyPr element. edit_in_shape streams the slide through
 * edit_leading_properties_in_slide and picks the container: the k-th p, or the first txBody,
 * inside the k-th sp start tag. Spacing slots tie each spacing field of a patch to its label,
 * element and child rank.
 */
#include "text/paragraph_formatting.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "text/property_elements.hpp"
#include "text/run_formatting.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::EventKind;

// These are the accepted values of the algn, wrap and anchor attributes; check_choice refuses any
// other value and lists these in its message.
constexpr std::array<std::string_view, 7> kAlignments = {"l", "ctr", "r", "just", "justLow", "dist", "thaiDist"};
constexpr std::array<std::string_view, 2> kWraps = {"none", "square"};
constexpr std::array<std::string_view, 5> kAnchors = {"t", "ctr", "b", "just", "dist"};
// This is the highest lvl accepted; level 0 removes the attribute rather than writing lvl="0".
constexpr std::uint64_t kMaxLevel = 8;
// Both bounds are compared with the converted element values, not with the EMU or multiple the
// caller gave, so a spacing whose spcPts value exceeds 158400 (1584 points) is refused.
constexpr std::int64_t kMaxSpacingPoints = 158400;     // a:spcPts, hundredths of a point
// The error message divides this by 100000, so callers see the accepted multiple as 0 to 132.
constexpr std::int64_t kMaxSpacingPercent = 13200000;  // a:spcPct, thousandths of a percent

// Maps an auto size name that callers pass to the bodyPr child element that expresses it.
struct AutofitName {
    std::string_view name;
    std::string_view element;
};
// Two names lead to each of normAutofit and spAutoFit, so lookups always go by name and never by
// element.
constexpr std::array<AutofitName, 5> kAutofits = {{
    {"none", "noAutofit"},
    {"normal", "normAutofit"},
    {"shape", "spAutoFit"},
    {"text_to_fit_shape", "normAutofit"},  // python-pptx's names of the same choices
    {"shape_to_fit_text", "spAutoFit"},
}};

// Maps a margin key to the bodyPr inset attribute that holds it.
struct MarginName {
    std::string_view key;
    std::string_view attribute;
};
constexpr std::array<MarginName, 4> kMargins = {{{"left", "lIns"}, {"top", "tIns"}, {"right", "rIns"}, {"bottom", "bIns"}}};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view value) {
    return std::ranges::find(names, value) != names.end();
}

// A text setting that must be one of `names` (a cleared one always passes).
template <std::size_t N>
Status check_choice(const PatchSetting<std::string>& setting, std::string_view label,
                    const std::array<std::string_view, N>& names) {
    // An untouched setting and a cleared one return success before any lookup; only a set value is
    // compared with the names.
    if (!setting || !*setting || is_one_of(names, **setting)) return {};
    return invalid_input(fmt::format("{} \"{}\" is not one of {}", label, **setting, fmt::join(names, ", ")));
}

// Returns a pointer into kAutofits, or nullptr for an unknown name; the setters dereference it
// only after their check has refused unknown names.
const AutofitName* autofit_of(std::string_view name) {
    const auto found = std::ranges::find(kAutofits, name, &AutofitName::name);
    return found == kAutofits.end() ? nullptr : &*found;
}

const MarginName* margin_of(std::string_view key) {
    const auto found = std::ranges::find(kMargins, key, &MarginName::key);
    return found == kMargins.end() ? nullptr : &*found;
}

// Ties one spacing field of the patch to the label used in error messages, its pPr child element
// and that child's rank in ParagraphChildren order.
struct SpacingSlot {
    std::string_view label;
    std::string_view element;
    int rank;
    // This points into the SpacingPatch given to spacing_slots, so the array must not outlive that
    // patch.
    const std::optional<SpacingSetting>* setting;
};

std::array<SpacingSlot, 3> spacing_slots(const SpacingPatch& spacing) {
    return {{{"line spacing", "lnSpc", ParagraphChildren::line_spacing, &spacing.line_spacing},
             {"space before", "spcBef", ParagraphChildren::space_before, &spacing.space_before},
             {"space after", "spcAft", ParagraphChildren::space_after, &spacing.space_after}}};
}

// The child element and value of a spacing amount: a:spcPts for EMU, a:spcPct for a multiple.
std::pair<std::string_view, std::int64_t> spacing_value(const SpacingSetting& setting) {
    // The returned value is already in the element's own units, and the range checks compare
    // exactly this value.
    if (setting.kind == SpacingSetting::Kind::Multiple) return {"spcPct", spacing_percent_value(setting.multiple)};
    return {"spcPts", spacing_points_value(setting.emu)};
}

// ---- Finding the container in the shape ------------------------------------------------------

// Streams the slide and edits the leading property element of the `container_index`-th
// element named `container` (start or self-closing) inside the `shape_index`-th `sp`.
Result<SlideRewrite> edit_in_shape(std::string_view slide_xml, std::uint64_t shape_index, std::string_view container,
                                   std::uint64_t container_index, const PropertyEdit& edit,
                                   std::string_view fallback_prefix) {
    // The lambda captures these by reference and updates them as it sees each event in document
    // order.
    std::uint64_t shapes = 0;
    std::uint64_t containers = 0;
    bool in_shape = false;
    std::size_t shape_depth = 0;  // the depth just inside the target shape
    return edit_leading_properties_in_slide(
        slide_xml, [&](const xml::Event& event, const xml::Reader& reader) -> std::optional<ContainerEdit> {
            // shapes++ is reached only for sp start tags, so self-closing sp are not counted; with
            // shape_index 1, the first sp compares 0 and the second compares 1, which matches.
            if (event.kind == EventKind::Start && event.local_name() == "sp" && shapes++ == shape_index) {
                in_shape = true;
                shape_depth = reader.depth();
            } else if (in_shape && event.kind == EventKind::End && reader.depth() < shape_depth) {
                // An end tag that takes the depth below shape_depth is the shape's own, so
                // containers after it are no longer counted.
                in_shape = false;
            } else if (in_shape && event.is_start_like() && event.local_name() == container &&
                       containers++ == container_index) {
                // containers grows only while in_shape, so it counts inside the target shape
                // alone; new elements take the fallback prefix when one is given, else the
                // container's own prefix.
                return ContainerEdit{&edit, fallback_prefix.empty() ? xml::element_prefix(event.name)
                                                                    : std::string(fallback_prefix)};
            }
            // Every other event passes through unedited.
            return std::nullopt;
        });
}

}  // namespace

// ---- Paragraph properties ----------------------------------------------------------------------

Status check_paragraph_properties_patch(const ParagraphPropertiesPatch& patch) {
    VARNEX_TRY(check_choice(patch.alignment, "alignment", kAlignments));
    if (patch.level && *patch.level > kMaxLevel)
        return invalid_input(fmt::format("paragraph level {} is outside the range 0 to {}", *patch.level, kMaxLevel));
    for (const SpacingSlot& slot : spacing_slots(patch.spacing)) {
        // Untouched slots and clears need no range check.
        if (!*slot.setting || (*slot.setting)->kind == SpacingSetting::Kind::Clear) continue;
        const SpacingSetting& setting = **slot.setting;
        const auto [element, value] = spacing_value(setting);
        if (setting.kind == SpacingSetting::Kind::Emu && (value < 0 || value > kMaxSpacingPoints))
            return invalid_input(fmt::format("{} {} EMU is outside the range 0 to {} hundredths of a point", slot.label,
                                             setting.emu, kMaxSpacingPoints));
        if (setting.kind == SpacingSetting::Kind::Multiple && (value < 0 || value > kMaxSpacingPercent))
            return invalid_input(fmt::format("{} multiple {} is outside the range 0 to {}", slot.label,
                                             setting.multiple, kMaxSpacingPercent / 100000));
    }
    return {};
}

Result<SlideRewrite> set_shape_paragraph_properties_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                             std::uint64_t paragraph_index,
                                                             const ParagraphPropertiesPatch& patch) {
    VARNEX_TRY(check_paragraph_properties_patch(patch));
    PropertyEdit edit{.local_name = "pPr", .order = &ParagraphChildren::order};
    if (patch.alignment) edit.attributes.push_back(AttributeChange{"algn", *patch.alignment});
    // Level 0 becomes a removal of lvl rather than an explicit zero.
    if (patch.level)
        edit.attributes.push_back(
            AttributeChange{"lvl", *patch.level == 0 ? std::nullopt : std::optional(std::to_string(*patch.level))});
    for (const SpacingSlot& slot : spacing_slots(patch.spacing)) {
        if (!*slot.setting) continue;
        ChildChange change{.rank = slot.rank};
        // A clear adds a change at the slot's rank with no write function; a set value writes the
        // wrapper holding its amount element, for example lnSpc containing spcPct with val.
        if ((*slot.setting)->kind != SpacingSetting::Kind::Clear) {
            // The element name and the converted amount are captured by value, so the writer does
            // not read the patch when it runs later.
            change.write = [element = slot.element, amount = spacing_value(**slot.setting)](xml::Writer& writer,
                                                                                             std::string_view prefix) {
                const std::string name = std::string(prefix) + std::string(element);
                writer.element(name).open();
                writer.element(std::string(prefix) + std::string(amount.first)).attr("val", amount.second).empty();
                writer.write_end(name);
            };
        }
        edit.children.push_back(std::move(change));
    }
    // The target is the paragraph_index-th p, start or self-closing, inside the shape, and new
    // children take that paragraph's own prefix.
    return edit_in_shape(slide_xml, shape_index, "p", paragraph_index, edit, {});
}

Result<SlideRewrite> set_shape_paragraph_font_properties_in_slide(std::string_view slide_xml,
                                                                  std::uint64_t shape_index,
                                                                  std::uint64_t paragraph_index,
                                                                  const ParagraphFontPatch& patch) {
    VARNEX_TRY(check_character_patch(patch));
    PropertyEdit edit{.local_name = "pPr", .order = &ParagraphChildren::order};
    // The font patch becomes a nested edit of pPr's defRPr child, placed at the
    // default-run-properties rank.
    edit.children.push_back(ChildChange{
        .rank = ParagraphChildren::default_run_properties,
        .nested = std::make_shared<const PropertyEdit>(character_properties_edit(patch, "defRPr"))});
    return edit_in_shape(slide_xml, shape_index, "p", paragraph_index, edit, {});
}

// ---- Text frame properties ---------------------------------------------------------------------

Status check_text_frame_patch(const TextFramePatch& patch) {
    VARNEX_TRY(check_choice(patch.word_wrap, "word wrap", kWraps));
    VARNEX_TRY(check_choice(patch.vertical_anchor, "vertical anchor", kAnchors));
    // This handles an auto size set to a name outside kAutofits; the message lists all five names,
    // aliases included.
    if (patch.auto_size && *patch.auto_size && !autofit_of(**patch.auto_size)) {
        std::vector<std::string_view> names;
        for (const AutofitName& autofit : kAutofits) names.push_back(autofit.name);
        return invalid_input(fmt::format("auto size \"{}\" is not one of {}", **patch.auto_size, fmt::join(names, ", ")));
    }
    for (const auto& [key, value] : patch.margins) {
        if (!margin_of(key))
            return invalid_input(fmt::format("margin \"{}\" is not one of left, top, right, bottom", key));
        // Each margin must fit a signed 32-bit value before it is written as an inset attribute.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return invalid_input(fmt::format("margin {} {} EMU is outside the range {} to {}", key, value,
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
    }
    return {};
}

Result<SlideRewrite> set_text_frame_properties_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                        const TextFramePatch& patch) {
    VARNEX_TRY(check_text_frame_patch(patch));
    PropertyEdit edit{.local_name = "bodyPr", .order = &BodyChildren::order};
    if (patch.word_wrap) edit.attributes.push_back(AttributeChange{"wrap", *patch.word_wrap});
    if (patch.vertical_anchor) edit.attributes.push_back(AttributeChange{"anchor", *patch.vertical_anchor});
    for (const auto& [key, value] : patch.margins) {  // a key given twice: the later value
        const std::string name(margin_of(key)->attribute);
        // The lookup matches on attribute name, so the same key given twice updates the entry
        // already pushed.
        const auto same = std::ranges::find(edit.attributes, name, &AttributeChange::name);
        if (same != edit.attributes.end()) same->value = std::to_string(value);
        else edit.attributes.push_back(AttributeChange{name, std::to_string(value)});
    }
    if (patch.auto_size) {
        // Clearing auto size adds a change at the autofit rank with no write function; a name
        // writes its element empty and hands that element name to keep_if_present.
        ChildChange change{.rank = BodyChildren::autofit};
        if (*patch.auto_size) {
            const std::string_view element = autofit_of(**patch.auto_size)->element;
            change.keep_if_present = element;
            change.write = [element](xml::Writer& writer, std::string_view prefix) {
                writer.element(std::string(prefix) + std::string(element)).empty();
            };
        }
        edit.children.push_back(std::move(change));
    }
    // A body's first child tells the DrawingML prefix; `txBody` itself is PresentationML's.
    return edit_in_shape(slide_xml, shape_index, "txBody", 0, edit, "a:");
}

}  // namespace varnex
