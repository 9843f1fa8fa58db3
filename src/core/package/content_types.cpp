/*
 * Edits [Content_Types].xml as plain text and maps media file paths to extensions and content
 * types. The ensure functions search the document for a probe attribute string and, only when it
 * is missing, splice a newly written Default or Override element before the last "</Types>"; the
 * append function inserts one without searching. find_content_type_override instead reads the
 * document as XML events and compares unescaped PartName values. image_extension folds extension
 * aliases before image_content_type looks the result up in a fixed table.
 */
#include "package/content_types.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

constexpr std::string_view kTypesEnd = "</Types>";

// Inserts `element` before the last "</Types>" unless `probe` already occurs.
Result<std::string> ensure_declaration(std::string_view content_types, std::string_view probe,
                                       const Result<std::string>& element) {
    // The probe is checked before `element`, so an error from writing the element is ignored
    // whenever the declaration already exists.
    if (content_types.find(probe) != std::string_view::npos) return std::string(content_types);
    if (!element) return tl::unexpected(element.error());
    auto added = xml::spliced_before_last(content_types, kTypesEnd, *element);
    if (!added) return invalid_input("[Content_Types].xml is missing </Types>");
    return std::move(*added);
}

Result<std::string> override_element(std::string_view part_name, std::string_view content_type) {
    // The capacity covers both values plus a fixed allowance for the surrounding markup.
    xml::Writer writer(48 + part_name.size() + content_type.size());
    writer.element("Override").attr("PartName", part_name).attr("ContentType", content_type).empty();
    return writer.finish();
}

Result<std::string> default_element(std::string_view extension, std::string_view content_type) {
    xml::Writer writer(48 + extension.size() + content_type.size());
    writer.element("Default").attr("Extension", extension).attr("ContentType", content_type).empty();
    return writer.finish();
}

// The extension of the last path component, lower-cased. "." and ".." name folders, and a
// leading dot alone marks a hidden file, not an extension.
Result<std::string> lower_case_extension(std::string_view path, std::string_view kind) {
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // For "media/Image.PNG" the name is "Image.PNG" and the dot is at index 5, giving "png".
    // ".bashrc" and "." fail because their dot is at index 0, and ".." is rejected by name.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == ".." || !is_valid_utf8(name.substr(dot + 1)))
        return invalid_input(fmt::format("{} path has no extension: {}", kind, path));
    std::string extension(name.substr(dot + 1));
    // Only ASCII letters are lowered; other bytes, including multi-byte UTF-8, are kept unchanged.
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace

Result<std::string> ensure_default_content_type(std::string_view content_types, std::string_view extension,
                                                std::string_view content_type) {
    // The probe is a raw substring test, for example `Extension="png"`, so it also matches that
    // text in any element.
    return ensure_declaration(content_types, fmt::format(R"(Extension="{}")", extension),
                              default_element(extension, content_type));
}

Result<std::string> ensure_content_type_override(std::string_view content_types, std::string_view part_name,
                                                 std::string_view content_type) {
    return ensure_declaration(content_types, fmt::format(R"(PartName="{}")", part_name),
                              override_element(part_name, content_type));
}

Result<std::string> append_content_type_override(std::string_view content_types, std::string_view part_name,
                                                 std::string_view content_type) {
    VARNEX_TRY_ASSIGN(const std::string element, override_element(part_name, content_type));
    // A missing closing tag is reported by xml::insert_before's own error rather than by the
    // invalid-input message used in ensure_declaration.
    return xml::insert_before(content_types, kTypesEnd, element);
}

std::optional<std::string> find_content_type_override(std::string_view content_types, std::string_view part_name) {
    // "ppt/slides/slide1.xml" and "/ppt/slides/slide1.xml" both become "/ppt/slides/slide1.xml".
    const std::string wanted = part_name.starts_with('/') ? std::string(part_name) : fmt::format("/{}", part_name);
    xml::Reader reader(content_types);
    for (;;) {
        const auto event = reader.next();
        // A reader error ends the search the same way as end of input, so malformed XML before a
        // match yields absent.
        if (!event || event->kind == xml::EventKind::Eof) return std::nullopt;
        if (!event->is_start_like() || event->local_name() != "Override") continue;
        std::optional<std::string_view> name, type;
        for (const auto& attribute : event->attributes()) {
            // Only the first PartName and the first ContentType of an element are kept; later
            // duplicates are ignored.
            if (!name && attribute.local_name() == "PartName") name = attribute.raw_value;
            else if (!type && attribute.local_name() == "ContentType") type = attribute.raw_value;
        }
        if (!name) continue;
        // Part names in practice hold no references; unescaping makes the rare one match.
        const auto unescaped_name = xml::unescape_attribute_value(*name);
        if (!unescaped_name || *unescaped_name != wanted) continue;
        // A matching Override without a ContentType yields an empty string, not absent.
        if (!type) return std::string();
        auto unescaped_type = xml::unescape_attribute_value(*type);
        // When the type cannot be unescaped, its raw attribute text is returned.
        return unescaped_type ? std::move(*unescaped_type) : std::string(*type);
    }
}

Result<std::string> image_extension(std::string_view path) {
    VARNEX_TRY_ASSIGN(auto extension, lower_case_extension(path, "image"));
    // image_content_type also accepts "jpeg" and "tif" directly, so callers may pass unfolded
    // extensions.
    if (extension == "jpe" || extension == "jpeg" || extension == "jfif") return std::string("jpg");
    if (extension == "tif") return std::string("tiff");
    return extension;
}

Result<std::string> media_extension(std::string_view path, std::string_view kind) {
    return lower_case_extension(path, kind);
}

Result<std::string> image_content_type(std::string_view extension) {
    struct ImageType {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr ImageType kImageTypes[] = {
        {"png", "image/png"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"bmp", "image/bmp"},  {"tif", "image/tiff"}, {"tiff", "image/tiff"},
    };
    // The match is exact and case-sensitive: "PNG" is rejected, while "png" succeeds.
    for (const auto& type : kImageTypes)
        if (type.extension == extension) return std::string(type.content_type);
    return invalid_input(fmt::format("unsupported image extension: {}", extension));
}

}  // namespace varnex
