/*
 * Tests for the slide text rewrites: search-and-replace over text nodes, and replacing the text of
 * a whole shape, one paragraph, one run or a table cell. Each call returns a Result holding the
 * rewritten XML and a count, and expect_rewrite checks both, printing the error when the call
 * failed. Inputs and expected outputs are built with the same fixture helpers (slide, sp, table,
 * cell), so only the rewritten part can differ. The cases cover index counting in document order,
 * escaping, references, line breaks, empty paragraphs and cells, and malformed or truncated input.
 */
#include "text/text_rewrite.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fragments.hpp"
#include "text/table_rewrite.hpp"

namespace varnex {
namespace {

using testing::cell;
using testing::expect_error;
using testing::slide;
using testing::sp;
using testing::table;

// Checks a rewrite's XML and count together, and prints the error's display text when the call
// failed. ASSERT_TRUE returns only from this helper, so one failed case does not stop the caller's
// loop over later cases. The context string names the case in every message.
void expect_rewrite(const Result<SlideRewrite>& result, std::string_view xml, std::uint64_t count,
                    std::string_view context = {}) {
    ASSERT_TRUE(result) << context << ": " << result.error().display();
    EXPECT_EQ(result->xml, xml) << context;
    EXPECT_EQ(result->count, count) << context;
}

// A match is found only inside a single text node, and matches do not overlap. "Hel" and "lo" in
// two runs never match "Hello". "aaa" searched for "aa" gives one replacement, "Xa", with count 1.
// The count is the number of replacements, so "ABBA" searched for "B" reports 2. An empty search
// changes nothing and reports 0, while an empty replacement deletes each match.
TEST(ReplaceTextNodes, MatchesWithinOneTextNodeLeftToRight) {
    struct Case {
        std::string_view xml, search, replacement, expected;
        std::uint64_t count;
    };
    const Case cases[] = {
        {"<a:r><a:t>Hel</a:t></a:r><a:r><a:t>lo</a:t></a:r>", "Hello", "X",
         "<a:r><a:t>Hel</a:t></a:r><a:r><a:t>lo</a:t></a:r>", 0},
        {"<a:t>aaa</a:t>", "aa", "X", "<a:t>Xa</a:t>", 1},
        {"<a:t>ABBA</a:t>", "B", "b", "<a:t>AbbA</a:t>", 2},
        // references are separate events: a phrase around one is not found, a piece is
        {"<a:t>Tom &amp; Jerry</a:t>", "Jerry", "Spike", "<a:t>Tom &amp; Spike</a:t>", 1},
        {"<a:t>Tom &amp; Jerry</a:t>", "Tom & Jerry", "X", "<a:t>Tom &amp; Jerry</a:t>", 0},
        // a node that receives a replacement is escaped whole; others keep their bytes
        {"<a:t>x>\"y</a:t><a:t>>\"x</a:t>", "y", "<&'", "<a:t>x&gt;&quot;&lt;&amp;&apos;</a:t><a:t>>\"x</a:t>", 1},
        // only text inside t elements
        {"<p:cNvPr name=\"x\"/><a:p>x<a:t>x</a:t>x<!--x--><![CDATA[x]]></a:p>", "x", "Y",
         "<p:cNvPr name=\"x\"/><a:p>x<a:t>Y</a:t>x<!--x--><![CDATA[x]]></a:p>", 1},
        {"<a:t>x</a:t>", "", "Y", "<a:t>x</a:t>", 0},
        {"<a:t>x</a:t>", "x", "", "<a:t></a:t>", 1},
    };
    // Both the input and the expected XML are wrapped by slide, so the comparison also shows that
    // the surrounding slide markup passes through unchanged. The raw case XML labels any failure.
    for (const auto& c : cases)
        expect_rewrite(replace_text_nodes(slide(c.xml), c.search, c.replacement), slide(c.expected), c.count, c.xml);
}

// Structural faults, a mismatched end tag or an unknown entity reference, report ErrorKind::Xml.
// Bytes in text that are not valid UTF-8 report ErrorKind::XmlTextDecode, so a caller can tell the
// two apart.
TEST(ReplaceTextNodes, MalformedXmlAndUndecodableTextFail) {
    expect_error(replace_text_nodes("<a:t>x</a:r>", "x", "y"), ErrorKind::Xml);
    expect_error(replace_text_nodes("<a:t>x &bogus</a:t>", "x", "y"), ErrorKind::Xml);
    expect_error(replace_text_nodes("<a:t>x\xFF</a:t>", "x", "y"), ErrorKind::XmlTextDecode);
}

// Shape indexes count only p:sp elements that are not self-closing, in document order. The picture
// is skipped, and the sp nested in the group is index 1. The sp without a text body is index 2,
// and the self-closing p:sp is passed over, so the empty body is index 3 and index 4 does not
// exist. The count is the number of old paragraphs replaced: 3 for the first shape, 1 for the
// group's single paragraph.
TEST(SetShapeText, ReplacesEveryParagraphOfTheChosenShape) {
    const std::string pic = "<p:pic><p:nvPicPr/></p:pic>";
    const std::string three = sp("<p:txBody><a:bodyPr/>\n<a:lstStyle/><a:p><a:r><a:t>1</a:t></a:r></a:p>"
                                 "<a:p/><a:p><a:pPr algn='r'/></a:p>\n</p:txBody>");
    const std::string group = "<p:grpSp><p:grpSpPr/>" + sp("<p:txBody><a:bodyPr/><a:p/></p:txBody>") + "</p:grpSp>";
    const std::string no_body = "<p:sp><p:spPr/></p:sp>";
    const std::string empty_body = sp("<p:txBody><a:bodyPr/></p:txBody>");
    const std::string xml = slide(pic + three + group + no_body + "<p:sp/>" + empty_body);
    // Each line of the new text becomes its own paragraph with one run, so "One\nTwo" yields these
    // two paragraphs. The old paragraphs are dropped, and the newline that followed them ends up
    // just before the new ones, which are written at the end of the body.
    const std::string two = "<a:p><a:r><a:t>One</a:t></a:r></a:p><a:p><a:r><a:t>Two</a:t></a:r></a:p>";

    // shape 0 is the first sp, after the picture; body parts and white space stay
    expect_rewrite(set_shape_text_at_index_in_slide(xml, 0, "One\nTwo"),
                   slide(pic + sp("<p:txBody><a:bodyPr/>\n<a:lstStyle/>\n" + two + "</p:txBody>") + group + no_body +
                         "<p:sp/>" + empty_body),
                   3);
    // a shape inside a group counts in document order
    expect_rewrite(set_shape_text_at_index_in_slide(xml, 1, "One\nTwo"),
                   slide(pic + three + "<p:grpSp><p:grpSpPr/>" + sp("<p:txBody><a:bodyPr/>" + two + "</p:txBody>") +
                         "</p:grpSp>" + no_body + "<p:sp/>" + empty_body),
                   1);
    // no text body: unchanged; the self-closing sp is not counted; a body without paragraphs reports 1
    expect_rewrite(set_shape_text_at_index_in_slide(xml, 2, "x"), xml, 0);
    // The body that has only bodyPr receives one new paragraph, written after bodyPr and just
    // before the body's end tag.
    expect_rewrite(set_shape_text_at_index_in_slide(xml, 3, "x"),
                   slide(pic + three + group + no_body + "<p:sp/>" +
                         sp("<p:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody>")),
                   1);
    // Only four shapes are counted, so index 4 matches nothing and the slide comes back byte for
    // byte with count 0.
    expect_rewrite(set_shape_text_at_index_in_slide(xml, 4, "x"), xml, 0);
}

// Running out of input inside the target's text body is a text decode error with this fixed
// message. This holds whether the reader stopped after bodyPr or inside an open run.
TEST(SetShapeText, EndOfInputInsideTheBodyFails) {
    const std::string_view message = "unexpected end of XML while rewriting text body";
    expect_error(set_shape_text_at_index_in_slide("<p:sp><p:txBody><a:bodyPr/>", 0, "x"), ErrorKind::XmlTextDecode,
                 message);
    expect_error(set_shape_text_at_index_in_slide("<p:sp><p:txBody><a:p><a:r>", 0, "x"), ErrorKind::XmlTextDecode,
                 message);
    // outside the target body the end of input is not an error
    expect_rewrite(set_shape_text_at_index_in_slide("<p:sp><p:txBody><a:p>", 1, "x"), "<p:sp><p:txBody><a:p>", 0);
    // A mismatched end tag inside the body comes from the reader as a parse error, so it reports
    // ErrorKind::Xml rather than the end-of-input message.
    expect_error(set_shape_text_at_index_in_slide("<p:sp><p:txBody></p:sp>", 0, "x"), ErrorKind::Xml);
}

// The first text element of the target paragraph receives the new text, escaped. Every later text
// element is emptied but keeps its attributes. pPr, rPr, endParaRPr and the white space between
// runs all stay. Paragraph indexes count within the chosen shape, so the runs paragraph is index 1
// in shape 0 and index 0 in shape 1, and only the chosen shape changes.
TEST(SetParagraphText, FirstTextNodeReceivesTheTextLaterOnesAreEmptied) {
    const std::string runs = "<a:p><a:pPr lvl=\"1\"/><a:r><a:rPr b='1'/><a:t>Hel</a:t></a:r> <a:r><a:rPr i='1'/>"
                             "<a:t xml:space=\"preserve\">lo</a:t></a:r><a:endParaRPr/></a:p>";
    // The extra paragraph before the runs in the first shape makes the target's index differ
    // between the two shapes.
    const std::string other = "<a:p><a:r><a:t>keep</a:t></a:r></a:p>";
    const std::string xml = slide(sp("<p:txBody>" + other + runs + "</p:txBody>") +
                                  sp("<p:txBody>" + runs + "</p:txBody>"));
    const std::string set = "<a:p><a:pPr lvl=\"1\"/><a:r><a:rPr b='1'/><a:t>N&lt;w</a:t></a:r> <a:r><a:rPr i='1'/>"
                            "<a:t xml:space=\"preserve\"></a:t></a:r><a:endParaRPr/></a:p>";
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 0, 1, "N<w"),
                   slide(sp("<p:txBody>" + other + set + "</p:txBody>") + sp("<p:txBody>" + runs + "</p:txBody>")), 2);
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 1, 0, "N<w"),
                   slide(sp("<p:txBody>" + other + runs + "</p:txBody>") + sp("<p:txBody>" + set + "</p:txBody>")), 2);
    // paragraphs or shapes that do not exist
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 1, 1, "x"), xml, 0);
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 2, 0, "x"), xml, 0);
}

