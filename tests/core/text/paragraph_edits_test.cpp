/*
 * Tests four text edits on one shape of a slide: appending paragraphs, appending a run, inserting
 * a line break, and replacing a run's text, plus the errors they share. expect_cases places each
 * fragment between a picture and a second shape, runs the edit, and compares the whole slide and
 * the reported count. An address that matches nothing returns success with the XML unchanged and a
 * count of 0, not an error. Text escaping, splitting at line feeds and U+000B, and where new
 * elements go are all checked against exact strings.
 */
#include "text/paragraph_edits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;
using testing::slide;
using testing::sp;

// The slide around `shape` after the edit, the shape given before and after; a leading
// picture and a second shape show that only the addressed shape changes.
struct Case {
    std::string_view before, after;
    std::uint64_t count;
};

// ASSERT_TRUE returns from this helper, so the first failing edit skips the remaining cases. Shape
// index 0 still means the fragment, because the picture in front of it is not counted.
void expect_cases(const std::function<Result<SlideRewrite>(std::string_view)>& edit, std::initializer_list<Case> cases) {
    const std::string picture = "<p:pic><p:nvPicPr/></p:pic>";
    const std::string other = sp("<p:txBody><a:bodyPr/><a:p/></p:txBody>");
    for (const Case& c : cases) {
        const auto result = edit(slide(picture + std::string(c.before) + other));
        ASSERT_TRUE(result) << c.before << ": " << result.error().display();
        EXPECT_EQ(result->xml, slide(picture + std::string(c.after) + other)) << c.before;
        EXPECT_EQ(result->count, c.count) << c.before;
    }
}

// The text goes in unescaped, so expected strings spell out entities themselves, as in
// r("C&amp;").
std::string r(std::string_view text, std::string_view properties = "") {
    return "<a:r>" + std::string(properties) + "<a:t>" + std::string(text) + "</a:t></a:r>";
}

// "B\nC&\vD" becomes two paragraphs: "\n" starts a new one, "\v" becomes a:br inside one, and & is
// written as &amp;. The new paragraphs go just before the closing txBody, after any whitespace
// already there. A self-closing body gains a:bodyPr and a:lstStyle.
TEST(AppendParagraphText, AddsParagraphsAfterTheLastOneOrAFirstBody) {
    const std::string kept = "<a:p><a:pPr algn='ctr'/>" + r("A") + "<a:endParaRPr lang='en'/></a:p>";
    const std::string added = "<a:p>" + r("B") + "</a:p><a:p>" + r("C&amp;") + "<a:br/>" + r("D") + "</a:p>";
    const std::string new_body = "<p:txBody><a:bodyPr/><a:lstStyle/>" + added + "</p:txBody>";
    expect_cases([](std::string_view xml) { return append_shape_paragraph_text_in_slide(xml, 0, "B\nC&\vD"); },
                 {
                     {sp("<p:txBody><a:bodyPr/>" + kept + "\n</p:txBody>"),
                      sp("<p:txBody><a:bodyPr/>" + kept + "\n" + added + "</p:txBody>"), 1},
                     {sp("<p:txBody><a:bodyPr/></p:txBody>"), sp("<p:txBody><a:bodyPr/>" + added + "</p:txBody>"), 1},
                     {sp("<p:txBody/>"), sp(new_body), 1},
                     // no body: one where the schema puts it, before the shape's own extension list
                     {sp("<p:spPr><a:extLst/></p:spPr>"), sp("<p:spPr><a:extLst/></p:spPr>" + new_body), 1},
                     {sp("<p:spPr/><p:style/><p:extLst><p:ext uri='u'/></p:extLst>"),
                      sp("<p:spPr/><p:style/>" + new_body + "<p:extLst><p:ext uri='u'/></p:extLst>"), 1},
                 });
    // The index counts `sp` start tags only; one past them changes nothing.
    const std::string xml = slide("<p:sp/>" + sp("<p:spPr/>"));
    // The self-closing p:sp is not counted, so index 1 lies past the one shape that is; the
    // earlier no-body case shows that shape would otherwise gain a body.
    const auto untouched = append_shape_paragraph_text_in_slide(xml, 1, "x");
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->xml, xml);
    EXPECT_EQ(untouched->count, 0u);
}

