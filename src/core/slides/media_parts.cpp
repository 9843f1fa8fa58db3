/*
 * Prepares the extra parts a slide addition writes: embedded file bytes, fresh part names, new
 * slide relationships and content-type declarations, all held as text until finish hands them to
 * the package edits. SlidePartsEdit::begin reads the slide's relationships part (or starts an
 * empty one) and [Content_Types].xml. new_part_name, add_relationship, declare and add_part then
 * update that state, each call seeing the results of earlier ones. finish, callable on an rvalue,
 * declares a new relationships part, adds xmlns:r to the slide and moves everything into
 * PackageEdits. XML insertions find the root's end tag through reader events rather than by
 * searching the text.
 */
#include "slides/media_parts.hpp"

#include <fmt/format.h>

#include "package/content_types.hpp"
#include "package/relationships.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kRelationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";

// Holds the part ceiling below 4 GiB at compile time, so embedded parts stay within what an entry
// written without ZIP64 can hold.
static_assert(kPartSizeCeiling < (std::uint64_t{4} << 30), "embedded files are written without ZIP64");

}  // namespace

Result<std::string> read_file_to_embed(const std::string& path) {
    VARNEX_TRY_ASSIGN(const std::vector<std::uint8_t> bytes, read_regular_file(path));
    // The bytes are copied into a std::string so they travel like the other part texts.
    return std::string(bytes.begin(), bytes.end());
}

Result<std::optional<std::string>> read_existing_part_text(Package& package, std::string_view name) {
    // A missing entry gives an empty optional, not an error, so callers can start a new part; an
    // entry that exists but yields no text becomes a zip error rather than being treated as
    // absent.
    if (!package.find_entry(name)) return std::optional<std::string>();
    VARNEX_TRY_ASSIGN(std::optional<std::string> text, read_archive_text(package, name));
    if (!text) return zip_error(fmt::format("entry {} cannot be read (encrypted or an unsupported method)", name));
    return text;
}

namespace {

// The text with `element` inserted before the end tag of its root element, found by reading the
// events, so that a marker inside a comment, a DOCTYPE or character data is never taken for it.
Result<std::string> insert_before_root_end(std::string_view xml, std::string_view element,
                                           std::string_view missing_message) {
    xml::Reader reader(xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        // Reaching the end of input without the root closing means the text is truncated or has no
        // root; this is reported with the caller's message.
        if (event.kind == xml::EventKind::Eof) return invalid_input(std::string(missing_message));
        // An End event that brings the depth back to 0 is the root's own end tag; ends of nested
        // elements and all other events are skipped.
        if (event.kind != xml::EventKind::End || reader.depth() != 0) continue;
        std::string out;
        out.reserve(xml.size() + element.size());
        // event.offset is where the end tag begins, so the element lands inside the root after its
        // last child; e.g. <Types><Default/></Types> becomes <Types><Default/><Override/></Types>.
        out.append(xml.substr(0, event.offset)).append(element).append(xml.substr(event.offset));
        return out;
    }
}

Result<std::string> declaration(std::string_view name, std::string_view key, std::string_view value,
                                std::string_view content_type) {
    xml::Writer writer;
    // One empty element with a key attribute and a ContentType attribute, e.g. <Default
    // Extension="png" ContentType="image/png"/>.
    writer.element(name).attr(key, value).attr("ContentType", content_type).empty();
    return writer.finish();
}

constexpr std::string_view kMissingTypesEnd = "[Content_Types].xml is missing </Types>";

// Matches by local name, so a prefixed attribute counts too, and unescapes the value so it
// compares with plain text; an absent attribute gives nullopt.
std::optional<std::string> unescaped_attribute(const xml::Event& event, std::string_view local_name) {
    for (const xml::Attribute& attribute : event.attributes())
        if (attribute.local_name() == local_name) return xml::unescape_attribute_value(attribute.raw_value);
    return std::nullopt;
}

// What the content types already say about a new part.
struct Declared {
    bool part_override = false;                // an Override names the part, in any letter case
    std::optional<std::string> extension_type;  // the type of the Default for its extension
};

Result<Declared> read_declarations(std::string_view content_types, std::string_view part_name,
                                   std::string_view extension) {
    // Both sides are lower-cased and the part gets the leading slash that content types use, so an
    // Override for /PPT/Media/Image1.PNG matches part ppt/media/image1.png.
    const std::string wanted_part = ascii_lower(fmt::format("/{}", part_name));
    const std::string wanted_extension = ascii_lower(extension);
    Declared declared;
    bool default_seen = false;
    xml::Reader reader(content_types);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return declared;
        if (!event.is_start_like()) continue;
        // Every Override is examined, since any of them may name the part.
        if (event.local_name() == "Override") {
            const auto name = unescaped_attribute(event, "PartName");
            if (name && ascii_lower(*name) == wanted_part) declared.part_override = true;
        } else if (event.local_name() == "Default" && !default_seen && !extension.empty()) {
            const auto declared_extension = unescaped_attribute(event, "Extension");
            if (declared_extension && ascii_lower(*declared_extension) == wanted_extension) {
                default_seen = true;
                // A matching Default without a ContentType is recorded as an empty type, so it
                // still counts as declared and differs from any nonempty type.
                declared.extension_type = unescaped_attribute(event, "ContentType").value_or("");
            }
        }
    }
}