// Empty paragraphs take their text: the first text element when there is one, else a new run
// after the paragraph properties and before the end-of-paragraph properties, whose attributes
// it carries. Self-closing paragraphs count as paragraphs (summaries list them) and are expanded.
TEST(SetParagraphText, EmptyParagraphsTakeTheirText) {
    // Each pair gives the target paragraph and what it becomes after receiving "x". A self-closing
    // text element after a filled one stays self-closing. A run's rPr is kept when its text
    // element is expanded. pPr with no endParaRPr gives a new run without rPr.
    const std::pair<std::string, std::string> cases[] = {
        {"<a:p><a:r><a:t></a:t></a:r><a:r><a:t/></a:r><a:br/></a:p>",
         "<a:p><a:r><a:t>x</a:t></a:r><a:r><a:t/></a:r><a:br/></a:p>"},
        {"<a:p><a:r><a:rPr lang=\"de-DE\"/><a:t/></a:r></a:p>", "<a:p><a:r><a:rPr lang=\"de-DE\"/><a:t>x</a:t></a:r></a:p>"},
        {"<a:p/>", "<a:p><a:r><a:t>x</a:t></a:r></a:p>"},
        {"<a:p><a:pPr algn=\"ctr\"/><a:endParaRPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/></a:p>",
         "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/><a:t>x</a:t></a:r>"
         "<a:endParaRPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/></a:p>"},
        {"<a:p><a:pPr/></a:p>", "<a:p><a:pPr/><a:r><a:t>x</a:t></a:r></a:p>"},
    };
    // A kept paragraph before each case makes the target index 1, so every case also checks index
    // counting and that the neighbour is left untouched.
    const std::string before = "<a:p><a:r><a:t>keep</a:t></a:r></a:p>";
    for (const auto& [paragraph, expected] : cases) {
        const std::string xml = slide(sp("<p:txBody><a:bodyPr/>" + before + paragraph + "</p:txBody>"));
        expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 0, 1, "x"),
                       slide(sp("<p:txBody><a:bodyPr/>" + before + expected + "</p:txBody>")), 1);
    }
    // A self-closing paragraph before the target counts, as in summaries.
    const std::string xml = slide(sp("<p:txBody><a:p/>" + before + "</p:txBody>"));
    // The self-closing paragraph is index 0, so index 1 is the kept paragraph, and its "keep"
    // becomes "y".
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 0, 1, "y"),
                   slide(sp("<p:txBody><a:p/><a:p><a:r><a:t>y</a:t></a:r></a:p></p:txBody>")), 1);
}

