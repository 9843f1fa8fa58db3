/*
 * Tests the streaming XML Reader, the attribute iterator, the escaping functions and the Writer.
 * read_all drains a Reader until Eof or the first error and keeps the reader's final offset and
 * depth, and describe turns each event into a short string so that a whole stream can be compared
 * as one vector. The round-trip and truncation tests check that the raw bytes of the events tile
 * the input exactly. The error tests pin each message, its kind and where the reader stops. The
 * writer tests check that the first value XML cannot hold makes finish fail and stays the reported
 * error.
 */
#include "xml/xml_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sample_slide_xml.hpp"

namespace varnex::xml {
namespace {

// Result of draining one reader: the events read before Eof, the error that stopped reading if
// any, and the reader's offset and depth after the last call.
struct ReadAll {
    std::vector<Event> events;  // Eof excluded
    std::optional<VarnexError> error;
    std::size_t offset = 0;
    std::size_t depth = 0;
};

// Calls next until it fails or yields Eof. The offset and depth are read after the loop, so on an
// error they show where the reader stopped, which the error tests expect to be the start of the
// faulty markup.
ReadAll read_all(std::string_view input, ReaderOptions options = {}) {
    ReadAll out;
    Reader reader(input, options);
    while (true) {
        auto event = reader.next();
        if (!event) {
            out.error = event.error();
            break;
        }
        // Eof ends the loop without being stored, so empty input gives an empty events vector and
        // no error.
        if (event->kind == EventKind::Eof) break;
        out.events.push_back(*event);
    }
    out.offset = reader.offset();
    out.depth = reader.depth();
    return out;
}

// Element-like events and PIs show name and body, End and Reference show only the name (a
// character reference keeps its '#', as in "#x41"), and the rest show only the body. A start tag's
// body keeps its leading white space, so "<b >" becomes "Start(b| )".
std::string describe(const Event& e) {
    switch (e.kind) {
        case EventKind::Start: return "Start(" + std::string(e.name) + "|" + std::string(e.body) + ")";
        case EventKind::Empty: return "Empty(" + std::string(e.name) + "|" + std::string(e.body) + ")";
        case EventKind::End: return "End(" + std::string(e.name) + ")";
        case EventKind::Text: return "Text(" + std::string(e.body) + ")";
        case EventKind::CData: return "CData(" + std::string(e.body) + ")";
        case EventKind::Comment: return "Comment(" + std::string(e.body) + ")";
        case EventKind::ProcessingInstruction: return "PI(" + std::string(e.name) + "|" + std::string(e.body) + ")";
        case EventKind::Declaration: return "Decl(" + std::string(e.body) + ")";
        case EventKind::DocType: return "DocType(" + std::string(e.body) + ")";
        case EventKind::Reference: return "Ref(" + std::string(e.name) + ")";
        case EventKind::Eof: return "Eof";
    }
    // Reached only for a kind value outside the enumerators.
    return "?";
}

// gtest evaluates the streamed message only when the expectation fails, so the error is
// dereferenced only when one exists.
std::vector<std::string> describe_all(std::string_view input, ReaderOptions options = {}) {
    const ReadAll all = read_all(input, options);
    EXPECT_FALSE(all.error) << all.error->message;
    std::vector<std::string> out;
    for (const auto& e : all.events) out.push_back(describe(e));
    return out;
}

// Text is split around each reference. The declaration body drops "xml" and the space after it. A
// PI body loses its leading white space but keeps the trailing one. A CDATA body ends at the first
// "]]>", so "]]]]>" leaves "]]" in the body. Inside a DOCTYPE, quoted strings, comments and PIs
// that contain "]>" do not end it. A bare "]]>" in text is accepted as text.
TEST(XmlReader, ProducesEventsWithNamesAndBodies) {
    struct Case {
        std::string_view input;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"<a:t>Tom &amp; Jerry</a:t>", {"Start(a:t|)", "Text(Tom )", "Ref(amp)", "Text( Jerry)", "End(a:t)"}},
        {"<r>&#65;&#x41;&lt;</r>", {"Start(r|)", "Ref(#65)", "Ref(#x41)", "Ref(lt)", "End(r)"}},
        {"<a:off x=\"1\" y='2'/><b >x</b >",
         {"Empty(a:off| x=\"1\" y='2')", "Start(b| )", "Text(x)", "End(b)"}},
        {"<?xml version=\"1.0\"?><!--c > -- ok--><?pi  do it ?><x/>",
         {"Decl(version=\"1.0\")", "Comment(c > -- ok)", "PI(pi|do it )", "Empty(x|)"}},
        {"<?xml-stylesheet href=\"s\"?><![CDATA[<a>&amp;]]]]>",
         {"PI(xml-stylesheet|href=\"s\")", "CData(<a>&amp;]])"}},
        {"<!DOCTYPE d [<!ENTITY e \"]>\"><!-- ]> --><?p ]>?>]><d/>",
         {"DocType(d [<!ENTITY e \"]>\"><!-- ]> --><?p ]>?>])", "Empty(d|)"}},
        {"<!DOCTYPE html SYSTEM 'a>b'>", {"DocType(html SYSTEM 'a>b')"}},
        {"<\xC3\xA9l\xC3\xA9ment attr=\"\xE2\x80\x94\">\r\n</\xC3\xA9l\xC3\xA9ment>",
         {"Start(\xC3\xA9l\xC3\xA9ment| attr=\"\xE2\x80\x94\")", "Text(\r\n)", "End(\xC3\xA9l\xC3\xA9ment)"}},
        {"<a>x > y ]]> z</a>", {"Start(a|)", "Text(x > y ]]> z)", "End(a)"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_all(c.input), c.events) << c.input;
}

// Offsets must run on without gaps from zero, every raw slice must be non-empty, and writing the
// events back must give the input byte for byte. This covers lone CR, a DOCTYPE internal subset,
// and text outside any element.
TEST(XmlReader, RawBytesOfEveryEventReproduceTheInput) {
    const std::string_view cases[] = {
        "<a>line one\r\nline two\r</a>\r\n",
        "<p>Tom &amp; Jerry &#x2014; &#8212; &custom;</p>",
        "<x><![CDATA[ <not markup> & ]]><!-- a -- comment --><?target data?></x>",
        "<a:p xmlns:a='urn:a'><a:r><a:t xml:space='preserve'> x </a:t></a:r><plain attr = \"v\" /></a:p>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [\n<!ENTITY x \"y\">\n<!-- ] -->\n]>\n<r>&x;</r>",
        "  leading text before any element <e/> trailing",
        varnex::testing::kSampleSlideXml,
    };
    for (const auto input : cases) {
        const ReadAll all = read_all(input);
        ASSERT_FALSE(all.error) << all.error->message;
        // A fresh writer for each case, so output from one input cannot leak into the next.
        Writer writer;
        std::size_t expected_offset = 0;
        for (const auto& e : all.events) {
            EXPECT_EQ(e.offset, expected_offset);
            EXPECT_FALSE(e.raw.empty());
            expected_offset += e.raw.size();
            writer.write(e);
        }
        // The raw events, written back, must equal the input exactly.
        EXPECT_EQ(writer.unchecked_buffer(), input);
        EXPECT_EQ(all.offset, input.size());
        // Every case has balanced tags, so the depth must be back to zero.
        EXPECT_EQ(all.depth, 0u);
    }
}

TEST(XmlReader, EveryTruncationOfASlideEndsCleanly) {
    // A slide cut anywhere either reads to Eof with elements open or stops with an Xml error,
    // and the events read before stopping are exactly the bytes before the stop.
    const std::string_view slide = varnex::testing::kSampleSlideXml;
    // Cuts run from the empty prefix to one byte short of the whole slide, so the complete slide
    // is never read here.
    for (std::size_t cut = 0; cut < slide.size(); ++cut) {
        const std::string_view prefix = slide.substr(0, cut);
        const ReadAll all = read_all(prefix);
        std::string concatenated;
        for (const auto& e : all.events) concatenated.append(e.raw);
        // ASSERT stops at the first bad cut and reports it, rather than flooding the output with
        // one failure per remaining cut.
        ASSERT_EQ(concatenated, prefix.substr(0, all.offset)) << cut;
        if (all.error) {
            EXPECT_EQ(all.error->kind, ErrorKind::Xml);
        } else {
            // Without an error the reader must have consumed the whole prefix, even when the cut
            // falls inside text or leaves elements open.
            EXPECT_EQ(all.offset, cut);
        }
    }
}

// For attribute errors the message names the byte of the attribute itself, while the reader offset
// stays at the tag's '<'. For example, "<a b=1>" reports byte 5, the unquoted '1', but leaves the
// offset at 0.
TEST(XmlReader, MalformedMarkupIsAnXmlErrorAtItsByte) {
    struct Case {
        std::string_view input;
        std::string_view message;
        std::size_t offset;  // reader offset after the error: the faulty markup's start
    };
    const Case cases[] = {
        {"<a:p><a:r></a:p>", "mismatched end tag: expected </a:r>, found </a:p> at byte 10", 10},
        {"<a/></a>", "unexpected end tag </a> at byte 4", 4},
        {"<a><b", "unclosed tag at byte 3", 3},
        {"<a><b x=\"1\"", "unclosed tag at byte 3", 3},
        {"<a x=\"1\" <b>", "unclosed tag at byte 0", 0},
        {"<a x=\"never closed>", "unclosed tag at byte 0", 0},
        {"<a></a", "unclosed tag at byte 3", 3},
        {"<", "unclosed tag at byte 0", 0},
        {"<a b>", "bad attribute syntax at byte 4 in <a>: expected '=' after attribute name", 0},
        {"<a b=1>", "bad attribute syntax at byte 5 in <a>: attribute value must be quoted", 0},
        {"<a b=\"1\"c=\"2\">", "bad attribute syntax at byte 8 in <a>: expected white space before attribute", 0},
        {"<a \"x\">", "bad attribute syntax at byte 3 in <a>: expected attribute name", 0},
        {"<a b=\"x<y\">", "bad attribute syntax at byte 7 in <a>: '<' in attribute value", 0},
        {"<a/ >", "bad attribute syntax at byte 2 in <a>: expected '>' after '/'", 0},
        {"<a>x & y</a>", "stray '&' at byte 5", 5},
        {"<a>&#x;</a>", "stray '&' at byte 3", 3},
        {"<a>&amp</a>", "stray '&' at byte 3", 3},
        {"<a>&</a>", "stray '&' at byte 3", 3},
        {"a < b", "stray '<' at byte 2", 2},
        {"<a></ a>", "bad end tag at byte 3", 3},
        {"<a></a b>", "bad end tag at byte 3", 3},
        {"<!-- never closed -", "unexpected end of input inside comment at byte 0", 0},
        {"<!-", "unexpected end of input inside comment at byte 0", 0},
        {"<![CDATA[x]]", "unexpected end of input inside CDATA section at byte 0", 0},
        {"<?pi x", "unexpected end of input inside processing instruction at byte 0", 0},
        {"<?", "unexpected end of input inside processing instruction at byte 0", 0},
        {"<? x?>", "bad processing instruction at byte 0", 0},
        {"<!DOCTYPE a [<!ENTITY e \"]>\">", "unexpected end of input inside document type declaration at byte 0", 0},
        {"<!DOC", "unexpected end of input inside document type declaration at byte 0", 0},
        {"<!", "unexpected end of input inside markup declaration at byte 0", 0},
        {"<!ELEMENT a ANY>", "bad markup declaration at byte 0", 0},
    };
    for (const auto& c : cases) {
        Reader reader(c.input);
        Result<Event> event;
        // The empty body is intended: the condition alone advances the reader and stops at the
        // first error or at Eof.
        while ((event = reader.next()) && event->kind != EventKind::Eof) {
        }
        // Every case must end in an error, never in a clean Eof.
        ASSERT_FALSE(event) << c.input;
        EXPECT_EQ(event.error().kind, ErrorKind::Xml);
        EXPECT_EQ(event.error().message, c.message) << c.input;
        EXPECT_EQ(reader.offset(), c.offset) << c.input;
        // The error is sticky: asking again returns the same message and does not resume reading.
        const auto again = reader.next();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, c.message);
    }
}

// The open name's 200 bytes are cut to 64 followed by "...". The mismatched end tag starts at byte
// 202: one byte for '<', then 200 for the name, then one for '>'.
TEST(XmlReader, LongNamesAreCutInMessages) {
    const std::string name(200, 'n');
    const std::string input = "<" + name + "></x>";
    const auto all = read_all(input);
    ASSERT_TRUE(all.error);
    EXPECT_EQ(all.error->message, "mismatched end tag: expected </" + name.substr(0, 64) + "...>, found </x> at byte 202");
}

TEST(XmlReader, TextSplitByManyReferencesIsScannedOnce) {
    std::string text = "<t>";
    for (int i = 0; i < 500000; ++i) text += "&amp;x";
    const auto all = read_all(text);  // no '<' after the start tag: each Text must not rescan to the end
    ASSERT_FALSE(all.error);
    // Each of the 500000 repeats yields one Ref and one Text("x"), and the Start adds one more:
    // 1000001. No End is counted because the input never closes <t>.
    EXPECT_EQ(all.events.size(), 1000001u);
}

// Input that ends with elements still open is not an error. The reader reports Eof and keeps the
// open count as its depth.
TEST(XmlReader, EndOfInputWithOpenElementsIsPlainEof) {
    Reader reader("<a><b>text");
    std::vector<EventKind> kinds;
    while (true) {
        auto e = reader.next();
        ASSERT_TRUE(e);
        kinds.push_back(e->kind);
        if (e->kind == EventKind::Eof) break;
    }
    EXPECT_EQ(kinds, (std::vector{EventKind::Start, EventKind::Start, EventKind::Text, EventKind::Eof}));
    EXPECT_EQ(reader.depth(), 2u);
    // A second next after Eof returns Eof again, not an error.
    ASSERT_TRUE(reader.next());  // Eof again, not an error
}

// The depth is sampled after each event. Start a gives 1, Empty b leaves 1, Start c gives 2, End c
// gives 1 and End a gives 0, so End lowers the depth as soon as it is returned.
TEST(XmlReader, DepthFollowsStartAndEndButNotEmpty) {
    Reader reader("<a><b/><c></c></a>");
    std::vector<std::size_t> depths;
    for (auto e = reader.next(); e && e->kind != EventKind::Eof; e = reader.next()) depths.push_back(reader.depth());
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 1, 2, 1, 0}));
}

