/*
 * Tests write_edited_property_element, which rewrites one property element such as `a:rPr` or
 * `a:bodyPr` from its existing XML text, or from nothing, under a PropertyEdit. The edit names
 * attributes to set or remove and child ranks to replace, remove or edit through a nested edit,
 * and the element's `order` decides where a new child goes. Every case goes through `edited`,
 * which writes with the prefix "a:" into a fresh xml::Writer and returns the finished text. The
 * tests pin down that unnamed bytes survive untouched, that elements are expanded or created only
 * when they gain something, and that bad values and cut-off input are refused.
 */
#include "text/property_elements.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;

// Builds a ChildWriter that writes one empty element named by the caller's prefix plus
// `local_name`; a `val` attribute is written only for a non-empty value, so element("solidFill")
// under "a:" gives `<a:solidFill/>`.
ChildWriter element(std::string local_name, std::string value = "") {
    return [local_name, value](xml::Writer& writer, std::string_view prefix) {
        auto builder = writer.element(std::string(prefix) + local_name);
        if (!value.empty()) builder.attr("val", value);
        builder.empty();
    };
}

// An edit of `a:rPr`: `b` set to 1, `i` removed, the fill replaced by a:solidFill, `a:latin`
// removed.
PropertyEdit run_edit() {
    // A std::nullopt attribute value means removal, and a child entry with a rank but no `write`
    // removes whatever child holds that rank; CharacterChildren::order ranks the children so a new
    // one can be placed.
    return PropertyEdit{.local_name = "rPr",
                        .order = &CharacterChildren::order,
                        .attributes = {{"b", "1"}, {"i", std::nullopt}},
                        .children = {{.rank = CharacterChildren::fill, .write = element("solidFill")},
                                     {.rank = CharacterChildren::latin}}};
}

// A missing `existing` stands for an element that is not there yet; VARNEX_TRY returns the
// writer's error at once, so `finish` is reached only after a successful write.
Result<std::string> edited(std::optional<std::string_view> existing, const PropertyEdit& edit) {
    xml::Writer writer;
    VARNEX_TRY(write_edited_property_element(writer, existing, "a:", edit));
    return writer.finish();
}

// In the first case `b` is appended after the kept attributes, `i` disappears, the gradient fill
// is swapped for solidFill at its own position, and `a:latin` is dropped while `a:ea` and the
// hyperlink after it stay.
TEST(PropertyElements, OnlyTheNamedAttributesAndChildrenChange) {
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        // Everything unnamed keeps its bytes, single quotes and spacing inside children included.
        {"<a:rPr lang='en-US' i=\"1\" dirty=\"0\"><a:ln w='1'/><a:gradFill><a:gsLst/></a:gradFill>"
         "<a:latin typeface='X' panose='1'/><a:ea typeface=\"Y\"/><a:hlinkClick r:id=\"rId2\"/></a:rPr>",
         "<a:rPr lang=\"en-US\" dirty=\"0\" b=\"1\"><a:ln w='1'/><a:solidFill/><a:ea typeface=\"Y\"/>"
         "<a:hlinkClick r:id=\"rId2\"/></a:rPr>"},
        // A new child goes before the first one ranked after it.
        {"<a:rPr><a:ln/><a:latin typeface=\"X\"/><a:extLst/></a:rPr>",
         "<a:rPr b=\"1\"><a:ln/><a:solidFill/><a:extLst/></a:rPr>"},
        {"<a:rPr b=\"1\"><a:extLst><a:ext uri=\"u\"/></a:extLst></a:rPr>",
         "<a:rPr b=\"1\"><a:solidFill/><a:extLst><a:ext uri=\"u\"/></a:extLst></a:rPr>"},
        // White space and comments between children stay; an unknown child does not place.
        {"<a:rPr b=\"1\">\n  <x:mine/>\n  <!-- c -->\n  <a:latin typeface=\"X\"/>\n</a:rPr>",
         "<a:rPr b=\"1\">\n  <x:mine/>\n  <!-- c -->\n  <a:solidFill/>\n</a:rPr>"},
        // Self-closing: expanded for the new child; missing: created with what the edit sets.
        {"<a:rPr lang=\"de-DE\"/>", "<a:rPr lang=\"de-DE\" b=\"1\"><a:solidFill/></a:rPr>"},
        {"<a:rPr/>", "<a:rPr b=\"1\"><a:solidFill/></a:rPr>"},
        {std::nullopt, "<a:rPr b=\"1\"><a:solidFill/></a:rPr>"},
    };
    // Each case gets a fresh edit from run_edit, so no case can see state left by another.
    for (const auto& [existing, expected] : cases) EXPECT_EQ(edited(existing, run_edit()).value(), expected);
}