// A line break (U+000B) in text written into an existing run splits the run: the break carries
// the run's properties and the new run repeats them. Where no run can be split (a field's
// text), it is refused like every character XML cannot hold.
TEST(LineBreaks, SplitTheReceivingRunOrAreRefused) {
    // The same run and the same expected split are reached through paragraph text, run replacement
    // and search-and-replace, so all three entry points must produce it.
    const std::string run = "<a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>old</a:t></a:r>";
    const std::string split = "<a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>A</a:t></a:r>"
                              "<a:br><a:rPr lang=\"en-US\" b=\"1\"/></a:br>"
                              "<a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>B</a:t></a:r>";
    const std::string xml = slide(sp("<p:txBody><a:p>" + run + "</a:p></p:txBody>"));
    const std::string expected = slide(sp("<p:txBody><a:p>" + split + "</a:p></p:txBody>"));
    expect_rewrite(set_shape_paragraph_text_at_index_in_slide(xml, 0, 0, "A\vB"), expected, 1);
    expect_rewrite(replace_text_run_at_index_in_slide(xml, 0, "A\vB"), expected, 1);
    expect_rewrite(replace_text_nodes(xml, "old", "A\vB"), expected, 1);
    // A run with no body has no properties to repeat: the break is self-closing, and both runs
    // carry only their text.
    expect_rewrite(replace_text_run_at_index_in_slide(slide(sp("<p:txBody><a:p><a:r/></a:p></p:txBody>")), 0, "A\vB"),
                   slide(sp("<p:txBody><a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:t>B</a:t></a:r></a:p></p:txBody>")), 1);

    // A field's text has no run that can be split, so the break character is refused with an
    // invalid input error that names it.
    const std::string field = slide(sp("<p:txBody><a:p><a:fld id=\"{1}\" type=\"slidenum\"><a:t>old</a:t></a:fld></a:p></p:txBody>"));
    const auto refused = replace_text_nodes(field, "old", "A\vB");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "invalid input: text contains U+000B, which XML cannot hold");
    // text nested in another element inside the run's text cannot be split without breaking it
    const std::string nested = slide(sp("<p:txBody><a:p><a:r><a:t>x<b>old</b></a:t></a:r></a:p></p:txBody>"));
    EXPECT_FALSE(replace_text_nodes(nested, "old", "A\vB"));
    // These control characters and the last byte sequence are refused by all four entry points,
    // not only where a line break cannot be placed.
    for (const char* bad : {"\x01", "a\x1F", "\xEF\xBF\xBE"}) {
        EXPECT_FALSE(set_shape_paragraph_text_at_index_in_slide(xml, 0, 0, bad)) << bad;
        EXPECT_FALSE(replace_text_nodes(xml, "old", bad)) << bad;
        EXPECT_FALSE(replace_text_run_at_index_in_slide(xml, 0, bad)) << bad;
        EXPECT_FALSE(set_shape_text_at_index_in_slide(xml, 0, bad)) << bad;
    }
}

