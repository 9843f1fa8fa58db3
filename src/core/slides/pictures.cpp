/*
 * Stores pictures in a package, reuses stored ones and replaces them. To reuse a picture,
 * add_image asks find_identical_image for a media part with the same bytes. That search first
 * filters entries by the size and CRC-32 recorded in the ZIP directory, and only then decompresses
 * and compares SHA-256 digests. A matching part is used again and, where the slide already relates
 * to it, so is that relationship; otherwise a new part or relationship is made before the picture
 * shape is inserted. replace_image resolves matching image relationships of the chosen slides to
 * part names and stages the new bytes for each existing part. The two named replace functions only
 * fix the slide choice.
 */
#include "slides/pictures.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <openssl/sha.h>
#include <zlib.h>

#include "package/content_types.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "package/zip_archive.hpp"
#include "shapes/media_shapes.hpp"
#include "slides/media_parts.hpp"

namespace varnex {

namespace {

// The 32-byte digest becomes 64 lower-case hex characters, the form compared with
// EntryDigest::sha256.
std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_LENGTH);
    for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
    return hex;
}

std::uint32_t crc32_of(std::string_view bytes) {
    // crc32 takes a uInt length, so the bytes are fed in chunks of at most 2^30 bytes; empty input
    // yields the initial value.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
        bytes.remove_prefix(chunk);
    }
    return static_cast<std::uint32_t>(crc);
}

// The folder prefix is matched case-sensitively, while the file part is lower-cased.
// "ppt/media/Image3.PNG" therefore matches extension "png", but "ppt/media/sub/image1.png" does
// not. `extension` must already be lower-case.
bool is_image_candidate(std::string_view name, std::string_view extension) {
    constexpr std::string_view kFolder = "ppt/media/";
    if (!name.starts_with(kFolder)) return false;
    const std::string file = ascii_lower(name.substr(kFolder.size()));
    return file.find('/') == std::string::npos && file.starts_with("image") && file.size() > extension.size() + 1 &&
           file.ends_with(fmt::format(".{}", extension));
}

// The id of an internal image relationship of the slide that already names `target`.
std::optional<std::string> existing_image_relationship_id(std::string_view relationships_xml, std::string_view target) {
    // A relationship is matched only when it carries no target mode at all.
    for (const auto& relationship : parse_relationships(relationships_xml))
        if (relationship_type_ends_with(relationship, "/image") && relationship.target == target &&
            !relationship.target_mode)
            return relationship.id;
    return std::nullopt;
}

bool may_hold_an_image(std::string_view part_name) {
    const std::string name = ascii_lower(part_name);
    // The comparison is on the lower-cased name, so "Slide1.XML" is refused like "slide1.xml".
    return name != "[content_types].xml" && !name.ends_with(".rels") && !name.ends_with(".xml");
}

bool is_internal(const RelationshipSummary& relationship) {
    // A missing target mode counts as internal, and so does "Internal" in any letter case.
    return !relationship.target_mode || ascii_lower(*relationship.target_mode) == "internal";
}

}  // namespace

Result<std::optional<std::string>> find_identical_image(const Package& package, std::string_view bytes,
                                                        std::string_view extension) {
    const std::string wanted_extension = ascii_lower(extension);
    // The CRC is computed once and compared with the value each entry already records.
    const std::uint32_t crc = crc32_of(bytes);
    std::optional<std::string> digest;  // of `bytes`, once a candidate needs it
    for (std::size_t i = 0; i < package.entry_count(); ++i) {
        const zip::EntryInfo& entry = package.archive().entry(i);
        // Size and CRC come from the archive directory, so entries that differ cost no
        // decompression.
        if (entry.uncompressed_size != bytes.size() || entry.crc32 != crc) continue;
        if (!is_image_candidate(package.entry_name(i), wanted_extension)) continue;
        // The hash of `bytes` is computed at most once, and only when some entry gets this far.
        if (!digest) digest = sha256_hex(bytes);
        VARNEX_TRY_ASSIGN(const EntryDigest stored, digest_entry(package, i));
        // Both size and digest must agree; the first match in archive order is returned.
        if (stored.size == bytes.size() && stored.sha256 == *digest) return std::optional<std::string>(package.entry_name(i));
    }
    return std::optional<std::string>();
}