// Paragraph index 1 is the second a:p. The run goes after the last run, break or field and before
// a:endParaRPr, and a self-closing paragraph is opened for it. A missing paragraph or body gives a
// count of 0.
TEST(AppendTextRun, AddsARunAfterTheLastRunBeforeTheEndProperties) {
    const auto body = [](std::string_view paragraphs) {
        return sp("<p:txBody><a:bodyPr/>" + std::string(paragraphs) + "</p:txBody>");
    };
    const std::string field = "<a:fld id='f' type='slidenum'><a:t>1</a:t></a:fld>";
    expect_cases([](std::string_view xml) { return append_shape_text_run_in_slide(xml, 0, 1, "x&y"); },
                 {
                     {body("<a:p/><a:p><a:pPr algn='r'/>" + r("A") + "<a:endParaRPr sz='900'/></a:p>"),
                      body("<a:p/><a:p><a:pPr algn='r'/>" + r("A") + r("x&amp;y") + "<a:endParaRPr sz='900'/></a:p>"), 1},
                     {body("<a:p/><a:p/>"), body("<a:p/><a:p>" + r("x&amp;y") + "</a:p>"), 1},
                     {body("<a:p/><a:p>" + r("A") + "<a:br/>" + field + "</a:p>"),
                      body("<a:p/><a:p>" + r("A") + "<a:br/>" + field + r("x&amp;y") + "</a:p>"), 1},
                     {body("<a:p/>"), body("<a:p/>"), 0},
                     {sp("<p:spPr/>"), sp("<p:spPr/>"), 0},
                 });
    // A line feed cannot end a paragraph inside a run: it breaks the line, as U+000B does.
    expect_cases([](std::string_view xml) { return append_shape_text_run_in_slide(xml, 0, 0, "a\nb\v"); },
                 {{body("<a:p/>"), body("<a:p>" + r("a") + "<a:br/>" + r("b") + "<a:br/></a:p>"), 1}});
}

// Slot k is the place just before run k, and slot 2 on two runs is the end. The break copies a:rPr
// from the run before the slot, or from the run after it at slot 0. A run without properties
// leaves a bare a:br.
TEST(InsertParagraphLineBreak, GoesBeforeTheRunAtTheSlotWithItsNeighboursProperties) {
    const std::string first = r("A", "<a:rPr sz='1800'/>");
    const std::string second = r("B", "<a:rPr b='1'><a:latin typeface='X'/></a:rPr>");
    const auto paragraph = [](std::string_view content) {
        return sp("<p:txBody><a:bodyPr/><a:p/><a:p><a:pPr/>" + std::string(content) + "<a:endParaRPr/></a:p></p:txBody>");
    };
    const std::string before = paragraph(first + second);
    const auto at = [&](std::uint64_t slot) {
        return [slot](std::string_view xml) { return insert_shape_paragraph_line_break_in_slide(xml, 0, 1, slot); };
    };
    // No run before the first slot: the run after lends its properties.
    expect_cases(at(0), {{before, paragraph("<a:br><a:rPr sz='1800'/></a:br>" + first + second), 1}});
    expect_cases(at(1), {{before, paragraph(first + "<a:br><a:rPr sz='1800'/></a:br>" + second), 1},
                         {paragraph(r("A")), paragraph(r("A") + "<a:br/>"), 1}});  // a run without properties
    expect_cases(at(2), {{before, paragraph(first + second + "<a:br><a:rPr b='1'><a:latin typeface='X'/></a:rPr></a:br>"), 1}});
    // Slot 3 is past the end of a two-run paragraph, so nothing changes and the count is 0.
    expect_cases(at(3), {{before, before, 0}});
    // An empty paragraph takes a plain break, a self-closing one opened for it.
    const auto first_paragraph = [](std::string_view xml) { return insert_shape_paragraph_line_break_in_slide(xml, 0, 0, 0); };
    expect_cases(first_paragraph, {{sp("<p:txBody><a:bodyPr/><a:p/></p:txBody>"),
                                    sp("<p:txBody><a:bodyPr/><a:p><a:br/></a:p></p:txBody>"), 1}});
    // Runs count as the summaries count them, nested ones included; the break stays a child of
    // the paragraph, before the element that holds the run.
    const std::string alternate = "<mc:AlternateContent><mc:Choice>" + r("m") + "</mc:Choice></mc:AlternateContent>";
    // The run inside mc:Choice is run 1. Slot 1 puts the break before the whole AlternateContent,
    // and slot 2 puts it after, at the end.
    expect_cases(at(1), {{paragraph(r("A") + alternate), paragraph(r("A") + "<a:br/>" + alternate), 1}});
    expect_cases(at(2), {{paragraph(r("A") + alternate), paragraph(r("A") + alternate + "<a:br/>"), 1}});
}

