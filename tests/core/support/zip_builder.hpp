// Assembles ZIP archives byte by byte for tests, so that every field is known and any of them
// can be damaged on purpose.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

namespace varnex::testing {

// Raw DEFLATE at libdeflate level 6, with no zlib or gzip wrapper. The buffer is sized to the
// compressor's bound and then cut to the length actually written.
inline std::string deflate_bytes(const std::string& data) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// Seeding libdeflate_crc32 with 0 gives the plain CRC-32 of the data, the same value crc32_of
// computes.
inline std::uint32_t crc_of(const std::string& data) { return libdeflate_crc32(0, data.data(), data.size()); }

// Every field is copied into the headers as set, and nothing checks one field against another. A
// test can change crc or a size after a factory call to get an entry whose headers disagree with
// its data.
struct TestEntry {
    std::string name;
    std::string stored;  // the bytes as stored (compressed when method is 8)
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint16_t flags = 0;
    std::uint16_t mod_time = 0x6b4a;
    std::uint16_t mod_date = 0x5a8c;
    std::uint16_t version_made_by = 0x031e;
    std::uint16_t version_needed = 20;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0100600u << 16;
    std::string local_extra;
    std::string central_extra;
    std::string comment;
    bool zip64 = false;       // sizes and offset go to ZIP64 extra fields
    bool descriptor = false;  // sizes and CRC follow the data in a signed descriptor
    std::optional<std::uint64_t> offset_override;  // central record's local header offset
};

// Method 0: both sizes equal the content length, and version_needed drops to 10.
inline TestEntry stored_entry(std::string name, const std::string& content) {
    TestEntry e;
    e.name = std::move(name);
    e.stored = content;
    e.method = 0;
    e.crc = crc_of(content);
    e.compressed_size = e.uncompressed_size = content.size();
    e.version_needed = 10;
    return e;
}

// The CRC and uncompressed size describe the content, while compressed_size is the length of the
// deflated bytes; version_needed keeps its default of 20.
inline TestEntry deflated_entry(std::string name, const std::string& content) {
    TestEntry e;
    e.name = std::move(name);
    e.stored = deflate_bytes(content);
    e.method = 8;
    e.crc = crc_of(content);
    e.compressed_size = e.stored.size();
    e.uncompressed_size = content.size();
    return e;
}

// A deflated entry of `repeats` copies of `block`, made from one compression of the block: each
// copy ends on a full flush, so its compressed form does not depend on what came before and
// repeats as it is. Entries inflating to gigabytes cost only their compressed bytes.
inline TestEntry repeated_deflated_entry(std::string name, const std::string& block, std::size_t repeats) {
    z_stream z{};
    // Negative window bits give raw DEFLATE with no zlib header, which is the form a ZIP entry
    // holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // The 64 spare bytes give the single deflate call room for the flush marker on top of the
    // compressed block.
    std::string flushed(deflateBound(&z, block.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = reinterpret_cast<Bytef*>(flushed.data());
    z.avail_out = static_cast<uInt>(flushed.size());
    // A full flush writes out all of the input byte-aligned and resets the history. No block is
    // marked final, so the copies can be joined into one stream.
    deflate(&z, Z_FULL_FLUSH);
    // Cuts the buffer down to the bytes actually produced.
    flushed.resize(flushed.size() - z.avail_out);
    deflateEnd(&z);
    TestEntry e;
    e.name = std::move(name);
    e.method = 8;
    e.stored.reserve(flushed.size() * repeats + 2);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < repeats; ++i) {
        e.stored += flushed;
        // Each call continues from the previous CRC, so after the loop crc is the CRC of the whole
        // repeated content, with no need to build that content.
        crc = libdeflate_crc32(crc, block.data(), block.size());
    }
    // Ends the stream. With repeats of 0 the entry is just these two bytes, inflates to nothing,
    // and has CRC 0.
    e.stored += std::string("\x03\x00", 2);  // an empty final block
    e.crc = crc;
    e.compressed_size = e.stored.size();
    // Widened before multiplying. A 1 MiB block repeated 4096 times gives 4 GiB, which is past 32
    // bits, so such entries also need zip64 set.
    e.uncompressed_size = std::uint64_t{block.size()} * repeats;
    return e;
}

// Appends the lowest `bytes` bytes, least significant first, and drops the higher bits: le(out,
// 0x1234, 2) gives 34 12.
inline void le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The header is a 2-byte ID and a 2-byte length; data longer than 65535 bytes has its length
// truncated by le.
inline std::string extra_block(std::uint16_t id, const std::string& data) {
    std::string out;
    le(out, id, 2);
    le(out, data.size(), 2);
    return out + data;
}

struct ZipOptions {
    bool zip64_end = false;  // ZIP64 end record and locator, with the plain record's fields saturated
    std::string comment;
    std::optional<std::uint64_t> entry_count;       // override of the end record's count
    std::optional<std::uint64_t> directory_offset;  // override of the end record's offset
};

// The local record (header, data, descriptor) of each entry, the central directory, the end.
inline std::string build_zip(const std::vector<TestEntry>& entries, const ZipOptions& options = {}) {
    // The local header offsets are recorded on the first pass, because the central records written
    // on the second pass must point back at them.
    std::string out;
    std::vector<std::uint64_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(out.size());
        std::string extra = e.local_extra;
        if (e.zip64) {
            std::string z;
            le(z, e.uncompressed_size, 8);
            le(z, e.compressed_size, 8);
            // The ZIP64 block comes first, ahead of any caller extra, and the descriptor width
            // check below relies on that position.
            extra = extra_block(1, z) + extra;
        }
        le(out, 0x04034b50, 4);
        le(out, e.version_needed, 2);
        le(out, e.flags, 2);
        le(out, e.method, 2);
        le(out, e.mod_time, 2);
        le(out, e.mod_date, 2);
        // zip64 is tested before descriptor, so a ZIP64 entry keeps 0xffffffff sizes even when it
        // also has a descriptor; only its CRC becomes zero.
        le(out, e.descriptor ? 0 : e.crc, 4);
        le(out, e.zip64 ? 0xffffffff : e.descriptor ? 0 : e.compressed_size, 4);
        le(out, e.zip64 ? 0xffffffff : e.descriptor ? 0 : e.uncompressed_size, 4);
        le(out, e.name.size(), 2);
        le(out, extra.size(), 2);
        out += e.name + extra + e.stored;
        if (e.descriptor) {
            // Sizes are 8 bytes when the local extra begins with ID 1 (bytes 01 00). That happens
            // when zip64 is set or when the caller's local_extra starts with such a block.
            const int width = extra.starts_with(std::string("\x01\x00", 2)) ? 8 : 4;
            le(out, 0x08074b50, 4);
            le(out, e.crc, 4);
            le(out, e.compressed_size, width);
            le(out, e.uncompressed_size, width);
        }
    }
    const std::uint64_t directory_offset = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // The override changes only where the central record points; the local header stays where
        // it was written.
        const std::uint64_t offset = e.offset_override.value_or(offsets[i]);
        std::string extra = e.central_extra;
        if (e.zip64) {
            std::string z;
            le(z, e.uncompressed_size, 8);
            le(z, e.compressed_size, 8);
            // The central ZIP64 block adds the offset, making 24 bytes, because the central
            // record's 32-bit offset field is saturated as well.
            le(z, offset, 8);
            extra = extra_block(1, z) + extra;
        }
        le(out, 0x02014b50, 4);
        le(out, e.version_made_by, 2);
        le(out, e.version_needed, 2);
        le(out, e.flags, 2);
        le(out, e.method, 2);
        le(out, e.mod_time, 2);
        le(out, e.mod_date, 2);
        le(out, e.crc, 4);
        le(out, e.zip64 ? 0xffffffff : e.compressed_size, 4);
        le(out, e.zip64 ? 0xffffffff : e.uncompressed_size, 4);
        le(out, e.name.size(), 2);
        le(out, extra.size(), 2);
        le(out, e.comment.size(), 2);
        le(out, 0, 2);
        le(out, e.internal_attributes, 2);
        le(out, e.external_attributes, 4);
        le(out, e.zip64 ? 0xffffffff : offset, 4);
        out += e.name + extra + e.comment;
    }
    const std::uint64_t directory_size = out.size() - directory_offset;
    // The count and offset can be overridden to damage the end record, but directory_size is
    // always the real size.
    const std::uint64_t count = options.entry_count.value_or(entries.size());
    const std::uint64_t cd_offset = options.directory_offset.value_or(directory_offset);
    if (options.zip64_end) {
        const std::uint64_t zip64_end = out.size();
        le(out, 0x06064b50, 4);
        // 44 is the number of bytes after the signature and this size field: 2+2+4+4+8+8+8+8.
        le(out, 44, 8);
        le(out, 0x032d, 2);
        le(out, 45, 2);
        le(out, 0, 4);
        le(out, 0, 4);
        le(out, count, 8);
        le(out, count, 8);
        le(out, directory_size, 8);
        le(out, cd_offset, 8);
        // The locator gives the ZIP64 end record's disk as 0, its offset, and a total of 1 disk.
        le(out, 0x07064b50, 4);
        le(out, 0, 4);
        le(out, zip64_end, 8);
        le(out, 1, 4);
    }
    le(out, 0x06054b50, 4);
    le(out, 0, 2);
    le(out, 0, 2);
    // Saturated fields send readers to the ZIP64 record. Without it, le truncates an entry_count
    // override above 65535 to 16 bits.
    le(out, options.zip64_end ? 0xffff : count, 2);
    le(out, options.zip64_end ? 0xffff : count, 2);
    le(out, options.zip64_end ? 0xffffffff : directory_size, 4);
    le(out, options.zip64_end ? 0xffffffff : cd_offset, 4);
    le(out, options.comment.size(), 2);
    out += options.comment;
    return out;
}

inline std::vector<std::uint8_t> to_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A file that cannot be opened yields an empty string.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // trunc replaces any earlier contents of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnex-test-XXXXXX").string();
        // mkdtemp rewrites the six X's in place, so it needs the writable buffer of `pattern`.
        path_ = ::mkdtemp(pattern.data());
    }
    // Copying is disabled so that only one object removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload stops the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // Only builds the path string; no file is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace varnex::testing
