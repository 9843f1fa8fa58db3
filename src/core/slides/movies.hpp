// Movies: the movie file and a poster image stored as new media parts, a picture that plays the
// media, and a media node in the slide's timing tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "package/package_io.hpp"
#include "shapes/shape_add_frame.hpp"

namespace varnex {

struct MovieAddSummary {
    ShapeAddSlide slide;
    std::string media_relationship_id;
    std::string video_relationship_id;
    std::string poster_relationship_id;
    std::string media_part;
    std::string poster_part;
    std::uint64_t shape_id = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("media_relationship_id", media_relationship_id);
        f("video_relationship_id", video_relationship_id);
        f("poster_relationship_id", poster_relationship_id);
        f("media_part", media_part);
        f("poster_part", poster_part);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};

// Without `poster_path`, a built-in PNG is the poster. The extension must be lower-case letters
// and digits and not "rels"; `mime_type` must have the form type/subtype.
Result<MovieAddSummary> add_movie(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, const std::string& movie_path,
                                  std::optional<std::string> poster_path, std::uint64_t x_emu, std::uint64_t y_emu,
                                  std::uint64_t cx_emu, std::uint64_t cy_emu, std::string_view mime_type);
Result<MovieAddSummary> add_movie_with_poster(const std::string& input, const std::string& output,
                                              std::uint64_t slide_index, const ShapeTarget& target,
                                              const std::string& movie_path, const std::string& poster_frame_path,
                                              std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                              std::uint64_t cy_emu, std::string_view mime_type);

}  // namespace varnex