// The old text of the target includes its references: they go with it, wherever they stand,
// while references outside the target keep their bytes.
TEST(SetParagraphText, ReferencesInTheTargetGoWithTheOldText) {
    // Each case gives the target paragraph's runs and what they become. In these cases the new
    // text lands in the first text element that holds plain text. When every element holds only
    // references, it lands in the first one. The "&amp;" then "Jerry" case shows New going to the
    // second element.
    struct Case {
        std::string_view runs, expected;
        std::uint64_t count;
    };
    const Case cases[] = {
        {"<a:r><a:t>Tom &amp; Jerry</a:t></a:r>", "<a:r><a:t>New</a:t></a:r>", 2},
        {"<a:r><a:t>&lt;Tom</a:t></a:r>", "<a:r><a:t>New</a:t></a:r>", 1},
        {"<a:r><a:t>Tom&#38;</a:t></a:r><a:r><a:t>&#x26;Jerry&amp;</a:t></a:r>",
         "<a:r><a:t>New</a:t></a:r><a:r><a:t></a:t></a:r>", 2},
        {"<a:r><a:t>&amp;</a:t></a:r><a:r><a:t>Jerry</a:t></a:r>", "<a:r><a:t></a:t></a:r><a:r><a:t>New</a:t></a:r>",
         1},
        {"<a:r><a:t><![CDATA[Tom]]>&amp;Jerry</a:t></a:r>", "<a:r><a:t>New</a:t></a:r>", 1},
        // text made only of references still receives the new text, where the first one was
        {"<a:r><a:t>&lt;&#62;</a:t></a:r><a:r><a:t>&amp;</a:t></a:r>", "<a:r><a:t>New</a:t></a:r><a:r><a:t></a:t></a:r>",
         1},
    };
    // The neighbours on both sides use named and numeric references, so the test shows that
    // references outside the target keep their exact bytes.
    const std::string neighbour = "<a:p><a:r><a:t>A &amp; B&#x2014;&#169;</a:t></a:r></a:p>";
    for (const auto& c : cases) {
        // Builds the same three-paragraph body around each target, so the target is always
        // paragraph 1 of shape 0.
        const auto shape = [&](std::string_view runs) {
            return sp("<p:txBody>" + neighbour + "<a:p>" + std::string(runs) + "</a:p>" + neighbour + "</p:txBody>");
        };
        expect_rewrite(set_shape_paragraph_text_at_index_in_slide(slide(shape(c.runs)), 0, 1, "New"),
                       slide(shape(c.expected)), c.count, c.runs);
    }
}

