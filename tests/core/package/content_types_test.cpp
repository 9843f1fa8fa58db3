/*
 * Tests the [Content_Types].xml helpers, which work on the raw text. The ensure forms add a
 * Default or Override only when none matches, the append form adds an Override, and each edit is
 * inserted just before the closing </Types>. Also covered are the Override lookup, the mapping of
 * paths to image or media extensions, and the mapping of extensions to image MIME types.
 */
#include <gtest/gtest.h>

#include "package/content_types.hpp"

namespace varnex {
namespace {

// kHead holds a Default for upper-case PNG and an Override for slide1, to show which probes count
// as present.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"application/slide\"/>";
const std::string kTypes = kHead + "</Types>";

TEST(EnsureDefaultContentType, AddsOnlyWhenTheExactProbeIsMissing) {
    // The probe is exact, so the existing PNG does not match png and a new Default is added.
    const auto added = ensure_default_content_type(kTypes, "png", "image/png");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, kHead + "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>");

    // With png present, a different content type leaves the text unchanged.
    const auto again = ensure_default_content_type(*added, "png", "image/other");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *added);
}

TEST(EnsureContentTypeOverride, AddsOnlyWhenThePartNameIsMissing) {
    // An existing PartName wins even when its content type differs from the one passed.
    const auto present = ensure_content_type_override(kTypes, "/ppt/slides/slide1.xml", "x");
    ASSERT_TRUE(present);
    EXPECT_EQ(*present, kTypes);

    const auto added = ensure_content_type_override(kTypes, "/ppt/slides/slide2.xml", "application/slide");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, kHead + "<Override PartName=\"/ppt/slides/slide2.xml\" ContentType=\"application/slide\"/></Types>");
}

TEST(ContentTypeEdits, EveryFormEscapesItsValues) {
    const std::string odd = "a&b<c>\"d'";
    // Ampersand, angle brackets and double quote become entities; the apostrophe stays as written.
    const std::string escaped = "a&amp;b&lt;c&gt;&quot;d'";
    const auto with_default = ensure_default_content_type(kTypes, odd, odd);
    ASSERT_TRUE(with_default);
    EXPECT_EQ(*with_default, kHead + "<Default Extension=\"" + escaped + "\" ContentType=\"" + escaped + "\"/></Types>");

    const auto with_override = ensure_content_type_override(kTypes, odd, odd);
    ASSERT_TRUE(with_override);
    EXPECT_EQ(*with_override, kHead + "<Override PartName=\"" + escaped + "\" ContentType=\"" + escaped + "\"/></Types>");

    const auto appended = append_content_type_override(kTypes, odd, odd);
    ASSERT_TRUE(appended);
    EXPECT_EQ(*appended, kHead + "<Override PartName=\"" + escaped + "\" ContentType=\"" + escaped + "\"/></Types>");

    // A control character, which XML 1.0 text cannot hold, is refused as InvalidInput rather than
    // escaped.
    const auto refused = ensure_default_content_type(kTypes, "png", "image/\x01");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
}

TEST(ContentTypeEdits, InsertBeforeTheLastClosingMarker) {
    const std::string text = "<Types><!-- </Types> --></Types>";
    // The text goes before the last </Types>, so the one inside the earlier comment is passed
    // over.
    const auto added = ensure_default_content_type(text, "gif", "image/gif");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, "<Types><!-- </Types> --><Default Extension=\"gif\" ContentType=\"image/gif\"/></Types>");
    const auto appended = append_content_type_override(text, "/a.xml", "t");
    ASSERT_TRUE(appended);
    EXPECT_EQ(*appended, "<Types><!-- </Types> --><Override PartName=\"/a.xml\" ContentType=\"t\"/></Types>");
}

TEST(ContentTypeEdits, ReportAMissingClosingMarker) {
    const std::string text = "<Types/>";
    // The ensure forms report the missing marker as InvalidInput, while the append form reports
    // XmlTextDecode with other wording. Code that checks the kind meets both.
    for (const auto& result : {ensure_default_content_type(text, "gif", "image/gif"),
                               ensure_content_type_override(text, "/a.xml", "t")}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
        EXPECT_EQ(result.error().message, "[Content_Types].xml is missing </Types>");
    }
    const auto appended = append_content_type_override(text, "/a.xml", "t");
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().kind, ErrorKind::XmlTextDecode);
    EXPECT_EQ(appended.error().message, "expected closing marker </Types>");
}

