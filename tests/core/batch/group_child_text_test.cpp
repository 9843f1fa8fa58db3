/*
 * Tests the group-child text editors. Each one picks the nth top-level group of a slide, takes the
 * child at a given position inside it, and replaces that child's whole text, one paragraph's text
 * or one run's text. Every case runs one editor on the same fixed slide. It compares the whole
 * rewritten XML with an expected slide, made by swapping one substring of the original, and checks
 * the returned count. An address that lands on a picture, a nested group, a shape without a text
 * body, or nothing at all leaves the slide unchanged with count zero and no error. The second test
 * covers the two failures: text that XML cannot hold, and a malformed slide.
 */
#include "batch/group_child_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;
using testing::slide;
using testing::sp;

// Builds a text-bearing shape from an empty spPr, a bodyPr and the given paragraphs, then hands it
// to sp.
std::string body(std::string_view paragraphs) {
    return sp("<p:spPr/><p:txBody><a:bodyPr/>" + std::string(paragraphs) + "</p:txBody>");
}
// The children follow the empty nvGrpSpPr and grpSpPr directly, so child position 0 is the first
// element passed in.
std::string group(std::string_view children) {
    return "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + std::string(children) + "</p:grpSp>";
}

// A top-level shape, then group 0: a picture, a shape of two paragraphs, a nested group, a
// shape inside mc:AlternateContent (not listed), a shape without a text body; then group 1.
const std::string kTwoParagraphs = body("<a:p><a:r><a:t>one</a:t></a:r></a:p><a:p><a:r><a:t>two</a:t></a:r>"
                                        "<a:r><a:rPr b='1'/><a:t>2</a:t></a:r></a:p>");
// A group inside group 0: it is child 2 there, but it is not counted as a top-level group, so
// group index 1 still means the last group on the slide.
const std::string kNested = group(body("<a:p><a:r><a:t>deep</a:t></a:r></a:p>"));
// The shape inside mc:Choice is skipped when children are listed, so the shape after this block
// becomes child 3.
const std::string kHidden = "<mc:AlternateContent><mc:Choice>" + body("<a:p><a:r><a:t>hid</a:t></a:r></a:p>") +
                            "</mc:Choice></mc:AlternateContent>";
// A shape with properties but no txBody, so no text edit can apply to it.
const std::string kNoBody = sp("<p:spPr/>");
// The top-level shape comes before both groups and belongs to neither, so group indices start at
// the first p:grpSp.
const std::string kSlide =
    slide(body("<a:p><a:r><a:t>top</a:t></a:r></a:p>") +
          group("<p:pic><p:nvPicPr/><p:spPr/></p:pic>" + kTwoParagraphs + kNested + kHidden + kNoBody) +
          group(body("<a:p><a:r><a:t>g1</a:t></a:r></a:p>")));

// The two checks fail the test if `from` is missing or occurs more than once, so each expected
// slide differs from kSlide in exactly the one spot meant.
std::string replaced(std::string_view from, std::string_view to) {
    std::string xml = kSlide;
    const auto at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(xml.find(from, at + 1), std::string::npos) << from;
    return xml.replace(at, from.size(), to);
}

TEST(GroupChildText, EditsTheListedChildWhenItIsATextShape) {
    struct Case {
        std::string_view name;
        std::function<Result<SlideRewrite>(std::string_view)> edit;
        std::string expected;
        std::uint64_t count;
    };
    // In "paragraph 1" the first run takes the new text, and the later bold run keeps its rPr but
    // its text is emptied. In "run 1 of paragraph 0" that paragraph has only run 0, so nothing
    // changes and the count is 0.
    const Case cases[] = {
        {"text of child 1", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 0, 1, "a\nb"); },
         replaced(kTwoParagraphs, body("<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:r><a:t>b</a:t></a:r></a:p>")), 2},
        {"paragraph 1", [](auto xml) { return set_group_shape_child_paragraph_text_in_slide(xml, 0, 1, 1, "P"); },
         replaced("<a:t>two</a:t></a:r><a:r><a:rPr b='1'/><a:t>2</a:t>", "<a:t>P</a:t></a:r><a:r><a:rPr b='1'/><a:t></a:t>"), 2},
        {"run 1 of paragraph 1", [](auto xml) { return set_group_shape_child_run_text_in_slide(xml, 0, 1, 1, 1, "R"); },
         replaced("<a:rPr b='1'/><a:t>2</a:t>", "<a:rPr b='1'/><a:t>R</a:t>"), 1},
        {"run 1 of paragraph 0", [](auto xml) { return set_group_shape_child_run_text_in_slide(xml, 0, 1, 0, 1, "R"); },
         kSlide, 0},
        // mc:AlternateContent is not listed: child 3 is the shape without a body, which gets none
        {"text of child 3", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 0, 3, "x"); }, kSlide, 0},
        {"group 1 is the second group", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 1, 0, "G"); },
         replaced("<a:t>g1</a:t>", "<a:t>G</a:t>"), 1},
        {"a picture", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 0, 0, "x"); }, kSlide, 0},
        {"a nested group", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 0, 2, "x"); }, kSlide, 0},
        {"a nested group's paragraph",
         [](auto xml) { return set_group_shape_child_paragraph_text_in_slide(xml, 0, 2, 0, "x"); }, kSlide, 0},
        {"child past the end", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 0, 4, "x"); }, kSlide, 0},
        {"group past the end", [](auto xml) { return set_group_shape_child_text_in_slide(xml, 2, 0, "x"); }, kSlide, 0},
    };
    // ASSERT stops at the first failing case, because a failed result has no xml or count to
    // compare.
    for (const Case& c : cases) {
        const auto result = c.edit(kSlide);
        ASSERT_TRUE(result) << c.name << ": " << result.error().display();
        EXPECT_EQ(result->xml, c.expected) << c.name;
        EXPECT_EQ(result->count, c.count) << c.name;
    }
}

// U+0001 is refused as invalid input before any rewrite. The appended stray end tag makes the
// slide malformed, which is reported with the Xml error kind.
TEST(GroupChildText, FailuresOfTheSlideAndTheText) {
    expect_error(set_group_shape_child_text_in_slide(kSlide, 0, 1, "\x01"), ErrorKind::InvalidInput,
                 "text contains U+0001, which XML cannot hold");
    expect_error(set_group_shape_child_text_in_slide(kSlide + "</p:x>", 0, 1, "x"), ErrorKind::Xml);
}

}  // namespace
}  // namespace varnex