// Run indexes run across the whole slide, not per shape. Run 0 is in the first shape, run 1 is
// "c", run 2 is the self-closing run, and index 3 does not exist.
TEST(ReplaceTextRun, CountsRunsOverTheSlideAndKeepsRunProperties) {
    const std::string first = sp("<p:txBody><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>a &amp; b</a:t></a:r></a:p></p:txBody>");
    const std::string second = sp("<p:txBody><a:p><a:r><a:rPr sz='1200'/><a:t>c</a:t></a:r><a:r k=\"v\"/></a:p></p:txBody>");
    const std::string xml = slide(first + second);
    // The new text is escaped and the run's rPr is kept. The self-closing run after it is not
    // touched.
    expect_rewrite(replace_text_run_at_index_in_slide(xml, 1, "N&w"),
                   slide(first + sp("<p:txBody><a:p><a:r><a:rPr sz='1200'/><a:t>N&amp;w</a:t></a:r><a:r k=\"v\"/>"
                                    "</a:p></p:txBody>")),
                   1);
    // A self-closing run is expanded, keeping its attributes, and a text element holding the new
    // text is added.
    expect_rewrite(replace_text_run_at_index_in_slide(xml, 2, "x"),
                   slide(first + sp("<p:txBody><a:p><a:r><a:rPr sz='1200'/><a:t>c</a:t></a:r><a:r k=\"v\"><a:t>x</a:t>"
                                    "</a:r></a:p></p:txBody>")),
                   1);
    expect_rewrite(replace_text_run_at_index_in_slide(xml, 3, "x"), xml, 0);
    // A mismatched end tag is a parse error, reported as ErrorKind::Xml.
    expect_error(replace_text_run_at_index_in_slide("<a:r><a:t>x</a:r>", 0, "y"), ErrorKind::Xml);
}


