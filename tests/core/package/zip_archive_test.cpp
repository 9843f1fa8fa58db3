/*
 * Exercises the Zip reader and writer end to end. Archives are assembled byte by byte with the
 * test-support builder, opened from memory or from a file, and checked entry by entry; others are
 * written anew or copied raw and then read back. Reading tests cover record fields, ZIP64 parsing,
 * and damaged input that must fail either at open or at the first read of an entry. They also
 * cover the chunked read path and the ceiling on what may be held in memory. Writing tests cover
 * fixed header options, raw copies that keep every stored byte, the partial archive an abandoned
 * writer leaves, and write failures. A memory-backed reader only views its bytes, so each test
 * keeps the source string alive for as long as its reader.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "package/zip_archive.hpp"
#include "support/peak_memory.hpp"
#include "support/zip_builder.hpp"

namespace varnex::zip {
namespace {

using varnex::testing::build_zip;
using varnex::testing::crc_of;
using varnex::testing::deflated_entry;
using varnex::testing::extra_block;
using varnex::testing::le;
using varnex::testing::PeakMemory;
using varnex::testing::read_file;
using varnex::testing::repeated_deflated_entry;
using varnex::testing::stored_entry;
using varnex::testing::TempDir;
using varnex::testing::TestEntry;
using varnex::testing::to_bytes;
using varnex::testing::write_file;
using varnex::testing::ZipOptions;

// Reinterprets the string's characters as bytes without copying, so the span is valid only while
// the string lives unchanged.
std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Copies bytes back into a string, so gtest can compare and print entry contents as text.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Uses EXPECT rather than ASSERT because ASSERT cannot return a value from a helper. On failure
// the error text is recorded and null comes back instead of a reader.
std::unique_ptr<ArchiveReader> open_or_fail(const std::string& bytes) {
    auto reader = ArchiveReader::open_memory(span_of(bytes));
    EXPECT_TRUE(reader) << reader.error().display();
    return reader ? std::move(*reader) : nullptr;
}
// The reader keeps a view of the bytes: a temporary would dangle.
std::unique_ptr<ArchiveReader> open_or_fail(std::string&&) = delete;

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ArchiveReader, ReadsEntriesAndTheirRecordsFromFileAndMemory) {
    // 5000 repeated bytes plus a six-byte tail give a deflated entry whose decompressed size,
    // 5006, is checked below. The local and central extra fields carry different payloads, so the
    // test can tell which of the two the reader reports.
    TestEntry deflated = deflated_entry("ppt/slides/slide1.xml", std::string(5000, 'x') + "<end/>");
    deflated.local_extra = extra_block(0xcafe, "local");
    deflated.central_extra = extra_block(0xcafe, "central");
    deflated.comment = "entry comment";
    deflated.internal_attributes = 1;
    // A stored entry with an empty body and a trailing slash, with directory bits in the high half
    // of its external attributes.
    TestEntry directory = stored_entry("ppt/media/", "");
    directory.external_attributes = (040755u << 16) | 0x10;
    // Index 0 is the stored content-types part, 1 the deflated slide, 2 the directory and 3 an
    // empty stored file; the archive also carries a comment after its end record.
    const std::string bytes = build_zip({stored_entry("[Content_Types].xml", "<Types/>"), deflated, directory,
                                         stored_entry("empty.bin", "")},
                                        {.comment = "archive comment"});
    // The same bytes are also written to disk, so one loop can check a file-backed and a
    // memory-backed reader alike.
    TempDir dir;
    write_file(dir.file("a.zip"), bytes);
    auto from_file = ArchiveReader::open_file(dir.file("a.zip"));
    ASSERT_TRUE(from_file) << from_file.error().display();

    auto from_memory = open_or_fail(bytes);
    for (const ArchiveReader* reader : {from_file->get(), from_memory.get()}) {
        ASSERT_EQ(reader->entry_count(), 4u);
        // Time, date, version and attributes were not set above, so the expected values are the
        // ones the builder fills in by default.
        const EntryInfo& e = reader->entry(1);
        EXPECT_EQ(e.name, "ppt/slides/slide1.xml");
        EXPECT_EQ(e.method, kMethodDeflate);
        EXPECT_EQ(e.mod_time, 0x6b4a);
        EXPECT_EQ(e.mod_date, 0x5a8c);
        EXPECT_EQ(e.version_made_by, 0x031e);
        EXPECT_EQ(e.internal_attributes, 1);
        EXPECT_EQ(e.external_attributes, 0100600u << 16);
        // The reader reports the central directory's copy of the extra field, not the local
        // header's.
        EXPECT_EQ(e.extra, extra_block(0xcafe, "central"));
        EXPECT_EQ(e.comment, "entry comment");
        EXPECT_EQ(e.uncompressed_size, 5006u);
        EXPECT_FALSE(e.is_directory());
        EXPECT_TRUE(reader->entry(2).is_directory());

        // Lookup is exact and case-sensitive.
        EXPECT_EQ(reader->find("ppt/media/"), 2u);
        EXPECT_EQ(reader->find("PPT/media/"), std::nullopt);

        auto slide = reader->read(1);
        ASSERT_TRUE(slide) << slide.error().display();
        EXPECT_EQ(text_of(*slide), std::string(5000, 'x') + "<end/>");
        EXPECT_EQ(text_of(*reader->read(0)), "<Types/>");
        // The directory and the zero-length file both read back as empty buffers.
        EXPECT_TRUE(reader->read(2)->empty());
        EXPECT_TRUE(reader->read(3)->empty());
    }
}

TEST(ArchiveReader, FindReturnsTheFirstOfDuplicateNames) {
    // Two entries share the name "a"; find must return index 0, not the later one.
    const std::string bytes = build_zip({stored_entry("a", "first"), stored_entry("a", "second")});
    auto reader = open_or_fail(bytes);
    ASSERT_EQ(reader->entry_count(), 2u);
    EXPECT_EQ(reader->find("a"), 0u);
}

TEST(ArchiveReader, ReadsZip64RecordsAndExtraFields) {
    // The zip64 flag makes the builder move sizes and offset into a ZIP64 extra field, and
    // zip64_end adds the ZIP64 end record and locator, so both ZIP64 parsing paths run.
    TestEntry big = deflated_entry("big.xml", std::string(3000, 'z'));
    big.zip64 = true;
    const std::string bytes = build_zip({stored_entry("first", "1"), big}, {.zip64_end = true});
    auto reader = open_or_fail(bytes);
    ASSERT_EQ(reader->entry_count(), 2u);
    const EntryInfo& e = reader->entry(1);
    // All three values must be recognised as coming from the ZIP64 extra field.
    EXPECT_TRUE(e.zip64_compressed && e.zip64_uncompressed && e.zip64_offset);
    EXPECT_EQ(e.uncompressed_size, 3000u);
    EXPECT_EQ(e.local_header_offset, 36u);  // after the first local record: 30 + 5 + 1
    EXPECT_EQ(text_of(*reader->read(1)), std::string(3000, 'z'));
}

TEST(ArchiveReader, FindsTheEndRecordPastAFakeSignatureInTheComment) {
    // Puts the end-of-central-directory signature in the archive comment, followed by 30 zero
    // bytes: 34 bytes in all. Read as an end record with a zero comment length, it would span 22
    // bytes and stop 12 bytes short of the file end. The reader therefore has to go on to the
    // genuine record in front of the comment.
    std::string fake;
    le(fake, 0x06054b50, 4);
    fake += std::string(30, '\0');
    const std::string bytes = build_zip({stored_entry("a", "x")}, {.comment = fake});
    auto reader = open_or_fail(bytes);
    ASSERT_EQ(reader->entry_count(), 1u);
    EXPECT_EQ(text_of(*reader->read(0)), "x");
}

TEST(ArchiveReader, InflatesHighRatioEntriesBeyondTheFirstBuffer) {
    // 12 MiB of zeros deflate to a few KiB: the output buffer has to grow several times.
    const std::string zeros(12u << 20, '\0');
    const std::string bytes = build_zip({deflated_entry("zeros.bin", zeros)});
    auto reader = open_or_fail(bytes);
    auto content = reader->read(0);
    ASSERT_TRUE(content) << content.error().display();
    // The size is compared first so that a mismatch gives a short message before the full content
    // comparison.
    EXPECT_EQ(content->size(), zeros.size());
    EXPECT_EQ(text_of(*content), zeros);
}

// How a damaged archive fails: at opening, or when one entry is read.
struct DamageCase {
    const char* what;
    // Built lazily per case; some cases capture the valid archive by reference and cut it.
    std::function<std::string()> archive;
    // When true, open_memory itself must fail; otherwise opening succeeds and read(0) must fail.
    bool fails_at_open;
    ErrorKind kind;
    // Only the start of the message is compared, so a case can leave out entry names or trailing
    // detail.
    const char* message_prefix;
};

// Builds a deflated part.xml and then lets the callback alter it after the builder has computed
// its CRC and sizes. A stored entry follows it, so damage that reaches past part.xml's data lands
// in another record rather than in the central directory.
std::string with_entry(std::function<void(TestEntry&)> damage, std::string content = "hello hello hello") {
    TestEntry e = deflated_entry("part.xml", content);
    damage(e);
    return build_zip({e, stored_entry("after", "tail")});
}

TEST(ArchiveReader, RefusesDamagedArchives) {
    // Reference archive for the truncation cases below.
    const std::string valid = build_zip({stored_entry("a.xml", "<a/>"), deflated_entry("b.xml", "<b>text</b>")});
    // The cases include "truncated central directory", which keeps the first 80 bytes plus the
    // final 22-byte end record. The offset and size that end record declares then run past the
    // shortened file.
    const DamageCase cases[] = {
        {"empty file", [] { return std::string(); }, true, ErrorKind::Zip,
         "invalid Zip archive: could not find central directory end"},
        {"not a zip", [] { return std::string(1000, 'n'); }, true, ErrorKind::Zip,
         "invalid Zip archive: could not find central directory end"},
        {"truncated before the end record", [&] { return valid.substr(0, valid.size() - 10); }, true, ErrorKind::Zip,
         "invalid Zip archive"},
        {"truncated central directory", [&] { return valid.substr(0, 80) + valid.substr(valid.size() - 22); }, true,
         ErrorKind::Zip, "invalid Zip archive: central directory out of bounds"},
        {"directory offset past the end",
         [] { return build_zip({stored_entry("a", "x")}, {.directory_offset = 0x7fffff00}); }, true, ErrorKind::Zip,
         "invalid Zip archive: central directory out of bounds"},
        {"directory offset into the entry data",
         [] { return build_zip({stored_entry("a", "x")}, {.directory_offset = 4}); }, true, ErrorKind::Zip,
         "invalid Zip archive: bad central directory entry signature"},
        {"count larger than the directory holds",
         [] { return build_zip({stored_entry("a", "x")}, {.entry_count = 1000}); }, true, ErrorKind::Zip,
         "invalid Zip archive: entry count does not fit the central directory"},
        {"huge ZIP64 count",
         [] { return build_zip({stored_entry("a", "x")}, {.zip64_end = true, .entry_count = 1ull << 60}); }, true,
         ErrorKind::Zip, "invalid Zip archive: entry count does not fit the central directory"},
        {"ZIP64 locator pointing nowhere",
         [] {
             std::string z = build_zip({stored_entry("a", "x")}, {.zip64_end = true});
             // With no comment, the classic end record is the last 22 bytes, and the 20-byte ZIP64
             // locator sits just before it. The locator's 8-byte offset occupies its bytes 8 to
             // 15, so its top byte is at size - 22 - 20 + 15, which is size - 22 - 5. Setting that
             // byte to 0x7f moves the offset far past the file.
             z[z.size() - 22 - 5] = 0x7f;  // top byte of the locator's offset of the ZIP64 end record
             return z;
         },
         true, ErrorKind::Zip, "invalid Zip archive: ZIP64 end record out of bounds"},
        {"ZIP64 sizes missing from the extra field",
         [] {
             TestEntry e = stored_entry("a", "x");
             // 0xffffffff in a 32-bit size field says the real value lives in a ZIP64 extra field,
             // which this entry lacks, so opening must fail.
             e.compressed_size = 0xffffffff;
             return build_zip({e});
         },
         true, ErrorKind::Zip, "invalid Zip archive: missing or short ZIP64 extra field"},
        {"declared size far beyond what deflate can produce",
         [] {
             return with_entry([](TestEntry& e) {
                 // Declares 1 TiB of output against a handful of deflate bytes.
                 e.zip64 = true;
                 e.uncompressed_size = 1ull << 40;
             });
         },
         false, ErrorKind::Zip,
         "declared size of entry part.xml exceeds"},
        {"stored entry with differing sizes",
         [] {
             TestEntry e = stored_entry("s", "abc");
             // Declares 1 GiB for a 3-byte stored body, although a stored entry's two sizes must
             // be equal.
             e.uncompressed_size = 1u << 30;
             return build_zip({e});
         },
         false, ErrorKind::Zip, "stored entry s has differing sizes"},
        {"encrypted flag", [] { return with_entry([](TestEntry& e) { e.flags |= 1; }); }, false, ErrorKind::Zip,
         "encrypted entry"},
        {"unsupported method", [] { return with_entry([](TestEntry& e) { e.method = 12; }); }, false, ErrorKind::Zip,
         "unsupported compression method 12"},
        {"wrong CRC", [] { return with_entry([](TestEntry& e) { e.crc ^= 1; }); }, false, ErrorKind::Io,
         "CRC-32 mismatch in entry part.xml"},
        {"corrupt deflate data", [] { return with_entry([](TestEntry& e) { e.stored[0] = '\xff'; }); }, false,
         ErrorKind::Io, "corrupt deflate stream"},
        {"deflate yields less than declared",
         [] { return with_entry([](TestEntry& e) { e.uncompressed_size += 1; }); }, false, ErrorKind::Io,
         "entry part.xml does not decompress to its declared size"},
        {"deflate yields more than declared",
         [] { return with_entry([](TestEntry& e) { e.uncompressed_size -= 1; }); }, false, ErrorKind::Io,
         "entry part.xml does not decompress to its declared size"},
        {"compressed size reaching into the next entry",
         [] { return with_entry([](TestEntry& e) { e.compressed_size += 20; }); }, false, ErrorKind::Zip,
         "entry data out of bounds"},
        {"local header offset past the central directory",
         [] { return with_entry([](TestEntry& e) { e.offset_override = 5000; }); }, false, ErrorKind::Zip,
         "local header of entry part.xml out of bounds"},
        {"local header offset inside another entry's data",
         [] { return with_entry([](TestEntry& e) { e.offset_override = 1; }); }, false, ErrorKind::Zip,
         "bad local header signature"},
        {"two entries sharing one local header",
         [] {
             TestEntry twin = stored_entry("twin", "data");
             // Points the second entry's local header at offset 0, the first entry's header. Both
             // bodies are four bytes long, so the two records coincide, and reading entry 0 is
             // refused.
             twin.offset_override = 0;
             return build_zip({stored_entry("a", "data"), twin});
         },
         false, ErrorKind::Zip, "overlapping entries"},
        {"local header claiming more room than the entry has",
         [] {
             // An empty body keeps part.xml's record short. The local extra-field length is the
             // little-endian 16-bit field at bytes 28 and 29 of the first local header. Setting
             // its low byte to 0x7f claims 127 extra bytes, far more than the entry's record has
             // room for.
             std::string z = with_entry([](TestEntry&) {}, "");
             z[28] = '\x7f';  // the local extra field length
             return z;
         },
         false, ErrorKind::Zip, "local header of entry part.xml out of bounds"},
    };
    // Each case builds its bytes afresh. Open failures are checked and the loop moves on;
    // otherwise the damage must surface on reading entry 0, which in the with_entry cases is the
    // damaged part.xml.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.archive();
        auto reader = ArchiveReader::open_memory(span_of(bytes));
        if (c.fails_at_open) {
            ASSERT_FALSE(reader);
            EXPECT_EQ(reader.error().kind, c.kind);
            EXPECT_TRUE(reader.error().message.starts_with(c.message_prefix)) << reader.error().message;
            continue;
        }
        ASSERT_TRUE(reader) << reader.error().display();
        auto content = (*reader)->read(0);
        ASSERT_FALSE(content);
        EXPECT_EQ(content.error().kind, c.kind);
        EXPECT_TRUE(content.error().message.starts_with(c.message_prefix)) << content.error().message;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading chunk by chunk, and the ceiling on what is held

// Part-like text that deflate cannot reduce to a few long matches.
std::string numbered_lines(std::size_t size) {
    std::string text;
    // The multiply-and-modulo scatters the line numbers, so neighbouring lines differ and deflate
    // finds only short matches.
    for (std::size_t i = 0; text.size() < size; ++i) text += fmt::format("<a:t>line {} of the part</a:t>\n", i * 7919 % 100003);
    // Cuts the last line so the result is exactly size bytes long.
    text.resize(size);
    return text;
}

// Gathers everything read_chunks hands over, along with the number of callbacks and the size of
// the biggest chunk, so tests can check both content and chunk bounds.
struct Chunks {
    std::string bytes;
    std::size_t count = 0;
    std::size_t largest = 0;
};

// The consumer always returns success, so any failure here comes from the reader and is passed on
// by VARNEX_TRY.
Result<Chunks> read_in_chunks(const ArchiveReader& reader, std::size_t index) {
    Chunks chunks;
    VARNEX_TRY(reader.read_chunks(index, [&](std::span<const std::uint8_t> chunk) -> Status {
        chunks.bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        ++chunks.count;
        chunks.largest = std::max(chunks.largest, chunk.size());
        return {};
    }));
    return chunks;
}

TEST(ArchiveReader, ReadChunksHandsOverWhatReadReturnsAPieceAtATime) {
    // 3 MiB of varied text. Slices of it give entries below and above the 256 KiB chunk bound
    // checked below, stored and deflated, as well as an empty entry, a directory and an entry with
    // ZIP64 fields.
    const std::string large = numbered_lines(3u << 20);
    TestEntry large_zip64 = deflated_entry("zip64.xml", large.substr(0, 700u << 10));
    large_zip64.zip64 = true;
    const std::string bytes = build_zip({stored_entry("[Content_Types].xml", "<Types/>"),
                                         deflated_entry("slide.xml", large.substr(0, 5000)),
                                         stored_entry("image.png", large.substr(1u << 20, 700u << 10)),
                                         deflated_entry("big.xml", large), deflated_entry("empty.xml", ""),
                                         stored_entry("ppt/", ""), large_zip64});
    TempDir dir;
    write_file(dir.file("a.zip"), bytes);
    auto from_file = ArchiveReader::open_file(dir.file("a.zip"));
    ASSERT_TRUE(from_file);
    auto from_memory = open_or_fail(bytes);
    for (const ArchiveReader* reader : {from_file->get(), from_memory.get()}) {
        // For each entry, the streamed bytes must equal what read returns. No chunk may exceed 256
        // KiB, and anything larger than that must arrive in more than one piece.
        for (std::size_t i = 0; i < reader->entry_count(); ++i) {
            SCOPED_TRACE(reader->entry(i).name);
            auto whole = reader->read(i);
            ASSERT_TRUE(whole) << whole.error().display();
            auto chunks = read_in_chunks(*reader, i);
            ASSERT_TRUE(chunks) << chunks.error().display();
            EXPECT_EQ(chunks->bytes, text_of(*whole));
            EXPECT_LE(chunks->largest, 256u << 10);
            if (whole->size() > (256u << 10)) EXPECT_GT(chunks->count, 1u);
        }
    }
    // A consumer's failure ends the reading and comes back as it was.
    std::size_t calls = 0;
    // Entry 3 is the 3 MiB big.xml, so more chunks would follow. A single call shows that reading
    // stopped at the consumer's first error and passed that error back unchanged.
    auto stopped = from_memory->read_chunks(3, [&](std::span<const std::uint8_t>) -> Status {
        ++calls;
        return invalid_input("enough");
    });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().display(), "invalid input: enough");
    EXPECT_EQ(calls, 1u);
}

TEST(ArchiveReader, ReadChunksFailsAsReadDoes) {
    // Each damage is applied to part.xml through with_entry, once with a small body and once with
    // a large one.
    struct Damage {
        const char* what;
        std::function<void(TestEntry&)> damage;
        ErrorKind kind;
        const char* message;
    };
    // One case, "declared size beyond what deflate can produce", sets a declared size tied to the
    // compressed size, above what the reader accepts for that much deflate data; it is refused as
    // a Zip error, not an Io one.
    const Damage cases[] = {
        {"wrong CRC", [](TestEntry& e) { e.crc ^= 1; }, ErrorKind::Io, "CRC-32 mismatch in entry part.xml"},
        {"corrupt first block", [](TestEntry& e) { e.stored[0] = '\xff'; }, ErrorKind::Io,
         "corrupt deflate stream in entry part.xml"},
        {"stream cut short",
         [](TestEntry& e) {
             // Keeps the first half of the deflate data and makes the declared compressed size
             // agree, so the stream ends early instead of running into the next record.
             e.stored.resize(e.stored.size() / 2);
             e.compressed_size = e.stored.size();
         },
         ErrorKind::Io, "corrupt deflate stream in entry part.xml"},
        {"yields less than declared", [](TestEntry& e) { e.uncompressed_size += 1; }, ErrorKind::Io,
         "entry part.xml does not decompress to its declared size"},
        {"yields more than declared", [](TestEntry& e) { e.uncompressed_size -= 1; }, ErrorKind::Io,
         "entry part.xml does not decompress to its declared size"},
        {"declared size beyond what deflate can produce",
         [](TestEntry& e) { e.uncompressed_size = e.compressed_size * 1032 + 1025; }, ErrorKind::Zip,
         "declared size of entry part.xml exceeds what its data can hold"},
        {"encrypted", [](TestEntry& e) { e.flags |= 1; }, ErrorKind::Zip, "encrypted entry part.xml"},
    };
    // Under a chunk the entry is inflated in one go; above it, streamed.
    for (const std::string& content : {numbered_lines(4000), numbered_lines(1u << 20)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}, {} bytes", c.what, content.size()));
            const std::string bytes = with_entry(c.damage, content);
            auto reader = open_or_fail(bytes);
            // Both paths run against the same reader and must agree on the kind and on the full
            // message, not just a prefix.
            auto whole = reader->read(0);
            auto chunks = read_in_chunks(*reader, 0);
            ASSERT_FALSE(whole);
            ASSERT_FALSE(chunks);
            EXPECT_EQ(whole.error().kind, c.kind);
            EXPECT_EQ(chunks.error().kind, c.kind);
            EXPECT_EQ(whole.error().message, c.message);
            EXPECT_EQ(chunks.error().message, c.message);
        }
    }
}

TEST(ArchiveReader, AnEntryPastTheCeilingIsStreamedButNeverHeld) {
    // 1 MiB of repeating paragraph markup, which deflate shrinks very far.
    std::string block;
    while (block.size() < (1u << 20)) block += "<a:p><a:r><a:t>Paragraph</a:t></a:r></a:p>";
    block.resize(1u << 20);
    // With the 256 MiB ceiling named in the error message below and a 1 MiB block, this is 256.
    // at.xml inflates to exactly the ceiling, and past.xml to one block more.
    const std::size_t blocks = kPartSizeCeiling / block.size();
    const std::string bytes = build_zip({repeated_deflated_entry("at.xml", block, blocks),
                                         repeated_deflated_entry("past.xml", block, blocks + 1)});
    ASSERT_LT(bytes.size(), 2u << 20);  // a bomb: 512 MiB from a few hundred KiB
    auto reader = open_or_fail(bytes);

    // Memory growth is measured from here, across the refused read and the streaming of all of
    // past.xml.
    const PeakMemory peak;
    auto refused = reader->read(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "zip error: entry past.xml is larger than the 256 MiB limit for a part held in memory");
    // check_holdable gives the same refusal as read, so a caller can ask before reading.
    EXPECT_EQ(reader->check_holdable(1).error().message, refused.error().message);
    std::uint64_t streamed = 0;
    auto digest = reader->read_chunks(1, [&](std::span<const std::uint8_t> chunk) -> Status {
        // Every chunk is a piece of the repeated block.
        const std::size_t at = streamed % block.size();
        if (std::memcmp(chunk.data(), block.data() + at, std::min(chunk.size(), block.size() - at)) != 0)
            return io_error("unexpected bytes");
        streamed += chunk.size();
        return {};
    });
    ASSERT_TRUE(digest) << digest.error().display();
    // Every byte is still delivered: 256 blocks plus one, 257 MiB in all.
    EXPECT_EQ(streamed, kPartSizeCeiling + block.size());
    // growth() is empty where peak memory cannot be measured. When it is present, streaming 257
    // MiB must raise it by less than 16 MiB.
    if (const auto growth = peak.growth()) EXPECT_LT(*growth, 16u << 20);

    // Exactly at the ceiling is still held.
    EXPECT_TRUE(reader->check_holdable(0));
    auto held = reader->read(0);
    ASSERT_TRUE(held) << held.error().display();
    EXPECT_EQ(held->size(), kPartSizeCeiling);
}

TEST(ArchiveReader, StoredBytesPastTheCeilingAreNotHeldEither) {
    // Declares a kilobyte, but its data runs on past the ceiling (a hole in a sparse file, no
    // disk taken): inflating it whole would hold every byte of it.
    TestEntry padded = deflated_entry("padded.xml", "");
    // No data bytes are kept in the built archive; on disk the data region becomes a file hole.
    padded.stored.clear();
    // Stored data one byte past the ceiling, while the declared output is only 1 KiB.
    padded.compressed_size = kPartSizeCeiling + 1;
    padded.uncompressed_size = 1024;
    // The local header is 30 fixed bytes plus the name; this entry has no extra field.
    const std::size_t header = 30 + padded.name.size();
    // The central directory is placed after the whole claimed data region.
    const std::string bytes = build_zip({padded}, {.directory_offset = header + padded.compressed_size});
    TempDir dir;
    {
        // Writes the local header, seeks over compressed_size bytes, then writes the rest of the
        // built bytes (the central directory and end record). This leaves a hole where the data
        // would be.
        std::ofstream out(dir.file("padded.zip"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(header));
        out.seekp(static_cast<std::streamoff>(header + padded.compressed_size));
        out.write(bytes.data() + header, static_cast<std::streamsize>(bytes.size() - header));
    }
    auto reader = ArchiveReader::open_file(dir.file("padded.zip"));
    ASSERT_TRUE(reader) << reader.error().display();
    // The entry's layout is accepted; only holding it in memory is refused.
    ASSERT_TRUE((*reader)->locate(0));
    auto refused = (*reader)->read(0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "zip error: entry padded.xml is larger than the 256 MiB limit for a part held in memory");
}

TEST(ArchiveReader, MissingFileIsAnIoError) {
    // The error text is the operating system's message followed by its error number.
    auto reader = ArchiveReader::open_file("/nonexistent/varnex/none.zip");
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().kind, ErrorKind::Io);
    EXPECT_EQ(reader.error().message, "No such file or directory (os error 2)");
}

// ---------------------------------------------------------------------------------------------
// Writing

// The bytes of one entry's local record in an archive (header, data, descriptor).
std::string local_record(const ArchiveReader& reader, const std::string& bytes, std::size_t index) {
    // locate gives the local header's start, and record_end gives where the record ends after any
    // data descriptor. The substring between them is the raw record.
    auto loc = reader.locate(index);
    EXPECT_TRUE(loc) << loc.error().display();
    auto end = reader.record_end(index, *loc);
    EXPECT_TRUE(end) << end.error().display();
    return bytes.substr(loc->header_offset, *end - loc->header_offset);
}

// Compares every central directory field except local_header_offset, which a copy is expected to
// change.
void expect_same_record_but_offset(const EntryInfo& a, const EntryInfo& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.version_made_by, b.version_made_by);
    EXPECT_EQ(a.version_needed, b.version_needed);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.mod_time, b.mod_time);
    EXPECT_EQ(a.mod_date, b.mod_date);
    EXPECT_EQ(a.crc32, b.crc32);
    EXPECT_EQ(a.compressed_size, b.compressed_size);
    EXPECT_EQ(a.uncompressed_size, b.uncompressed_size);
    EXPECT_EQ(a.internal_attributes, b.internal_attributes);
    EXPECT_EQ(a.external_attributes, b.external_attributes);
    EXPECT_EQ(a.comment, b.comment);
}

TEST(ArchiveWriter, NewEntriesCarryTheFixedOptions) {
    TempDir dir;
    const std::string path = dir.file("new.zip");
    {
        auto writer = ArchiveWriter::create(path);
        ASSERT_TRUE(writer);
        ASSERT_TRUE((*writer)->add_entry("stored.xml", kMethodStored, std::string_view("<s/>")));
        ASSERT_TRUE((*writer)->add_entry("deflated.xml", kMethodDeflate, std::string_view("<d>dddddddddd</d>")));
        ASSERT_TRUE((*writer)->add_entry("empty", kMethodDeflate, std::string_view()));
        // The one non-ASCII name, and so the only entry expected to carry the UTF-8 flag below.
        ASSERT_TRUE((*writer)->add_entry("ppt/média.xml", kMethodStored, std::string_view("u")));
        ASSERT_TRUE((*writer)->add_directory("ppt/"));
        // Method 12 is refused with a Zip error, and the writer still completes with finish
        // afterwards.
        auto refused = (*writer)->add_entry("x", 12, std::string_view("x"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::Zip);
        EXPECT_EQ(refused.error().message, "unsupported compression method 12");
        ASSERT_TRUE((*writer)->finish());
    }
    const std::string bytes = read_file(path);
    auto reader = open_or_fail(bytes);
    // Five entries: the refused one left nothing behind.
    ASSERT_EQ(reader->entry_count(), 5u);
    const char* names[] = {"stored.xml", "deflated.xml", "empty", "ppt/média.xml", "ppt/"};
    const std::uint16_t methods[] = {kMethodStored, kMethodDeflate, kMethodDeflate, kMethodStored, kMethodStored};
    for (std::size_t i = 0; i < 5; ++i) {
        const EntryInfo& e = reader->entry(i);
        EXPECT_EQ(e.name, names[i]);
        EXPECT_EQ(e.method, methods[i]) << e.name;
        // Every new entry carries the same fixed date and time, no flag but UTF-8, and an empty
        // extra field, whatever its content.
        EXPECT_EQ(e.mod_date, 0x21);
        EXPECT_EQ(e.mod_time, 0);
        EXPECT_EQ(e.flags & ~kFlagUtf8, 0) << e.name;
        EXPECT_EQ((e.flags & kFlagUtf8) != 0, i == 3) << e.name;
        EXPECT_EQ(e.version_made_by >> 8, 3);
        EXPECT_EQ(e.external_attributes >> 16, i == 4 ? 040644u : 0100644u) << e.name;
        EXPECT_TRUE(e.extra.empty());
        // Each entry must also read back, so its stored CRC and sizes agree with its data.
        EXPECT_TRUE(reader->read(i)) << e.name;
    }
    EXPECT_EQ(text_of(*reader->read(1)), "<d>dddddddddd</d>");
    // No data descriptors: sizes and CRC sit in the local header.
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The CRC field sits at byte 14 of the first local header, which belongs to stored.xml.
    std::uint32_t local_crc;
    std::memcpy(&local_crc, bytes.data() + 14, 4);
    EXPECT_EQ(local_crc, crc_of("<s/>"));
}

TEST(ArchiveWriter, RawCopyKeepsEveryStoredByte) {
    TestEntry with_descriptor = deflated_entry("descriptor.xml", std::string(400, 'q'));
    with_descriptor.descriptor = true;
    with_descriptor.flags = kFlagDataDescriptor;
    // The local and central extra fields use the same id but differ in length, and the entry has a
    // comment, so a copy has to keep each exactly as found.
    TestEntry with_extras = deflated_entry("extras.xml", "<x>extras</x>");
    with_extras.local_extra = extra_block(0x5455, "\x03\x01\x02\x03\x04\x05\x06\x07\x08");
    with_extras.central_extra = extra_block(0x5455, "\x03\x01\x02\x03\x04");
    with_extras.comment = "kept";
    // Raw copying moves an encrypted entry's bytes without decoding them, so it can be copied even
    // though read refuses it.
    TestEntry encrypted = stored_entry("secret.bin", "ciphertext");
    encrypted.flags = kFlagEncrypted;
    TestEntry zip64 = deflated_entry("zip64.xml", std::string(100, 'w'));
    zip64.zip64 = true;
    // ZIP64 in the local header only: the descriptor's sizes take 8 bytes.
    TestEntry local64 = stored_entry("local64.bin", "wide descriptor");
    // A ZIP64 extra field with header id 1 holding the 8-byte uncompressed and compressed sizes,
    // in the local header only.
    std::string sizes;
    le(sizes, local64.uncompressed_size, 8);
    le(sizes, local64.compressed_size, 8);
    local64.local_extra = extra_block(1, sizes);
    local64.descriptor = true;
    local64.flags = kFlagDataDescriptor;
    // Entry 0 is left out of every copy below, so each other record moves to a lower offset.
    const std::string input = build_zip({stored_entry("skipped", "not copied"), with_descriptor, with_extras,
                                         encrypted, zip64, local64});
    TempDir dir;
    write_file(dir.file("in.zip"), input);
    auto from_file = ArchiveReader::open_file(dir.file("in.zip"));
    ASSERT_TRUE(from_file);
    auto from_memory = open_or_fail(input);
    // The records reach exactly to the end of their descriptors.
    EXPECT_EQ(local_record(*from_memory, input, 1).size(), 30 + 14 + with_descriptor.stored.size() + 16);
    // 30 header bytes, 11 name bytes, a 20-byte extra (4-byte header plus two 8-byte sizes), the
    // data, and a 24-byte descriptor whose two sizes take 8 bytes each.
    EXPECT_EQ(local_record(*from_memory, input, 5).size(), 30 + 11 + 20 + local64.stored.size() + 24);

    // Copying every entry but the first moves each one to a new offset, into a file or memory.
    for (const auto [source, in_memory] : {std::pair{from_file->get(), false}, std::pair{from_memory.get(), false},
                                           std::pair{from_file->get(), true}, std::pair{from_memory.get(), true}}) {
        // Each source, file-backed or memory-backed, is copied once into a file and once into
        // memory.
        SCOPED_TRACE(in_memory ? "into memory" : "into a file");
        const std::string path = dir.file("out.zip");
        std::string output;
        {
            auto writer = in_memory ? ArchiveWriter::create_in_memory() : std::move(*ArchiveWriter::create(path));
            for (std::size_t i = 1; i < source->entry_count(); ++i) ASSERT_TRUE(writer->copy_raw(*source, i)) << i;
            EXPECT_TRUE(writer->take_bytes().empty());  // nothing to take before the end
            ASSERT_TRUE(writer->finish());
            output = in_memory ? text_of(writer->take_bytes()) : read_file(path);
            // Once finished, the writer refuses further copies.
            EXPECT_FALSE(writer->copy_raw(*source, 1));
        }
        auto copy = open_or_fail(output);
        ASSERT_EQ(copy->entry_count(), source->entry_count() - 1);
        for (std::size_t i = 0; i < copy->entry_count(); ++i) {
            SCOPED_TRACE(copy->entry(i).name);
            // Copy index i corresponds to source index i + 1.
            expect_same_record_but_offset(source->entry(i + 1), copy->entry(i));
            // Local records, data and descriptors included, must match byte for byte.
            EXPECT_EQ(local_record(*copy, output, i), local_record(*source, input, i + 1));
            EXPECT_LT(copy->entry(i).local_header_offset, source->entry(i + 1).local_header_offset);
        }
        // The central extra of extras.xml keeps its own, shorter form.
        EXPECT_EQ(copy->entry(1).extra, with_extras.central_extra);
        // The ZIP64 block keeps its layout; only the offset inside it changes.
        const EntryInfo& z = copy->entry(3);
        EXPECT_TRUE(z.zip64_offset);
        EXPECT_EQ(z.extra.size(), source->entry(4).extra.size());
        // The ZIP64 extra starts with a 4-byte header and the two 8-byte sizes; those 20 bytes
        // stay equal, and the offset after them is rewritten.
        EXPECT_EQ(z.extra.substr(0, 20), source->entry(4).extra.substr(0, 20));
        EXPECT_EQ(text_of(*copy->read(3)), std::string(100, 'w'));
        // Copy entry 0 is descriptor.xml, which must still inflate.
        EXPECT_EQ(text_of(*copy->read(0)), std::string(400, 'q'));
    }
}

TEST(ArchiveWriter, RawCopyAcrossFilesystemsFallsBackToBufferedCopy) {
    // The kernel refuses copy_file_range between a tmpfs and another filesystem type.
    if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    // The process id keeps concurrent test runs from sharing one file.
    const std::string shm_path = "/dev/shm/varnex-raw-copy-" + std::to_string(::getpid()) + ".zip";
    const std::string input = build_zip({deflated_entry("a.xml", std::string(3u << 20, 'a') + "end"),
                                         stored_entry("b.bin", "bbbb")});
    write_file(shm_path, input);
    auto source = ArchiveReader::open_file(shm_path);
    std::filesystem::remove(shm_path);  // the open descriptor keeps the data
    ASSERT_TRUE(source);
    TempDir dir;
    const std::string path = dir.file("out.zip");
    {
        auto writer = ArchiveWriter::create(path);
        ASSERT_TRUE(writer);
        // Copied in reverse order, so each record lands at a different offset than it had in the
        // source.
        ASSERT_TRUE((*writer)->copy_raw(**source, 1));
        ASSERT_TRUE((*writer)->copy_raw(**source, 0));
        ASSERT_TRUE((*writer)->finish());
    }
    const std::string output = read_file(path);
    auto copy = open_or_fail(output);
    ASSERT_EQ(copy->entry_count(), 2u);
    EXPECT_EQ(local_record(*copy, output, 0), local_record(**source, input, 1));
    EXPECT_EQ(local_record(*copy, output, 1), local_record(**source, input, 0));
    EXPECT_EQ(text_of(*copy->read(1)), std::string(3u << 20, 'a') + "end");
}

TEST(ArchiveWriter, AnAbandonedArchiveListsTheEntriesCompletedSoFar) {
    TestEntry damaged = stored_entry("third", "333");
    // The third entry's header offset points 1 MiB in, past the end of this small archive, so
    // copying it fails.
    damaged.offset_override = 1u << 20;  // beyond the archive
    const std::string input = build_zip({stored_entry("first", "1"), stored_entry("second", "22"), damaged});
    auto source = open_or_fail(input);
    TempDir dir;
    const std::string path = dir.file("partial.zip");
    {
        auto writer = ArchiveWriter::create(path);
        ASSERT_TRUE(writer);
        ASSERT_TRUE((*writer)->copy_raw(*source, 0));
        ASSERT_TRUE((*writer)->copy_raw(*source, 1));
        auto failed = (*writer)->copy_raw(*source, 2);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ErrorKind::Zip);
        // Dropped without finish(): the destructor closes the archive.
    }
    // The writer's destructor wrote a central directory for the two completed copies, so the file
    // opens as a valid archive.
    const std::string bytes = read_file(path);
    auto partial = open_or_fail(bytes);
    ASSERT_EQ(partial->entry_count(), 2u);
    EXPECT_EQ(partial->entry(1).name, "second");
    EXPECT_EQ(text_of(*partial->read(1)), "22");
}

TEST(ArchiveWriter, FailingToCloseAnAbandonedArchivePrintsOneLine) {
    ::testing::internal::CaptureStderr();
    {
        // /dev/full opens normally, but each write to it fails for lack of space.
        auto writer = ArchiveWriter::create("/dev/full");
        ASSERT_TRUE(writer);
        // add_entry succeeds because its bytes are still buffered; the write failure shows up only
        // when the destructor closes the archive.
        ASSERT_TRUE((*writer)->add_entry("a", kMethodStored, std::string_view("buffered, not yet written")));
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(printed.empty());
    // The only newline is the last character, so exactly one line was printed.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    EXPECT_NE(printed.find("/dev/full"), std::string::npos) << printed;
}

TEST(ArchiveWriter, FinishReportsAWriteFailureAsZipError) {
    auto writer = ArchiveWriter::create("/dev/full");
    ASSERT_TRUE(writer);
    // With nothing added, finish still has to write the end of the archive, which fails. A write
    // failure is reported as a Zip error, while failing to create the file is an Io error.
    auto finished = (*writer)->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, ErrorKind::Zip);
    EXPECT_EQ(finished.error().message, "No space left on device (os error 28)");
}

TEST(ArchiveWriter, ManyEntriesGetZip64EndRecords) {
    TempDir dir;
    const std::string path = dir.file("many.zip");
    // 70000 is more than the 65535 that the classic end record's 16-bit entry count can hold, so
    // the writer has to add ZIP64 end records.
    constexpr std::size_t kCount = 70000;
    {
        auto writer = ArchiveWriter::create(path);
        ASSERT_TRUE(writer);
        for (std::size_t i = 0; i < kCount; ++i)
            ASSERT_TRUE((*writer)->add_entry(std::to_string(i), kMethodStored, std::string_view()));
        ASSERT_TRUE((*writer)->finish());
    }
    const std::string bytes = read_file(path);
    auto reader = open_or_fail(bytes);
    ASSERT_EQ(reader->entry_count(), kCount);
    EXPECT_EQ(reader->entry(kCount - 1).name, std::to_string(kCount - 1));
}

TEST(ArchiveWriter, CreateFailureIsAnIoError) {
    // A missing parent directory fails at create, before anything is written.
    auto writer = ArchiveWriter::create("/nonexistent/varnex/out.zip");
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().kind, ErrorKind::Io);
    EXPECT_EQ(writer.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace varnex::zip
