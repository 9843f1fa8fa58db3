/*
 * Checks auto_shape_display_name, which maps a preset geometry name to a display name or refuses
 * it. The first test pins the named results and the generic Auto Shape fallback for other accepted
 * presets. The second pins the InvalidInput error, whose message ends with the preset text, for
 * lines, connectors and near-miss text.
 */
#include <gtest/gtest.h>

#include "inspect/auto_shape_names.hpp"

namespace varnex {
namespace {

TEST(AutoShapeDisplayName, NamesAcceptedPresets) {
    const std::pair<const char*, const char*> cases[] = {
        {"rect", "Rectangle"},
        {"ellipse", "Oval"},
        {"homePlate", "Pentagon"},
        {"pentagon", "Auto Shape"},
        {"borderCallout2", "Line Callout 2"},
        {"borderCallout1", "Auto Shape"},
        {"plus", "Cross"},
        {"flowChartInputOutput", "Flowchart Data"},
        {"flowChartOfflineStorage", "Flowchart Offline Storage"},
        {"lineInv", "Auto Shape"},
        {"accentBorderCallout1", "Auto Shape"},  // first generic preset in byte order
        {"wedgeRoundRectCallout", "Auto Shape"},
        {"arc", "Arc"},                          // first named preset in byte order
        {"upArrow", "Up Arrow"},                 // last named preset in byte order
    };
    for (const auto& [preset, name] : cases) {
        const auto result = auto_shape_display_name(preset);
        ASSERT_TRUE(result) << preset;
        EXPECT_EQ(*result, name) << preset;
    }
}

TEST(AutoShapeDisplayName, RefusesLinesConnectorsAndUnknownText) {
    // Matching is exact and case-sensitive, so Rect, RECT, rectangle and the space-padded forms
    // fail just like unknown text, and the empty string is refused too.
    const char* cases[] = {"line", "straightConnector1", "bentConnector2", "bentConnector3", "bentConnector4",
                           "bentConnector5", "curvedConnector2", "curvedConnector3", "curvedConnector4",
                           "curvedConnector5", "", "Rect", "RECT", "rectangle", " rect", "rect ", "zzz"};
    for (const char* preset : cases) {
        const auto result = auto_shape_display_name(preset);
        ASSERT_FALSE(result) << preset;
        EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
        EXPECT_EQ(result.error().message, std::string("unsupported auto shape preset geometry: ") + preset);
    }
}

}  // namespace
}  // namespace varnex