Result<ImageAddSummary> add_image(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, const std::string& image_path, std::uint64_t x_emu,
                                  std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu) {
    // All checks and the file read happen before the package is opened, so a bad frame, extension
    // or file fails without any write.
    VARNEX_TRY_ASSIGN(const ShapeFrame frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    VARNEX_TRY_ASSIGN(const std::string extension, image_extension(image_path));
    VARNEX_TRY_ASSIGN(const std::string content_type, image_content_type(extension));
    VARNEX_TRY_ASSIGN(std::string bytes, read_file_to_embed(image_path));
    struct Added {
        std::string part;
        std::string relationship_id;
        std::string image_part;
        std::uint64_t id;
    };
    const auto body = [&](Package& package, PackageEdits& edits, SlideTarget& slide) -> Result<Added> {
        VARNEX_TRY_ASSIGN(SlidePartsEdit parts, SlidePartsEdit::begin(package, slide.part_name));
        VARNEX_TRY_ASSIGN(std::optional<std::string> stored, find_identical_image(package, bytes, extension));
        std::string image_part;
        std::optional<std::string> relationship_id;
        if (stored) {
            image_part = std::move(*stored);
            // The slide's existing relationship is reused only if it targets that part's
            // slide-relative path. A part used only by other slides gets a new relationship below,
            // but no second copy of its bytes.
            relationship_id = existing_image_relationship_id(parts.relationships_xml(), slide_relative_target(image_part));
        } else {
            VARNEX_TRY_ASSIGN(image_part, parts.new_part_name(fmt::format("ppt/media/image1.{}", extension)));
            VARNEX_TRY(parts.declare(image_part, extension, content_type));
            // Staged bytes are moved in only on this branch; a reused part leaves them unstored.
            parts.add_part(image_part, std::move(bytes));
        }
        if (!relationship_id) {
            VARNEX_TRY_ASSIGN(relationship_id, parts.add_relationship(kImageRelationshipType, slide_relative_target(image_part)));
        }
        // The picture is written only after the relationship id is settled, since write_picture
        // names it.
        VARNEX_TRY_ASSIGN(SlideInsertion inserted,
                          insert_shapes_in_slide(slide.xml, target, 1, [&](xml::Writer& writer, std::uint64_t id) {
                              write_picture(writer, id, *relationship_id, frame);
                          }));
        VARNEX_TRY(std::move(parts).finish(edits, slide.part_name, std::move(inserted.xml)));
        return Added{slide.part_name, std::move(*relationship_id), std::move(image_part), inserted.first_id};
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, body));
    return ImageAddSummary{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .relationship_id = std::move(edited.value.relationship_id),
        .image_part = std::move(edited.value.image_part),
        .shape_id = edited.value.id,
        .facts = edited.facts};
}

Result<ImageReplacementSummary> replace_image(const std::string& input, const std::string& output,
                                              std::optional<std::uint64_t> slide_index,
                                              std::string_view relationship_id, const std::string& image_path) {
    // The output's parent directories are created before the image is read or the package opened.
    VARNEX_TRY(create_parent_directories(output));
    VARNEX_TRY_ASSIGN(const std::string bytes, read_file_to_embed(image_path));
    const auto body = [&](Package& package, PackageEdits& edits) -> Result<std::vector<std::string>> {
        std::vector<std::string> slides;
        if (slide_index) {
            VARNEX_TRY_ASSIGN(std::optional<std::string> part, slide_part_at_index(package, *slide_index));
            // With no slide at the index, the list stays empty and nothing is replaced.
            if (part) slides.push_back(std::move(*part));
        } else {
            for (std::size_t i = 0; i < package.entry_count(); ++i)
                if (is_slide_part(package.entry_name(i))) slides.push_back(package.entry_name(i));
        }
        // A set, so an image part named from several slides is replaced and counted once.
        std::set<std::string, std::less<>> targets;
        for (const std::string& slide : slides) {
            VARNEX_TRY_ASSIGN(const std::optional<std::string> rels,
                              read_existing_part_text(package, relationship_part_name(slide)));
            // A slide without a relationships part has nothing to replace and is skipped.
            if (!rels) continue;
            for (const auto& relationship : parse_relationships(*rels)) {
                if (relationship.id != relationship_id || !relationship_type_ends_with(relationship, "/image") ||
                    !is_internal(relationship))
                    continue;
                // The target is resolved against the slide's own part name, giving a package part
                // name.
                std::string part = resolve_target(slide, relationship.target);
                // The error aborts the whole edit, so no part is replaced when any matching
                // relationship names an XML, relationships or content types part.
                if (!may_hold_an_image(part))
                    return invalid_input(fmt::format("image relationship {} of {} names {}, which is not an image part",
                                                     relationship_id, slide, part));
                targets.insert(std::move(part));
            }
        }
        std::vector<std::string> replaced;
        // Walking the archive entries means only parts that exist are replaced. Targets that name
        // no entry, or differ from it in letter case, are dropped, and `replaced` comes out in
        // archive order.
        for (std::size_t i = 0; i < package.entry_count(); ++i) {
            const std::string& name = package.entry_name(i);
            // An entry already in `edits.replaced` keeps its earlier bytes and is not counted.
            if (!targets.contains(name) || edits.replaced.contains(name)) continue;
            edits.replaced.emplace(name, bytes);
            replaced.push_back(name);
        }
        edits.rewrite_all = true;
        return replaced;
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_package(input, output, body));
    // The replacement count equals the number of part names returned.
    const std::uint64_t count = edited.value.size();
    return ImageReplacementSummary{.path = PathText{output},
                                   .relationship_id = std::string(relationship_id),
                                   .replacements = count,
                                   .replaced_parts = std::move(edited.value),
                                   .facts = edited.facts};
}

Result<ImageReplacementSummary> replace_image_on_every_slide(const std::string& input, const std::string& output,
                                                             std::string_view relationship_id,
                                                             const std::string& image_path) {
    return replace_image(input, output, std::nullopt, relationship_id, image_path);
}

Result<ImageReplacementSummary> replace_image_at_index(const std::string& input, const std::string& output,
                                                       std::uint64_t slide_index, std::string_view relationship_id,
                                                       const std::string& image_path) {
    return replace_image(input, output, slide_index, relationship_id, image_path);
}

}  // namespace varnex