// Each text piece is trimmed on its own, including the pieces on either side of a reference, so
// "Tom " and " Jerry \t" become "Tom" and "Jerry". Text that is only white space between tags
// produces no event.
TEST(XmlReader, TrimModeTrimsTextAndDropsBlankText) {
    ReaderOptions trim;
    trim.trim_text = true;
    EXPECT_EQ(describe_all("<a>\n  <b>  Tom &amp; Jerry \t</b>\r\n</a>", trim),
              (std::vector<std::string>{"Start(a|)", "Start(b|)", "Text(Tom)", "Ref(amp)", "Text(Jerry)", "End(b)",
                                        "End(a)"}));
}

// Attributes come back in source order. The quote character is recorded, white space around '=' is
// accepted, and raw_value keeps references undecoded.
TEST(XmlAttributes, IterateInDocumentOrderWithQuotesAndLocalNames) {
    const auto all = read_all("<p:cNvPr id=\"2\" name='Title \"1\"' r:embed = \"rId&amp;3\"/>");
    ASSERT_EQ(all.events.size(), 1u);
    std::vector<std::string> seen;
    for (const auto& a : all.events[0].attributes())
        seen.push_back(std::string(a.name) + "|" + std::string(a.local_name()) + "|" + a.quote + "|" +
                       std::string(a.raw_value));
    EXPECT_EQ(seen, (std::vector<std::string>{"id|id|\"|2", "name|name|'|Title \"1\"", "r:embed|embed|\"|rId&amp;3"}));
}