// Cases where the edit only removes things, or only touches attributes, show that removal alone
// never creates an element or adds children, while any change rewrites the start tag, dropping the
// space before `/>`.
TEST(PropertyElements, AnElementIsExpandedOrCreatedOnlyForWhatItGains) {
    const PropertyEdit attributes_only{.local_name = "rPr", .order = &CharacterChildren::order,
                                       .attributes = {{"sz", "1800"}, {"b", std::nullopt}}};
    const PropertyEdit removals{.local_name = "rPr", .order = &CharacterChildren::order,
                                .attributes = {{"b", std::nullopt}},
                                .children = {{.rank = CharacterChildren::latin}}};
    // The `edit` member is a reference; it stays valid because the two PropertyEdits it names are
    // locals that outlive the array.
    const struct {
        std::optional<std::string_view> existing;
        const PropertyEdit& edit;
        std::string_view expected;
    } cases[] = {
        {"<a:rPr b=\"1\" />", attributes_only, "<a:rPr sz=\"1800\"/>"},
        {std::nullopt, attributes_only, "<a:rPr sz=\"1800\"/>"},
        {"<a:rPr lang='x'/>", removals, "<a:rPr lang='x'/>"},  // nothing to change: the bytes stay
        {"<a:rPr><a:latin typeface=\"X\"/></a:rPr>", removals, "<a:rPr></a:rPr>"},
        {std::nullopt, removals, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(edited(c.existing, c.edit).value(), c.expected) << c.expected;
}

// `keep_if_present` names a child that is left exactly as it is if it already holds the autofit
// rank; otherwise whatever child holds that rank is replaced. Asking for spAutoFit over an
// existing normAutofit therefore swaps it, while asking for normAutofit keeps fontScale="92500".
// With no autofit child at all, the new one goes before `a:scene3d`, so scene3d ranks after
// autofit.
TEST(PropertyElements, AChoiceReplacesAnotherAndKeepsItsOwnKind) {
    const auto autofit = [](std::string kind) {
        return PropertyEdit{.local_name = "bodyPr", .order = &BodyChildren::order,
                            .children = {{.rank = BodyChildren::autofit, .write = element(kind),
                                          .keep_if_present = kind == "normAutofit" ? "normAutofit" : "spAutoFit"}}};
    };
    const std::string body = "<a:bodyPr wrap=\"none\"><a:prstTxWarp prst=\"textNoShape\"/>"
                             "<a:normAutofit fontScale=\"92500\"/><a:scene3d/></a:bodyPr>";
    EXPECT_EQ(edited(body, autofit("spAutoFit")).value(),
              "<a:bodyPr wrap=\"none\"><a:prstTxWarp prst=\"textNoShape\"/><a:spAutoFit/><a:scene3d/></a:bodyPr>");
    EXPECT_EQ(edited(body, autofit("normAutofit")).value(), body);  // the font scale stays
    EXPECT_EQ(edited("<a:bodyPr><a:scene3d/><a:flatTx/></a:bodyPr>", autofit("spAutoFit")).value(),
              "<a:bodyPr><a:spAutoFit/><a:scene3d/><a:flatTx/></a:bodyPr>");
}

// A child with a `nested` edit is edited recursively. An existing `a:defRPr` keeps its attributes
// and children and gains `b`. A missing one is created in rank order, here before `a:extLst`, and
// a self-closing or missing `a:pPr` is expanded or created around it.
TEST(PropertyElements, ANestedElementIsEditedInPlaceOrCreatedInItsPlace) {
    const PropertyEdit defaults{.local_name = "defRPr", .order = &CharacterChildren::order,
                                .attributes = {{"b", "1"}}};
    const PropertyEdit paragraph{.local_name = "pPr", .order = &ParagraphChildren::order,
                                 .children = {{.rank = ParagraphChildren::default_run_properties,
                                               .nested = std::make_shared<const PropertyEdit>(defaults)}}};
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {"<a:pPr marL=\"1\"><a:buChar char=\"-\"/><a:tabLst/><a:extLst/></a:pPr>",
         "<a:pPr marL=\"1\"><a:buChar char=\"-\"/><a:tabLst/><a:defRPr b=\"1\"/><a:extLst/></a:pPr>"},
        {"<a:pPr><a:defRPr sz=\"900\"><a:latin typeface=\"X\"/></a:defRPr></a:pPr>",
         "<a:pPr><a:defRPr sz=\"900\" b=\"1\"><a:latin typeface=\"X\"/></a:defRPr></a:pPr>"},
        {"<a:pPr algn=\"r\"/>", "<a:pPr algn=\"r\"><a:defRPr b=\"1\"/></a:pPr>"},
        {std::nullopt, "<a:pPr><a:defRPr b=\"1\"/></a:pPr>"},
    };
    for (const auto& [existing, expected] : cases) EXPECT_EQ(edited(existing, paragraph).value(), expected);
}

// Values are escaped on the way out: the quote, `<` and `&` become entities, while an apostrophe
// inside a double-quoted attribute stays literal. The same result comes whether the element
// existed or was created.
TEST(PropertyElements, NewValuesAreEscapedAndCheckedByTheWriter) {
    const PropertyEdit edit{.local_name = "rPr", .order = &CharacterChildren::order,
                            .attributes = {{"lang", "a\"<&"}},
                            .children = {{.rank = CharacterChildren::latin, .write = element("latin", "T&'")}}};
    EXPECT_EQ(edited("<a:rPr/>", edit).value(), "<a:rPr lang=\"a&quot;&lt;&amp;\"><a:latin val=\"T&amp;'\"/></a:rPr>");
    EXPECT_EQ(edited(std::nullopt, edit).value(), "<a:rPr lang=\"a&quot;&lt;&amp;\"><a:latin val=\"T&amp;'\"/></a:rPr>");
    // U+0001 is refused with InvalidInput whether or not the element already exists, so the check
    // does not depend on the path that writes the attribute.
    const PropertyEdit control{.local_name = "rPr", .order = &CharacterChildren::order, .attributes = {{"lang", "\x01"}}};
    for (const std::optional<std::string_view> existing : {std::optional<std::string_view>("<a:rPr/>"),
                                                            std::optional<std::string_view>()})
        expect_error(edited(existing, control), ErrorKind::InvalidInput, "text contains U+0001, which XML cannot hold");
    // The input ends inside `a:ln`, so the read runs out before `a:rPr` closes and reports
    // XmlTextDecode rather than InvalidInput.
    expect_error(edited("<a:rPr><a:ln>", run_edit()), ErrorKind::XmlTextDecode,
                 "unexpected end of XML while editing properties");
}

}  // namespace
}  // namespace varnex
