/*
 * Embeds a movie file and a poster image into a slide as a picture shape with media timing.
 * add_movie checks the frame, MIME type and extension and reads both files before the package is
 * opened. Inside edit_slide_at_index it reserves the media and poster part names, adds media,
 * video and image relationships, writes the shape with those ids, adds its timing and declares the
 * content types, then hands everything to SlidePartsEdit::finish. Without a poster path the
 * built-in PNG is used as the poster; add_movie_with_poster always passes a path.
 */
#include "slides/movies.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "package/content_types.hpp"
#include "package/relationships.hpp"
#include "shapes/media_shapes.hpp"
#include "slides/media_parts.hpp"

namespace varnex {

namespace {

constexpr std::string_view kMediaRelationshipType = "http://schemas.microsoft.com/office/2007/relationships/media";
constexpr std::string_view kVideoRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/video";

bool is_token_character(char c) {
    // Letters, digits and the symbols !#$&-^_.+ are the only characters allowed on either side of
    // the slash in a MIME type.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
}
bool is_token(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_token_character); }

Status check_mime_type(std::string_view mime_type) {
    const auto slash = mime_type.find('/');
    // Splits at the first slash: video/mp4 passes, while video/ (empty subtype), a/b/c (subtype
    // holds '/') and "video/mp4; codecs=x" (space and ';') are refused.
    if (slash == std::string_view::npos || !is_token(mime_type.substr(0, slash)) || !is_token(mime_type.substr(slash + 1)))
        return invalid_input(fmt::format("mime type {} is not of the form type/subtype", mime_type));
    return {};
}

Status check_movie_extension(std::string_view extension) {
    // Only lower-case ASCII letters and digits: mp4 passes, MP4 and m-4 do not.
    const bool plain = !extension.empty() && std::ranges::all_of(extension, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    // rels is refused because SlidePartsEdit::finish declares that extension for relationships
    // parts.
    if (!plain || extension == "rels")
        return invalid_input(fmt::format("movie extension {} is not letters and digits other than rels", extension));
    return {};
}

// The file name of the path when it can be a name; "Movie {id}" otherwise.
std::string movie_shape_name(std::string_view path, std::uint64_t id) {
    // Only '/' separates folders here; e.g. clips/intro.mp4 gives intro.mp4, while clips/ leaves
    // an empty name that falls back to "Movie 7" for id 7.
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The file name must also be valid UTF-8 and accepted by the attribute escaper, since it is
    // passed on as the shape's name.
    if (!file.empty() && is_valid_utf8(file) && xml::escape_attribute(file)) return std::string(file);
    return fmt::format("Movie {}", id);
}

}  // namespace

Result<MovieAddSummary> add_movie(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, const std::string& movie_path,
                                  std::optional<std::string> poster_path, std::uint64_t x_emu, std::uint64_t y_emu,
                                  std::uint64_t cx_emu, std::uint64_t cy_emu, std::string_view mime_type) {
    // All checks and file reads happen before edit_slide_at_index opens the input, so a bad
    // argument or unreadable file fails without touching the package.
    VARNEX_TRY_ASSIGN(const ShapeFrame frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    VARNEX_TRY(check_mime_type(mime_type));
    VARNEX_TRY_ASSIGN(const std::string movie_extension, media_extension(movie_path, "movie"));
    VARNEX_TRY(check_movie_extension(movie_extension));
    VARNEX_TRY_ASSIGN(std::string movie, read_file_to_embed(movie_path));
    // Starts from the built-in PNG; a given poster replaces its extension, type and bytes
    // together.
    std::string poster_extension(kBuiltinPngExtension);
    std::string poster_type(kBuiltinPngContentType);
    std::string poster(builtin_png());
    if (poster_path) {
        VARNEX_TRY_ASSIGN(poster_extension, image_extension(*poster_path));
        VARNEX_TRY_ASSIGN(poster_type, image_content_type(poster_extension));
        VARNEX_TRY_ASSIGN(poster, read_file_to_embed(*poster_path));
    }
    struct Added {
        std::string part;
        MovieRelationships ids;
        std::string media_part;
        std::string poster_part;
        std::uint64_t id;
    };
    const auto body = [&](Package& package, PackageEdits& edits, SlideTarget& slide) -> Result<Added> {
        VARNEX_TRY_ASSIGN(SlidePartsEdit parts, SlidePartsEdit::begin(package, slide.part_name));
        // Both names are reserved through the same edit, so neither can take a name the package or
        // the other part already holds.
        VARNEX_TRY_ASSIGN(std::string media_part, parts.new_part_name(fmt::format("ppt/media/media1.{}", movie_extension)));
        VARNEX_TRY_ASSIGN(std::string poster_part, parts.new_part_name(fmt::format("ppt/media/image1.{}", poster_extension)));
        MovieRelationships ids;
        // The media and video relationships both point at the same media part; all three ids must
        // exist before the picture is written.
        VARNEX_TRY_ASSIGN(ids.media, parts.add_relationship(kMediaRelationshipType, slide_relative_target(media_part)));
        VARNEX_TRY_ASSIGN(ids.video, parts.add_relationship(kVideoRelationshipType, slide_relative_target(media_part)));
        VARNEX_TRY_ASSIGN(ids.poster, parts.add_relationship(kImageRelationshipType, slide_relative_target(poster_part)));
        std::uint64_t shape_id = 0;
        VARNEX_TRY_ASSIGN(SlideInsertion inserted,
                          insert_shapes_in_slide(slide.xml, target, 1, [&](xml::Writer& writer, std::uint64_t id) {
                              // Captured so the timing added below refers to this shape.
                              shape_id = id;
                              write_movie_picture(writer, id, movie_shape_name(movie_path, id), ids, frame);
                          }));
        // Timing is added to the XML already rewritten by the insertion, not to the original
        // slide.
        VARNEX_TRY_ASSIGN(std::string slide_xml, add_media_timing(inserted.xml, shape_id));
        VARNEX_TRY(parts.declare(media_part, movie_extension, mime_type));
        VARNEX_TRY(parts.declare(poster_part, poster_extension, poster_type));
        // The file bytes are moved, not copied, into the edit.
        parts.add_part(media_part, std::move(movie));
        parts.add_part(poster_part, std::move(poster));
        // finish consumes parts, writing the slide, its relationships, the content types and both
        // new parts into edits.
        VARNEX_TRY(std::move(parts).finish(edits, slide.part_name, std::move(slide_xml)));
        return Added{slide.part_name, std::move(ids), std::move(media_part), std::move(poster_part), inserted.first_id};
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, body));
    return MovieAddSummary{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .media_relationship_id = std::move(edited.value.ids.media),
        .video_relationship_id = std::move(edited.value.ids.video),
        .poster_relationship_id = std::move(edited.value.ids.poster),
        .media_part = std::move(edited.value.media_part),
        .poster_part = std::move(edited.value.poster_part),
        .shape_id = edited.value.id,
        .facts = edited.facts};
}

Result<MovieAddSummary> add_movie_with_poster(const std::string& input, const std::string& output,
                                              std::uint64_t slide_index, const ShapeTarget& target,
                                              const std::string& movie_path, const std::string& poster_frame_path,
                                              std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                              std::uint64_t cy_emu, std::string_view mime_type) {
    // The path becomes an engaged optional, so the poster is always read from that file.
    return add_movie(input, output, slide_index, target, movie_path, poster_frame_path, x_emu, y_emu, cx_emu, cy_emu,
                     mime_type);
}

}  // namespace varnex