// Built straight from a tag body. Items without '=', with unquoted values, with no name, or with
// no closing quote are skipped, and iteration carries on after them. Duplicate names are both
// yielded.
TEST(XmlAttributes, IteratorSkipsMalformedAttributes) {
    std::vector<std::string> names;
    for (const auto& a : AttributeRange{" a=\"1\" b c=d =\"x\" \"y\" e='2' dup=\"3\" dup=\"4\" f=\"unterminated"})
        names.push_back(std::string(a.name) + "=" + std::string(a.raw_value));
    EXPECT_EQ(names, (std::vector<std::string>{"a=1", "e=2", "dup=3", "dup=4"}));
}

// The declaration's body looks like an attribute list, but only start and empty tags expose
// attributes.
TEST(XmlAttributes, OnlyStartAndEmptyTagsHaveAttributes) {
    const auto all = read_all("<?xml version=\"1.0\"?><a x=\"1\"></a>");
    ASSERT_EQ(all.events.size(), 3u);
    EXPECT_EQ(all.events[0].attributes().begin(), all.events[0].attributes().end());
    EXPECT_NE(all.events[1].attributes().begin(), all.events[1].attributes().end());
}

// Text escaping covers all five special characters, while attribute escaping leaves the apostrophe
// alone. An existing "&amp;" is escaped again. UTF-8, tab, CR and LF pass through unchanged.
TEST(XmlEscaping, TextEscapesFiveCharactersAttributeValuesFour) {
    EXPECT_EQ(escape_text("a&b<c>d'e\"f").value(), "a&amp;b&lt;c&gt;d&apos;e&quot;f");
    EXPECT_EQ(escape_attribute("a&b<c>d'e\"f\"").value(), "a&amp;b&lt;c&gt;d'e&quot;f&quot;");
    EXPECT_EQ(escape_attribute("&amp;").value(), "&amp;amp;");
    EXPECT_EQ(escape_text("caf\xC3\xA9\t\r\n\xEF\xBF\xBD\xEF\xBB\xBF").value(),
              "caf\xC3\xA9\t\r\n\xEF\xBF\xBD\xEF\xBB\xBF");
}