Result<std::string> declare_override(std::string_view content_types, std::string_view part_name,
                                     std::string_view content_type, bool existing) {
    const std::string name = fmt::format("/{}", part_name);
    // An Override that already names the part is given the type rather than joined by another.
    if (existing) return declare_part_override(content_types, name, content_type);
    // Otherwise a new Override with the leading-slash name goes before </Types>.
    VARNEX_TRY_ASSIGN(const std::string element, declaration("Override", "PartName", name, content_type));
    return insert_before_root_end(content_types, element, kMissingTypesEnd);
}

}  // namespace

Result<std::string> declare_content_type(std::string_view content_types, std::string_view part_name,
                                         std::string_view extension, std::string_view content_type) {
    VARNEX_TRY_ASSIGN(const Declared declared, read_declarations(content_types, part_name, extension));
    // An existing Override for the part takes precedence over any Default.
    if (declared.part_override) return declare_override(content_types, part_name, content_type, true);
    if (declared.extension_type) {
        // Types compare without case: with a png Default of image/png, the type IMAGE/PNG leaves
        // the text unchanged, while a Default of image/x-png gives the part its own Override.
        if (ascii_lower(*declared.extension_type) == ascii_lower(content_type)) return std::string(content_types);
        return declare_override(content_types, part_name, content_type, false);
    }
    // No Default covers the extension yet, so one is added; it also covers later parts with the
    // same extension.
    VARNEX_TRY_ASSIGN(const std::string element, declaration("Default", "Extension", extension, content_type));
    return insert_before_root_end(content_types, element, kMissingTypesEnd);
}

Result<std::string> add_relationship_element(std::string_view relationships_xml, std::string_view id,
                                             std::string_view type, std::string_view target) {
    VARNEX_TRY_ASSIGN(const std::string element, relationship_element(id, type, target));
    return insert_before_root_end(relationships_xml, element, "relationships part is missing </Relationships>");
}

Result<std::string> declare_part_content_type(std::string_view content_types, std::string_view part_name,
                                              std::string_view content_type) {
    // With an empty extension read_declarations ignores Defaults, so only an existing Override
    // changes the outcome: it is updated, otherwise a new one is added.
    VARNEX_TRY_ASSIGN(const Declared declared, read_declarations(content_types, part_name, {}));
    return declare_override(content_types, part_name, content_type, declared.part_override);
}

Result<std::string> with_relationships_prefix(std::string slide_xml) {
    xml::Reader reader(slide_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        // Text with no start element is returned unchanged.
        if (event.kind == xml::EventKind::Eof) return slide_xml;
        if (!event.is_start_like()) continue;
        for (const xml::Attribute& attribute : event.attributes())
            if (attribute.name == "xmlns:r") return slide_xml;
        // Inserts right after the '<' and the tag name; e.g. a root <p:sld xmlns:a=...> at offset
        // 0 with a 5-character name gets the declaration at offset 6, ahead of its existing
        // attributes.
        slide_xml.insert(event.offset + 1 + event.name.size(), fmt::format(" xmlns:r=\"{}\"", kOfficeRelationshipsNamespace));
        return slide_xml;
    }
}

