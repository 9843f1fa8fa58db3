// The shapes that show stored media, their timing node, and the empty rows and cells that the
// table structure edits share with new tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shapes/media_shapes.hpp"
#include "shapes/tables.hpp"

namespace varnex {
namespace {

// Runs the build on a fresh writer and returns the finished markup, or "error: " plus the error
// text, so both outcomes compare as strings.
template <class Build>
std::string fragment(Build&& build) {
    xml::Writer writer;
    build(writer);
    auto out = writer.finish();
    return out ? *out : "error: " + out.error().display();
}

// Places the given markup after cSld, where p:timing belongs.
std::string slide(std::string_view after_tree) {
    return "<p:sld xmlns:p=\"p\"><p:cSld><p:spTree/></p:cSld>" + std::string(after_tree) + "</p:sld>";
}

TEST(MediaShapes, OleObjectIconIsAnUnnamedPictureInTheFramesPlace) {
    // rId1 becomes the oleObj's r:id and rId2 the icon's blip, 5 and 6 become imgW and imgH, and
    // the quotes in the progId must be escaped.
    const OleObjectSpec spec{"rId1", "rId2", "Excel.\"Sheet\"", ShapeFrame{1, 2, 3, 4}, 5, 6};
    // The frame is named "Object 7" (id minus one). The icon picture has id 0, an empty name, and
    // repeats the frame's offset and extent.
    EXPECT_EQ(fragment([&](xml::Writer& w) { write_ole_object(w, 8, spec); }),
              "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"8\" name=\"Object 7\"/><p:cNvGraphicFramePr>"
              "<a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr><p:xfrm>"
              "<a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></p:xfrm><a:graphic><a:graphicData "
              "uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\"><p:oleObj showAsIcon=\"1\" "
              "r:id=\"rId1\" imgW=\"5\" imgH=\"6\" progId=\"Excel.&quot;Sheet&quot;\"><p:embed/><p:pic><p:nvPicPr>"
              "<p:cNvPr id=\"0\" name=\"\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/>"
              "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext "
              "cx=\"3\" cy=\"4\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>"
              "</p:oleObj></a:graphicData></a:graphic></p:graphicFrame>");
}

TEST(MediaShapes, TimingWithoutARootChildListStaysAsItIs) {
    // None of these has a p:childTnLst directly under a cTn with nodeType tmRoot. There is no node
    // list, a root without nodeType, or the list sitting inside stCondLst. The XML must come back
    // unchanged.
    for (const std::string_view timing : {
             "<p:timing/>",
             "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst/></p:cTn></p:par></p:tnLst></p:timing>",
             "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\"><p:stCondLst><p:childTnLst/>"
             "</p:stCondLst></p:cTn></p:par></p:tnLst></p:timing>",
         }) {
        const std::string xml = slide(timing);
        EXPECT_EQ(add_media_timing(xml, 4).value(), xml) << timing;
    }
}

TEST(MediaShapes, TimingNodeIdsAreChecked) {
    // The root id is the largest 64-bit unsigned value, so no next node id exists.
    const std::string xml = slide(
        "<p:timing><p:tnLst><p:par><p:cTn id=\"18446744073709551615\" nodeType=\"tmRoot\"><p:childTnLst>"
        "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>");
    const auto result = add_media_timing(xml, 4);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "invalid input: timing node id 18446744073709551615 has no successor");
    // Without </p:sld> there is no place for the timing, so the call fails.
    const auto unclosed = add_media_timing("<p:sld><p:cSld/>", 4);
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().display(), "invalid input: slide XML is missing </p:sld>");
}

TEST(Tables, EmptyRowsAndCellsForStructureEdits) {
    // One grid column of width 12, then a row of height 34 with two empty cells. Each cell has a
    // text body with one empty run and an empty tcPr.
    EXPECT_EQ(fragment([](xml::Writer& w) {
                  write_grid_column(w, 12);
                  write_empty_table_row(w, 34, 2);
              }),
              "<a:gridCol w=\"12\"/><a:tr h=\"34\">"
              "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t></a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>"
              "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t></a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>"
              "</a:tr>");
}

}  // namespace
}  // namespace varnex