TEST(XmlEscaping, RefusesWhatXmlCannotHoldNamingIt) {
    // The first view is built with an explicit length so that the embedded NUL is kept; a plain
    // literal would end at it.
    const std::pair<std::string_view, const char*> cases[] = {
        {std::string_view("a\0b", 3), "U+0000"}, {"a\x01", "U+0001"},    {"\x08", "U+0008"},
        {"line\vbreak", "U+000B"},             {"\x0C", "U+000C"},     {"\x1F", "U+001F"},
        {"x\xEF\xBF\xBE", "U+FFFE"},           {"\xEF\xBF\xBFy", "U+FFFF"},
    };
    for (const auto& [text, named] : cases) {
        // Both escape sets refuse the same characters with the same InvalidInput message.
        for (const auto set : {EscapeSet::Text, EscapeSet::Attribute}) {
            std::string out;
            const Status status = append_escaped(out, text, set);
            ASSERT_FALSE(status) << named;
            EXPECT_EQ(status.error().kind, ErrorKind::InvalidInput);
            EXPECT_EQ(status.error().message, fmt::format("text contains {}, which XML cannot hold", named));
        }
    }
}

// Write calls report nothing themselves; the failure appears at finish. Later bad writes do not
// replace the first error, and calling finish twice gives the same error.
TEST(XmlWriter, FailsOnceATextOrValueCannotBeHeldAndKeepsTheFirstError) {
    Writer text_writer;
    text_writer.write_text("fine");
    text_writer.write_text("bad\x01");
    text_writer.write_text("worse\x02");
    ASSERT_FALSE(text_writer.finish());
    EXPECT_EQ(text_writer.finish().error().message, "text contains U+0001, which XML cannot hold");

    Writer attribute_writer;
    attribute_writer.element("a:latin").attr("typeface", "x\x0B").empty();
    EXPECT_FALSE(attribute_writer.finish());

    Writer tag_writer;
    tag_writer.write_tag(OwnedTag{"a:rPr", {{"lang", "\x1F"}}, true});
    EXPECT_FALSE(tag_writer.finish());
}

