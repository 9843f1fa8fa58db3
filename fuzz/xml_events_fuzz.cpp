// Reads arbitrary bytes as XML events and checks the reader's promises: the raw bytes of the
// events returned are exactly the input up to where reading stopped, every event advances,
// and rewritten tags read back as one well-formed tag. The text-search helpers run on the
// same bytes to catch crashes and runaway scans.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

using namespace varnex::xml;


namespace {

// An empty part passes whatever its pointer is. Otherwise every byte of it must lie within whole's
// range, which proves the view is a slice of the input rather than a copy.
bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// Rewrites the attributes of a start-like event with an id value holding all five characters XML
// escapes, plus a new prefixed attribute, then writes the tag and reads it back. It must return as
// one start-like event with the same name and as many attributes as the rewritten tag holds.
void check_rewritten_tag(const Event& event) {
    const OwnedTag tag = rewrite_event_attributes(event, {{"id", "a\"&<'>"}, {"x:new", "1"}});
    Writer writer;
    writer.write_tag(tag);
    const auto written = writer.finish();
    if (!written) {
        // Only a value XML cannot hold, kept from the tag, is refused.
        FUZZ_CHECK(first_character_xml_cannot_hold(event.raw).has_value());
        return;
    }
    const std::string& text = *written;
    Reader reader(text);
    const auto again = reader.next();
    FUZZ_CHECK(again && again->is_start_like() && again->name == event.name);
    // The reader must stop exactly at the end of the written text, so the writer produced one tag
    // and nothing after it.
    FUZZ_CHECK(reader.offset() == text.size());
    std::size_t count = 0;
    for (const auto& attribute : again->attributes()) {
        (void)attribute;
        ++count;
    }
    FUZZ_CHECK(count == tag.attributes.size());
}

// Reads every event of input under options and checks each step. Without trim_text, each event
// must start where the previous one ended, and the writer, fed every event, must reproduce the
// input up to where reading stopped. With trimming, bytes may be skipped between events, so only
// forward progress is checked.
void read_all(std::string_view input, ReaderOptions options) {
    Reader reader(input, options);
    Writer writer;
    std::size_t steps = 0;
    while (true) {
        const std::size_t before = reader.offset();
        const auto event = reader.next();
        if (!event) {
            // A failed read must not move backward, and without trimming must not move at all. The
            // following call must fail too, so a failure stays a failure.
            FUZZ_CHECK(options.trim_text ? reader.offset() >= before : reader.offset() == before);
            FUZZ_CHECK(!reader.next());
            break;
        }
        if (event->kind == EventKind::Eof) {
            // Eof carries no bytes and comes only after the reader has consumed the whole input.
            FUZZ_CHECK(event->raw.empty() && reader.offset() == input.size());
            if (!options.trim_text) FUZZ_CHECK(before == input.size());
            break;
        }
        FUZZ_CHECK(!event->raw.empty());
        // The offset after the event is the event's start plus its raw length, so raw covers
        // exactly the bytes consumed.
        FUZZ_CHECK(event->offset >= before && reader.offset() == event->offset + event->raw.size());
        FUZZ_CHECK(inside(event->raw, input) && inside(event->name, input) && inside(event->body, input));
        if (!options.trim_text) FUZZ_CHECK(event->offset == before);
        // Every event consumes at least one byte, so the steps can never outnumber the input
        // bytes; more would mean the reader repeated itself.
        FUZZ_CHECK(++steps <= input.size());
        writer.write(*event);
        for (const auto& attribute : event->attributes()) {
            // Attribute values must be slices of the tag's body; unescaping them only exercises
            // the helper, and its result is ignored.
            FUZZ_CHECK(!attribute.name.empty() && inside(attribute.raw_value, event->body));
            (void)unescape_attribute_value(attribute.raw_value);
        }
        if (event->is_start_like()) check_rewritten_tag(*event);
        if (event->kind == EventKind::Reference) (void)xml_reference_content(*event);
        if (event->kind == EventKind::Text) (void)xml_text_content(*event);
    }
    // With trimming, skipped bytes belong to no event, so the written events are compared with the
    // input only without it.
    if (!options.trim_text) FUZZ_CHECK(writer.unchecked_buffer() == input.substr(0, reader.offset()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    read_all(input, {});
    ReaderOptions trim;
    trim.trim_text = true;
    read_all(input, trim);

    std::size_t previous_end = 0;
    // Shape blocks must be slices of the input starting with "<p:", in order and not overlapping:
    // each starts at or after the previous block's end.
    for (const auto block : extract_shape_blocks(input)) {
        FUZZ_CHECK(inside(block, input) && block.starts_with("<p:"));
        const auto start = static_cast<std::size_t>(block.data() - input.data());
        FUZZ_CHECK(start >= previous_end);
        previous_end = start + block.size();
    }
    for (const std::string_view name : {"p:sp", "p:grpSp", "a"}) {
        if (const auto start = find_tag_start(input, 0, name)) {
            const auto end = find_element_end(input, *start, name);
            // Finding no end is allowed, but a found end must lie after the start and within the
            // input.
            FUZZ_CHECK(!end || (*end > *start && *end <= input.size()));
        }
    }
    (void)has_element(input, "sp");
    (void)max_cnvpr_id(input);
    (void)utf8_lossy(input);
    // libFuzzer expects 0 here; other return values are reserved.
    return 0;
}