// Cells are addressed by table, row and column over the slide's tables in order. The cell's first
// text element gets the text and later ones are emptied, as the two-paragraph cell shows. A
// newline stays as literal text in a cell, unlike shape text, where it starts a new paragraph.
TEST(ReplaceTableCellText, FirstTextNodeOfTheCellReceivesTheText) {
    const std::string old_run = cell("<a:p><a:r><a:rPr b=\"1\"/><a:t>old</a:t></a:r></a:p>");
    const std::string two = cell("<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:r><a:t>b</a:t></a:r></a:p>");
    const std::string fresh = cell("<a:p><a:r><a:t></a:t></a:r></a:p>");
    const std::string no_text = cell("<a:p><a:endParaRPr/></a:p>");
    const std::string self_closing = cell("<a:p><a:r><a:t/></a:r></a:p>");
    const std::string merged = cell("<a:p><a:r><a:t>m</a:t></a:r></a:p>", " hMerge=\"1\"");
    const std::string ref = cell("<a:p><a:r><a:t>R&amp;D</a:t></a:r><a:r><a:t>&#x26;</a:t></a:r></a:p>");
    const std::string only_ref = cell("<a:p><a:r><a:t>&lt;&#38;</a:t></a:r></a:p>");
    // The two tables differ in shape: the second has three cells in its first row and two in its
    // second.
    const std::string first = table({{old_run, two}, {fresh, no_text}});
    const std::string second = table({{self_closing, merged, ref}, {only_ref, old_run}});
    const std::string xml = slide(first + second);

    struct Case {
        std::uint64_t table, row, col;
        std::string_view text;
        std::string expected;
        std::uint64_t count;
    };
    // (0,0,2) asks for a column that the first row lacks, and (2,0,0) asks for a third table. A
    // merged cell (1,0,1) is still addressed by its own column, and its hMerge attribute is kept.
    const Case cases[] = {
        {0, 0, 0, "N\n<", table({{cell("<a:p><a:r><a:rPr b=\"1\"/><a:t>N\n&lt;</a:t></a:r></a:p>"), two},
                                  {fresh, no_text}}) + second, 1},
        {0, 0, 1, "x", table({{old_run, cell("<a:p><a:r><a:t>x</a:t></a:r></a:p><a:p><a:r><a:t></a:t></a:r></a:p>")},
                              {fresh, no_text}}) + second, 1},
        {0, 1, 0, "x", table({{old_run, two}, {cell("<a:p><a:r><a:t>x</a:t></a:r></a:p>"), no_text}}) + second, 1},
        // empty cells take their text: a new run carrying the end-of-paragraph properties, or
        // the self-closing text element expanded
        {0, 1, 1, "x", table({{old_run, two},
                              {fresh, cell("<a:p><a:r><a:rPr/><a:t>x</a:t></a:r><a:endParaRPr/></a:p>")}}) + second, 1},
        {1, 0, 0, "x", first + table({{cell("<a:p><a:r><a:t>x</a:t></a:r></a:p>"), merged, ref},
                                      {only_ref, old_run}}), 1},
        {0, 0, 2, "x", {}, 0},
        {2, 0, 0, "x", {}, 0},
        {1, 0, 1, "x", first + table({{self_closing, cell("<a:p><a:r><a:t>x</a:t></a:r></a:p>", " hMerge=\"1\""), ref},
                                      {only_ref, old_run}}), 1},
        // the cell's references go with its old text; those of other cells stay
        {1, 0, 2, "Lab", first + table({{self_closing, merged,
                                         cell("<a:p><a:r><a:t>Lab</a:t></a:r><a:r><a:t></a:t></a:r></a:p>")},
                                        {only_ref, old_run}}), 1},
        {1, 1, 0, "Lab", first + table({{self_closing, merged, ref},
                                        {cell("<a:p><a:r><a:t>Lab</a:t></a:r></a:p>"), old_run}}), 1},
    };
    for (const auto& c : cases) {
        // A count of 0 means the address matched nothing, so the expected XML is the input itself.
        // Other cases give the tables' markup, which is wrapped by slide here.
        const std::string expected = c.count == 0 ? xml : slide(c.expected);
        expect_rewrite(replace_table_cell_text_in_slide(xml, c.table, c.row, c.col, c.text), expected, c.count,
                       std::to_string(c.table) + "," + std::to_string(c.row) + "," + std::to_string(c.col));
    }
}

// Several (table, row, column) addresses are written in one pass. The address past the rows, {1,
// 5, 0}, is ignored, and the count, 2, covers only the cells written.
TEST(ReplaceTableCellText, SeveralCellsInOnePass) {
    const std::string a = cell("<a:p><a:r><a:t>a</a:t></a:r></a:p>");
    const std::string xml = slide(table({{a, a}}) + table({{a}}));
    const std::string x = cell("<a:p><a:r><a:t>x</a:t></a:r></a:p>");
    const std::string y = cell("<a:p><a:r><a:t>y</a:t></a:r></a:p>");
    const TableCellTexts texts = {{{0, 0, 1}, "x"}, {{1, 0, 0}, "y"}, {{1, 5, 0}, "z"}};
    expect_rewrite(replace_table_cell_texts_in_slide(xml, texts), slide(table({{a, x}}) + table({{y}})), 2);
    // A mismatched end tag inside a table is a parse error, reported as ErrorKind::Xml.
    expect_error(replace_table_cell_text_in_slide("<a:tbl><a:tr></a:tbl>", 0, 0, 0, "x"), ErrorKind::Xml);
}

}  // namespace
}  // namespace varnex