Result<SlidePartsEdit> SlidePartsEdit::begin(Package& package, std::string_view slide_part) {
    // New names are chosen against the names already in the package.
    SlidePartsEdit edit{TakenNames(package)};
    edit.rels_part_ = relationship_part_name(slide_part);
    VARNEX_TRY_ASSIGN(std::optional<std::string> rels, read_existing_part_text(package, edit.rels_part_));
    // rels_new_ records that the relationships part must later be added and declared rather than
    // replaced.
    edit.rels_new_ = !rels;
    edit.rels_xml_ = rels ? std::move(*rels) : empty_relationships_xml();
    VARNEX_TRY_ASSIGN(std::optional<std::string> content_types, read_existing_part_text(package, kContentTypesPart));
    // Unlike the relationships part, the content types are not created here, so their absence
    // stops the edit.
    if (!content_types) return invalid_input("[Content_Types].xml was not found");
    edit.content_types_ = std::move(*content_types);
    return edit;
}

Result<std::string> SlidePartsEdit::new_part_name(std::string_view first_name) {
    VARNEX_TRY_ASSIGN(std::string name, next_free_numbered_part(taken_, first_name));
    // Marking the name taken makes a second call with the same first name get the next number,
    // e.g. image1.png, then image2.png.
    taken_.insert(name);
    return name;
}

Result<std::string> SlidePartsEdit::add_relationship(std::string_view type, std::string_view target) {
    // The id is chosen against the relationships as already edited, so several calls in one edit
    // get distinct ids.
    VARNEX_TRY_ASSIGN(std::string id, allocate_relationship_id(rels_xml_));
    VARNEX_TRY_ASSIGN(rels_xml_, add_relationship_element(rels_xml_, id, type, target));
    return id;
}

Status SlidePartsEdit::declare(std::string_view part_name, std::string_view extension, std::string_view content_type) {
    VARNEX_TRY_ASSIGN(content_types_, declare_content_type(content_types_, part_name, extension, content_type));
    return {};
}

Status SlidePartsEdit::declare_override(std::string_view part_name, std::string_view content_type) {
    VARNEX_TRY_ASSIGN(content_types_, declare_part_content_type(content_types_, part_name, content_type));
    return {};
}

Status SlidePartsEdit::finish(PackageEdits& edits, std::string_view slide_part, std::string slide_xml) && {
    // Runs before content_types_ is moved out below, so the declaration of a new relationships
    // part lands in the written content types.
    if (rels_new_) VARNEX_TRY(declare(rels_part_, "rels", kRelationshipsContentType));
    // The slide refers to the new parts through r: ids, so the prefix is declared on its root when
    // missing.
    VARNEX_TRY_ASSIGN(std::string slide, with_relationships_prefix(std::move(slide_xml)));
    edits.replaced.insert_or_assign(std::string(slide_part), std::move(slide));
    edits.replaced.insert_or_assign(std::string(kContentTypesPart), std::move(content_types_));
    // A new relationships part is added as a new entry; an existing one is replaced in place.
    if (rels_new_) edits.added.emplace_back(rels_part_, std::move(rels_xml_));
    else edits.replaced.insert_or_assign(rels_part_, std::move(rels_xml_));
    for (auto& part : parts_) edits.added.push_back(std::move(part));
    return {};
}

std::string_view builtin_png() {
    static constexpr unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
        0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x00, 0x01, 0x01, 0x01, 0x00,
        0x1c, 0xb0, 0x8c, 0x99, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The array has static storage, so the returned view stays valid for the program's lifetime.
    return {reinterpret_cast<const char*>(kPng), sizeof kPng};
}

std::string slide_relative_target(std::string_view part_name) {
    // ppt/media/image1.png -> ../media/image1.png
    std::string_view rest = part_name;
    // Only a leading ppt/ is stripped; any other name is kept whole, e.g. docProps/x.png gives
    // ../docProps/x.png.
    if (rest.starts_with("ppt/")) rest.remove_prefix(4);
    return fmt::format("../{}", rest);
}

}  // namespace varnex
