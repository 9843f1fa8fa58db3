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

static_assert(kPartSizeCeiling < (std::uint64_t{4} << 30), "embedded files are written without ZIP64");

}  // namespace

Result<std::string> read_file_to_embed(const std::string& path) {
    VARNEX_TRY_ASSIGN(const std::vector<std::uint8_t> bytes, read_regular_file(path));
    return std::string(bytes.begin(), bytes.end());
}

Result<std::optional<std::string>> read_existing_part_text(Package& package, std::string_view name) {
    if (!package.find_entry(name)) return std::optional<std::string>();
    VARNEX_TRY_ASSIGN(std::optional<std::string> text, read_archive_text(package, name));
    if (!text) return zip_error(fmt::format("entry {} cannot be read (encrypted or an unsupported method)", name));
    return text;
}

Result<std::string> declare_content_type(std::string_view content_types, std::string_view part_name,
                                         std::string_view extension, std::string_view content_type) {
    const std::string wanted_extension = ascii_lower(extension);
    xml::Reader reader(content_types);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (!event.is_start_like() || event.local_name() != "Default") continue;
        const auto declared = xml::raw_attribute(event, "Extension");
        if (!declared) continue;
        const auto unescaped = xml::unescape_attribute_value(*declared);
        if (!unescaped || ascii_lower(*unescaped) != wanted_extension) continue;
        const auto declared_type = xml::raw_attribute(event, "ContentType");
        const auto type = declared_type ? xml::unescape_attribute_value(*declared_type) : std::nullopt;
        if (type && ascii_lower(*type) == ascii_lower(content_type)) return std::string(content_types);
        return declare_part_override(content_types, fmt::format("/{}", part_name), content_type);
    }
    return ensure_default_content_type(content_types, extension, content_type);
}

Result<std::string> with_relationships_prefix(std::string slide_xml) {
    xml::Reader reader(slide_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return slide_xml;
        if (!event.is_start_like()) continue;
        for (const xml::Attribute& attribute : event.attributes())
            if (attribute.name == "xmlns:r") return slide_xml;
        slide_xml.insert(event.offset + 1 + event.name.size(), fmt::format(" xmlns:r=\"{}\"", kOfficeRelationshipsNamespace));
        return slide_xml;
    }
}

Result<SlidePartsEdit> SlidePartsEdit::begin(Package& package, std::string_view slide_part) {
    SlidePartsEdit edit{TakenNames(package)};
    edit.rels_part_ = relationship_part_name(slide_part);
    VARNEX_TRY_ASSIGN(std::optional<std::string> rels, read_existing_part_text(package, edit.rels_part_));
    edit.rels_new_ = !rels;
    edit.rels_xml_ = rels ? std::move(*rels) : empty_relationships_xml();
    VARNEX_TRY_ASSIGN(std::optional<std::string> content_types, read_existing_part_text(package, kContentTypesPart));
    if (!content_types) return invalid_input("[Content_Types].xml was not found");
    edit.content_types_ = std::move(*content_types);
    return edit;
}

Result<std::string> SlidePartsEdit::new_part_name(std::string_view first_name) {
    VARNEX_TRY_ASSIGN(std::string name, next_free_numbered_part(taken_, first_name));
    taken_.insert(name);
    return name;
}

Result<std::string> SlidePartsEdit::add_relationship(std::string_view type, std::string_view target) {
    VARNEX_TRY_ASSIGN(std::string id, allocate_relationship_id(rels_xml_));
    VARNEX_TRY_ASSIGN(rels_xml_, varnex::add_relationship(rels_xml_, id, type, target));
    return id;
}

Status SlidePartsEdit::declare(std::string_view part_name, std::string_view extension, std::string_view content_type) {
    VARNEX_TRY_ASSIGN(content_types_, declare_content_type(content_types_, part_name, extension, content_type));
    return {};
}

Status SlidePartsEdit::declare_override(std::string_view part_name, std::string_view content_type) {
    VARNEX_TRY_ASSIGN(content_types_, declare_part_override(content_types_, fmt::format("/{}", part_name), content_type));
    return {};
}

Status SlidePartsEdit::finish(PackageEdits& edits, std::string_view slide_part, std::string slide_xml) && {
    if (rels_new_) VARNEX_TRY(declare(rels_part_, "rels", kRelationshipsContentType));
    VARNEX_TRY_ASSIGN(std::string slide, with_relationships_prefix(std::move(slide_xml)));
    edits.replaced.insert_or_assign(std::string(slide_part), std::move(slide));
    edits.replaced.insert_or_assign(std::string(kContentTypesPart), std::move(content_types_));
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
    return {reinterpret_cast<const char*>(kPng), sizeof kPng};
}

std::string slide_relative_target(std::string_view part_name) {
    // ppt/media/image1.png -> ../media/image1.png
    std::string_view rest = part_name;
    if (rest.starts_with("ppt/")) rest.remove_prefix(4);
    return fmt::format("../{}", rest);
}

}  // namespace varnex
