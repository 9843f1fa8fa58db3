/*
 * Checks an auto-shape preset geometry name against two sorted constant tables and gives its
 * display name: presets with a name of their own map to it, presets in the generic table map to
 * "Auto Shape", and anything else is refused as invalid input. Compile-time assertions keep both
 * tables sorted so lookups can binary-search them.
 */
#include "inspect/auto_shape_names.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace varnex {
namespace {

// One row of the named table: the preset as written in the markup and the name shown for shapes
// created with it.
struct NamedPreset {
    std::string_view preset;
    std::string_view display_name;
};

// Both tables are sorted byte-wise so that a binary search finds a preset.
constexpr NamedPreset kNamedPresets[] = {
    {"arc", "Arc"},
    {"blockArc", "Block Arc"},
    {"borderCallout2", "Line Callout 2"},
    {"can", "Can"},
    {"chevron", "Chevron"},
    {"cloud", "Cloud"},
    {"cube", "Cube"},
    {"diamond", "Diamond"},
    {"donut", "Donut"},
    {"downArrow", "Down Arrow"},
    {"ellipse", "Oval"},
    {"flowChartDecision", "Flowchart Decision"},
    {"flowChartDocument", "Flowchart Document"},
    {"flowChartInputOutput", "Flowchart Data"},
    {"flowChartOfflineStorage", "Flowchart Offline Storage"},
    {"flowChartProcess", "Flowchart Process"},
    {"heart", "Heart"},
    {"hexagon", "Hexagon"},
    {"homePlate", "Pentagon"},
    {"leftArrow", "Left Arrow"},
    {"leftRightRibbon", "Left Right Ribbon"},
    {"noSmoking", "No Symbol"},
    {"octagon", "Octagon"},
    {"parallelogram", "Parallelogram"},
    {"plaque", "Plaque"},
    {"plus", "Cross"},
    {"rect", "Rectangle"},
    {"rightArrow", "Right Arrow"},
    {"roundRect", "Rounded Rectangle"},
    {"rtTriangle", "Right Triangle"},
    {"smileyFace", "Smiley Face"},
    {"star5", "5-Point Star"},
    {"trapezoid", "Trapezoid"},
    {"triangle", "Triangle"},
    {"upArrow", "Up Arrow"},
};

// Presets that are accepted but share the generic display name.
constexpr std::string_view kGenericPresets[] = {
    "accentBorderCallout1",
    "accentBorderCallout2",
    "accentBorderCallout3",
    "accentCallout1",
    "accentCallout2",
    "accentCallout3",
    "actionButtonBackPrevious",
    "actionButtonBeginning",
    "actionButtonBlank",
    "actionButtonDocument",
    "actionButtonEnd",
    "actionButtonForwardNext",
    "actionButtonHelp",
    "actionButtonHome",
    "actionButtonInformation",
    "actionButtonMovie",
    "actionButtonReturn",
    "actionButtonSound",
    "bentArrow",
    "bentUpArrow",
    "bevel",
    "borderCallout1",
    "borderCallout3",
    "bracePair",
    "bracketPair",
    "callout1",
    "callout2",
    "callout3",
    "chartPlus",
    "chartStar",
    "chartX",
    "chord",
    "circularArrow",
    "cloudCallout",
    "corner",
    "cornerTabs",
    "curvedDownArrow",
    "curvedLeftArrow",
    "curvedRightArrow",
    "curvedUpArrow",
    "decagon",
    "diagStripe",
    "dodecagon",
    "doubleWave",
    "downArrowCallout",
    "ellipseRibbon",
    "ellipseRibbon2",
    "flowChartAlternateProcess",
    "flowChartCollate",
    "flowChartConnector",
    "flowChartDelay",
    "flowChartDisplay",
    "flowChartExtract",
    "flowChartInternalStorage",
    "flowChartMagneticDisk",
    "flowChartMagneticDrum",
    "flowChartMagneticTape",
    "flowChartManualInput",
    "flowChartManualOperation",
    "flowChartMerge",
    "flowChartMultidocument",
    "flowChartOffpageConnector",
    "flowChartOnlineStorage",
    "flowChartOr",
    "flowChartPredefinedProcess",
    "flowChartPreparation",
    "flowChartPunchedCard",
    "flowChartPunchedTape",
    "flowChartSort",
    "flowChartSummingJunction",
    "flowChartTerminator",
    "foldedCorner",
    "frame",
    "funnel",
    "gear6",
    "gear9",
    "halfFrame",
    "heptagon",
    "horizontalScroll",
    "irregularSeal1",
    "irregularSeal2",
    "leftArrowCallout",
    "leftBrace",
    "leftBracket",
    "leftCircularArrow",
    "leftRightArrow",
    "leftRightArrowCallout",
    "leftRightCircularArrow",
    "leftRightUpArrow",
    "leftUpArrow",
    "lightningBolt",
    "lineInv",
    "mathDivide",
    "mathEqual",
    "mathMinus",
    "mathMultiply",
    "mathNotEqual",
    "mathPlus",
    "moon",
    "nonIsoscelesTrapezoid",
    "notchedRightArrow",
    "pentagon",
    "pie",
    "pieWedge",
    "plaqueTabs",
    "quadArrow",
    "quadArrowCallout",
    "ribbon",
    "ribbon2",
    "rightArrowCallout",
    "rightBrace",
    "rightBracket",
    "round1Rect",
    "round2DiagRect",
    "round2SameRect",
    "snip1Rect",
    "snip2DiagRect",
    "snip2SameRect",
    "snipRoundRect",
    "squareTabs",
    "star10",
    "star12",
    "star16",
    "star24",
    "star32",
    "star4",
    "star6",
    "star7",
    "star8",
    "stripedRightArrow",
    "sun",
    "swooshArrow",
    "teardrop",
    "upArrowCallout",
    "upDownArrow",
    "upDownArrowCallout",
    "uturnArrow",
    "verticalScroll",
    "wave",
    "wedgeEllipseCallout",
    "wedgeRectCallout",
    "wedgeRoundRectCallout",
};

// Returned for every preset found only in the generic table, e.g. "star6" or "wave".
constexpr std::string_view kGenericDisplayName = "Auto Shape";

// Adding or removing a table entry without changing these counts stops the build, so any change to
// either table has to be deliberate.
static_assert(std::size(kNamedPresets) == 35 && std::size(kGenericPresets) == 142);
// Byte-wise order puts every uppercase letter before lowercase ones and compares character by
// character, so "rect" < "rightArrow" < "roundRect" < "rtTriangle"; a misplaced entry fails here
// rather than silently missing at run time.
static_assert(std::ranges::is_sorted(kNamedPresets, {}, &NamedPreset::preset));
static_assert(std::ranges::is_sorted(kGenericPresets));

std::optional<std::string_view> lookup(std::string_view preset) {
    // lower_bound gives the first entry not less than `preset`; only an exact equal match counts,
    // so "Rect" or "rectangle" land next to "rect" without matching.
    const auto named = std::ranges::lower_bound(kNamedPresets, preset, {}, &NamedPreset::preset);
    if (named != std::end(kNamedPresets) && named->preset == preset) return named->display_name;
    // Named presets are checked first; a preset appearing in both tables would therefore get its
    // own name.
    if (std::ranges::binary_search(kGenericPresets, preset)) return kGenericDisplayName;
    return std::nullopt;
}

}  // namespace

// Copies the table's view into an owned string; unknown text, including case variants such as
// "Ellipse", becomes the invalid-input error.
Result<std::string> auto_shape_display_name(std::string_view preset) {
    if (const auto name = lookup(preset)) return std::string(*name);
    return invalid_input(fmt::format("unsupported auto shape preset geometry: {}", preset));
}

}  // namespace varnex