// The run index is counted within paragraph 1 only, so A and B in the first paragraph are skipped.
// The run's own a:rPr stays, and a self-closing a:r is opened up with an a:t and no properties.
TEST(SetParagraphRunText, CountsRunsInsideTheParagraph) {
    const auto body = [](std::string_view paragraphs) {
        return sp("<p:txBody><a:bodyPr/>" + std::string(paragraphs) + "</p:txBody>");
    };
    const std::string first = "<a:p>" + r("A") + r("B") + "</a:p>";
    const auto run = [](std::uint64_t index) {
        return [index](std::string_view xml) { return set_shape_paragraph_run_text_in_slide(xml, 0, 1, index, "new"); };
    };
    expect_cases(run(1), {{body(first + "<a:p>" + r("C", "<a:rPr b='1'/>") + r("D", "<a:rPr i='1'/>") + "</a:p>"),
                           body(first + "<a:p>" + r("C", "<a:rPr b='1'/>") + r("new", "<a:rPr i='1'/>") + "</a:p>"), 1},
                          {body(first + "<a:p>" + r("C") + "<a:r/></a:p>"),
                           body(first + "<a:p>" + r("C") + r("new") + "</a:p>"), 1},
                          {body(first + "<a:p>" + r("C") + "</a:p>"), body(first + "<a:p>" + r("C") + "</a:p>"), 0},
                          {body(first), body(first), 0}});
}

// Text holding U+0007 is refused as InvalidInput. Input that ends inside the body is a text-decode
// error. A stray closing tag is an Xml error, and its message is not checked.
TEST(ParagraphEdits, RefuseWhatXmlCannotHoldAndASlideEndingInsideTheTarget) {
    const std::string xml = slide(sp("<p:txBody><a:bodyPr/><a:p/></p:txBody>"));
    const std::function<Result<SlideRewrite>(std::string_view, std::string_view)> edits[] = {
        [](std::string_view slide_xml, std::string_view text) { return append_shape_paragraph_text_in_slide(slide_xml, 0, text); },
        [](std::string_view slide_xml, std::string_view text) { return append_shape_text_run_in_slide(slide_xml, 0, 0, text); },
    };
    for (const auto& edit : edits) {
        expect_error(edit(xml, "bell \x07"), ErrorKind::InvalidInput, "text contains U+0007, which XML cannot hold");
        expect_error(edit("<p:sp><p:txBody><a:p>", "x"), ErrorKind::XmlTextDecode,
                     "unexpected end of XML while rewriting text body");
        expect_error(edit(xml + "</p:bad>", "x"), ErrorKind::Xml);
    }
    // The line break edit reports the same truncation error even though its input has no txBody.
    expect_error(insert_shape_paragraph_line_break_in_slide("<p:sp><a:p><a:r>", 0, 0, 0), ErrorKind::XmlTextDecode,
                 "unexpected end of XML while rewriting text body");
}

}  // namespace
}  // namespace varnex