// Integer attributes are written in decimal, and an empty optional leaves the attribute out. text
// writes the start tag, the escaped text and the end tag; open leaves the element for write_end to
// close. raw_attr writes its value without escaping.
TEST(ElementBuilder, EscapesValuesAndWritesNumbers) {
    Writer writer;
    writer.element("p:cNvPr").attr("id", std::uint64_t{7}).attr("name", "Tom & \"Jerry\" <'x'>").open();
    writer.element("a:off").attr("x", std::int64_t{-5}).attr("y", 0u).empty();
    writer.element("a:t").attr("opt", std::optional<std::string>()).text("1 < 2");
    writer.element("x").raw_attr("kept", "&amp;").empty();
    writer.write_end("p:cNvPr");
    EXPECT_EQ(writer.finish().value(),
              "<p:cNvPr id=\"7\" name=\"Tom &amp; &quot;Jerry&quot; &lt;'x'&gt;\">"
              "<a:off x=\"-5\" y=\"0\"/><a:t>1 &lt; 2</a:t><x kept=\"&amp;\"/></p:cNvPr>");
}

// With its empty flag false, write_tag leaves the element open; with true, it self-closes. Tag
// attribute values are taken as raw: an existing "&amp;" is kept as is, while double quotes become
// &quot; to fit the double-quoted output.
TEST(XmlWriter, WritesTagsEndsAndEscapedText) {
    Writer writer;
    writer.write_tag(OwnedTag{"a:r", {}, false});
    writer.write_tag(OwnedTag{"a:rPr", {{"lang", "en-US"}, {"title", "say \"hi\" &amp; go"}}, true});
    writer.write_text("<Tom & 'Jerry'>");
    writer.write_end("a:r");
    EXPECT_EQ(writer.finish().value(),
              "<a:r><a:rPr lang=\"en-US\" title=\"say &quot;hi&quot; &amp; go\"/>"
              "&lt;Tom &amp; &apos;Jerry&apos;&gt;</a:r>");
}

}  // namespace
}  // namespace varnex::xml