TEST(FindContentTypeOverride, MatchesTheSlashedPartNameByLocalElementName) {
    // The first Override in document order wins whatever its prefix, and a Default is skipped even
    // when it has a PartName.
    const std::string text =
        "<ct:Types xmlns:ct=\"u\">"
        "<ct:Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"first\"/>"
        "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"second\"/>"
        "<Override PartName=\"/ppt/a&amp;b.xml\" ContentType=\"x&amp;y\"/>"
        "<Override PartName=\"/ppt/bare.xml\"/>"
        "<Default PartName=\"/ppt/default.xml\" ContentType=\"d\"/>"
        "</ct:Types>";
    // A query with or without the leading slash finds the same entry. Entities are decoded in both
    // attributes, an Override lacking ContentType gives an empty string rather than no value, and
    // names compare case-sensitively.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ppt/slides/slide1.xml", "first"},
        {"/ppt/slides/slide1.xml", "first"},
        {"ppt/a&b.xml", "x&y"},
        {"ppt/bare.xml", ""},
        {"ppt/default.xml", std::nullopt},
        {"ppt/slides/slide2.xml", std::nullopt},
        {"PPT/slides/slide1.xml", std::nullopt},
    };
    for (const auto& [part, expected] : cases) EXPECT_EQ(find_content_type_override(text, part), expected) << part;
}

TEST(FindContentTypeOverride, TreatsMalformedMarkupAsTheEnd) {
    // The stray <<< ends the scan, so the well-formed b.xml Override after it is never reached.
    const std::string text = "<Types><Override PartName=\"/a.xml\" <<<Override PartName=\"/b.xml\" ContentType=\"t\"/>";
    EXPECT_EQ(find_content_type_override(text, "b.xml"), std::nullopt);
}

TEST(ImageExtension, LowerCasesAndAppliesSynonyms) {
    // Only the text after the last dot of the final component counts, so d.x and tar are ignored.
    // ASCII letters are lower-cased, jpeg, jpe and jfif fold to jpg, and tif folds to tiff. Other
    // bytes pass through unchanged, and a trailing dot gives an empty extension.
    const std::pair<const char*, const char*> cases[] = {
        {"photo.JPEG", "jpg"},       {"a.jpe", "jpg"},       {"b.JFIF", "jpg"},          {"c.jpg", "jpg"},
        {"scan.TIF", "tiff"},        {"scan.tiff", "tiff"},  {"icon.webp", "webp"},      {"picture.", ""},
        {"/d.x/pic.PnG", "png"},     {"archive.tar.GZ", "gz"}, {"caf\xc3\xa9.\xc3\x89", "\xc3\x89"},
    };
    for (const auto& [path, expected] : cases) {
        const auto extension = image_extension(path);
        ASSERT_TRUE(extension) << path;
        EXPECT_EQ(*extension, expected) << path;
    }
}

TEST(MediaExtension, LowerCasesWithoutSynonyms) {
    // Lower-cased the same way, but jpeg and tif stay as written; the second argument names the
    // kind in error messages.
    const std::pair<const char*, const char*> cases[] = {
        {"archive.tar.GZ", "gz"}, {"clip.MP4", "mp4"}, {"photo.JPEG", "jpeg"}, {"scan.tif", "tif"}};
    for (const auto& [path, expected] : cases) {
        const auto extension = media_extension(path, "movie");
        ASSERT_TRUE(extension) << path;
        EXPECT_EQ(*extension, expected) << path;
    }
}

TEST(MediaExtension, RefusesPathsWithoutAnExtension) {
    // Each path is refused by both functions: no dot in the last component, only a leading dot, a
    // bare dot or dot-dot, or an extension that is not valid UTF-8.
    const char* cases[] = {"README", ".hidden", "dir.d/name", "dir/", "", ".", "..", "name.\xff"};
    for (const char* path : cases) {
        const auto movie = media_extension(path, "movie");
        ASSERT_FALSE(movie) << path;
        EXPECT_EQ(movie.error().kind, ErrorKind::InvalidInput);
        EXPECT_EQ(movie.error().message, std::string("movie path has no extension: ") + path);
        const auto image = image_extension(path);
        ASSERT_FALSE(image) << path;
        EXPECT_EQ(image.error().message, std::string("image path has no extension: ") + path);
    }
}

TEST(ImageContentType, MapsTheKnownExtensionsExactly) {
    const std::pair<const char*, const char*> known[] = {
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"bmp", "image/bmp"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
    };
    for (const auto& [extension, type] : known) {
        const auto result = image_content_type(extension);
        ASSERT_TRUE(result) << extension;
        EXPECT_EQ(*result, type);
    }
    // The lookup is case-sensitive and covers only these seven, so webp is refused here even
    // though image_extension accepts it.
    for (const char* extension : {"webp", "", "PNG", "svg"}) {
        const auto result = image_content_type(extension);
        ASSERT_FALSE(result) << extension;
        EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
        EXPECT_EQ(result.error().message, std::string("unsupported image extension: ") + extension);
    }
}

}  // namespace
}  // namespace varnex
