/*
 * Exercises SharedStringTable by parsing a shared strings part, handing out item indexes for cell
 * text, counting references, and rewriting the part. The rewrite keeps the existing bytes and
 * appends new items at the end. Truncated or mismatched XML must come back as an error rather than
 * a table.
 */
#include <gtest/gtest.h>

#include "workbook/shared_strings.hpp"

namespace varnex {
namespace {

TEST(SharedStrings, IndexesCountEveryItemAndReuseOnlyPlainOnes) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<sst count=\"9\"><si><t>dup</t></si><si/><si><t>dup</t></si>"
        "<si><t>x</t><rPh sb=\"0\" eb=\"1\"><t>y</t></rPh></si><si><t>A&#66;&lt;</t></si><si><t><![CDATA[cd]]></t></si></sst>";
    // Items are matched after decoding, so A&#66;&lt; is found as AB< and the CDATA item as cd.
    auto table = SharedStringTable::parse(xml, {"dup", "x", "AB<", "cd", ""});
    ASSERT_TRUE(table);
    // All six si elements count, including the empty one and the duplicate, so appended items
    // start at index 6.
    EXPECT_EQ(table->item_count(), 6u);
    EXPECT_EQ(table->index_for("dup"), 0u);  // the first of equal items
    EXPECT_EQ(table->index_for("AB<"), 4u);
    EXPECT_EQ(table->index_for("cd"), 5u);
    // Looking up items that already exist appends nothing, so the table does not yet report a
    // change.
    EXPECT_FALSE(table->changed());
    EXPECT_EQ(table->index_for("x"), 6u);  // an item with phonetic runs is not plain
    EXPECT_EQ(table->index_for(""), 7u);   // nor is an empty one: it has no text element
    EXPECT_EQ(table->index_for("x"), 6u);
    // The declared count of 9 minus these two releases gives the 7 expected below; the lookups
    // above do not move it.
    table->release_reference();
    table->release_reference();
    // count moves by references only; uniqueCount is absent and stays so.
    EXPECT_EQ(*table->rewrite(xml),
              "<?xml version=\"1.0\"?>\n<sst count=\"7\"><si><t>dup</t></si><si/><si><t>dup</t></si>"
              "<si><t>x</t><rPh sb=\"0\" eb=\"1\"><t>y</t></rPh></si><si><t>A&#66;&lt;</t></si><si><t><![CDATA[cd]]></t></si>"
              "<si><t>x</t></si><si><t></t></si></sst>");
}

TEST(SharedStrings, CountsStayWithinRangeAndEmptyRootsOpen) {
    auto table = SharedStringTable::parse("<sst count=\"1\" uniqueCount=\"junk\"/>", {});
    ASSERT_TRUE(table);
    // Three releases against a count of 1 stop at 0 instead of going negative.
    for (int i = 0; i < 3; ++i) table->release_reference();
    table->index_for("n");
    // The junk uniqueCount becomes the item total of 1, and the self-closing root is opened to
    // hold the new item.
    EXPECT_EQ(*table->rewrite("<sst count=\"1\" uniqueCount=\"junk\"/>"),
              "<sst count=\"0\" uniqueCount=\"1\"><si><t>n</t></si></sst>");
    auto odd = SharedStringTable::parse("<sst count=\"x\"></sst>", {});
    odd->index_for("n");
    odd->add_reference();
    // A count that cannot be read is left as written even after add_reference, while the new item
    // is still appended.
    EXPECT_EQ(*odd->rewrite("<sst count=\"x\"></sst>"), "<sst count=\"x\"><si><t>n</t></si></sst>");
}

TEST(SharedStrings, MalformedPartsFail) {
    EXPECT_EQ(SharedStringTable::parse("", {}).error().display(),
              "xml text decode error: shared strings part has no root element");
    EXPECT_EQ(SharedStringTable::parse("<sst><si><t>a</t>", {}).error().display(),
              "xml text decode error: unexpected end of XML while reading shared strings");
    // A mismatched close tag fails with ErrorKind::Xml rather than with the end-of-input message
    // above.
    EXPECT_EQ(SharedStringTable::parse("<sst><si><t>a</si>", {}).error().kind, ErrorKind::Xml);
}

}  // namespace
}  // namespace varnex
