/*
 * Reads and writes Zip archives, including ZIP64 records, over a file descriptor or a byte buffer.
 * ArchiveReader finds the end record, parses every central record into an EntryInfo, and gives
 * each entry a byte limit from the neighbouring header offsets. It then reads entries whole
 * through libdeflate or in chunks through zlib, checking sizes, bounds and CRC-32. ArchiveWriter
 * appends new stored or deflated entries with a fixed date and mode, or copies raw entry records
 * from a reader. Adjacent raw copies merge into one pending copy sent by copy_file_range or a
 * buffer. finish writes the central directory, and close_incomplete (also run by the destructor)
 * salvages an unfinished archive.
 */
#include "package/zip_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

namespace varnex::zip {
namespace {

// Signatures as get32 reads them: the first four bytes of each record, little-endian.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Fixed-size parts of each record; names, extra fields and comments follow them.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record's comment length is a 16-bit field, so the end record lies within the last 22 +
// 65535 bytes.
constexpr std::size_t kMaxCommentSize = 0xffff;

// All-ones values in the 32- and 16-bit fields mark a value deferred to the ZIP64 extra field or
// the ZIP64 end record.
constexpr std::uint32_t k32Max = 0xffffffffu;
constexpr std::uint16_t k16Max = 0xffffu;

// Deflate cannot expand one compressed byte into more than about 1032 bytes.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Added on top of the ratio so that tiny streams may still declare some output. Example: 10
// compressed bytes allow up to 10 * 1032 + 1024 = 11344 declared bytes.
constexpr std::uint64_t kDeflateSlack = 1024;
// Inflation starts from a buffer of at most this many bytes (or a multiple of the compressed
// size) and grows by doubling, so memory follows what the data really yields, not its claim.
constexpr std::uint64_t kInflateFirstBuffer = std::uint64_t{4} << 20;
// Example: 1 MiB of compressed data declaring 100 MiB starts with a 32 MiB buffer, then tries 64
// MiB, then 100 MiB.
constexpr std::uint64_t kInflateFirstRatio = 32;
// The streaming path reads stored bytes and hands out decompressed ones in chunks of this size.
constexpr std::size_t kStreamChunk = 256 * 1024;

constexpr std::size_t kWriteBufferSize = 256 * 1024;
constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::uint64_t kPageSize = 4096;

// New entries: 1980-01-01 00:00:00, Unix, regular file 0644.
constexpr std::uint16_t kFixedDosDate = 0x21;
constexpr std::uint16_t kFixedDosTime = 0;
// High byte 3 is the Unix host; low byte 20 is version 2.0.
constexpr std::uint16_t kVersionMadeBy = (3u << 8) | 20u;
// A Unix mode sits in the upper 16 bits of the external attributes.
constexpr std::uint32_t kFileAttributes = 0100644u << 16;
// The directory mode, plus the MS-DOS directory bit (0x10) in the low byte.
constexpr std::uint32_t kDirectoryAttributes = (040644u << 16) | 0x10u;

// Little-endian reads; callers must make sure that the bytes lie within their buffer.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const std::uint8_t* p) { return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32); }

// Little-endian appends, the inverse of the get helpers.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}
void put_bytes(std::vector<std::uint8_t>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Views the same bytes as text without copying; the view lives only as long as `bytes`.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

tl::unexpected<VarnexError> invalid_archive(std::string_view what) {
    return zip_error(fmt::format("invalid Zip archive: {}", what));
}

// The error with its kind changed to Zip: raw copies and closing report every failure as Zip.
template <class T>
Result<T> as_zip(Result<T> result) {
    // Only the kind changes; the message is kept.
    if (!result && result.error().kind != ErrorKind::Zip) result.error().kind = ErrorKind::Zip;
    return result;
}

// pread may return fewer bytes than asked. The loop keeps going until all `length` bytes arrive,
// retries EINTR, and asks for at most 1 GiB per call. A zero return means the file ended before
// `length` bytes.
Status pread_full(int fd, std::uint8_t* out, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, out, std::min<std::size_t>(length, 1u << 30), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error_from_errno(errno);
        }
        if (n == 0) return io_error("unexpected end of file");
        out += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

// Writes at the descriptor's current position and advances it; the same retry and 1 GiB cap as
// pread_full apply.
Status write_full(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(length, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error_from_errno(errno);
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return {};
}

// Finds the central record's ZIP64 extra block and takes from it the fields that the record
// defers to it. The block's position is kept even when nothing is deferred, so that a later
// rewrite of the offset updates this block instead of adding a second one.
Status apply_zip64_extra(EntryInfo& e) {
    // The extra field is a run of blocks, each with a 2-byte id, a 2-byte data size and the data.
    const auto* extra = reinterpret_cast<const std::uint8_t*>(e.extra.data());
    const std::size_t length = e.extra.size();
    const bool deferred = e.zip64_uncompressed || e.zip64_compressed || e.zip64_offset || e.zip64_disk;
    for (std::size_t pos = 0; pos + 4 <= length;) {
        const std::uint16_t id = get16(extra + pos);
        const std::uint16_t size = get16(extra + pos + 2);
        // A block that claims more than is left ends the walk; when a field was deferred, that
        // becomes the error below.
        if (pos + 4 + size > length) break;
        if (id != kZip64ExtraId) {
            pos += 4 + size;
            continue;
        }
        // Points at the block's data, past its 4-byte header; central_extra uses it to patch or
        // replace this block.
        e.zip64_data_pos = static_cast<int>(pos + 4);
        const std::uint8_t* p = extra + pos + 4;
        std::size_t left = size;
        // The deferred fields appear in a fixed order, each present only when deferred. With only
        // the compressed size deferred, the first 8 data bytes are that size.
        auto take = [&](auto& field, std::size_t width) {
            if (left < width) return false;
            field = width == 8 ? get64(p) : get32(p);
            p += width;
            left -= width;
            return true;
        };
        // A block too short for the deferred fields ends the walk, and this reports it as missing.
        if ((e.zip64_uncompressed && !take(e.uncompressed_size, 8)) || (e.zip64_compressed && !take(e.compressed_size, 8)) ||
            (e.zip64_offset && !take(e.local_header_offset, 8)) || (e.zip64_disk && !take(e.disk_start, 4)))
            break;
        return {};
    }
    if (!deferred) return {};
    return invalid_archive(fmt::format("missing or short ZIP64 extra field for entry {}", e.name));
}

// Parses the record at `p` (bounded by `end`); advances `p` past it.
Status parse_central_record(const std::uint8_t*& p, const std::uint8_t* end, EntryInfo& e) {
    // Fixed fields sit at fixed offsets within the 46-byte header.
    if (static_cast<std::size_t>(end - p) < kCentralHeaderSize) return invalid_archive("truncated central directory");
    if (get32(p) != kCentralHeaderSignature) return invalid_archive("bad central directory entry signature");
    e.version_made_by = get16(p + 4);
    e.version_needed = get16(p + 6);
    e.flags = get16(p + 8);
    e.method = get16(p + 10);
    e.mod_time = get16(p + 12);
    e.mod_date = get16(p + 14);
    e.crc32 = get32(p + 16);
    const std::uint32_t compressed = get32(p + 20);
    const std::uint32_t uncompressed = get32(p + 24);
    const std::size_t name_length = get16(p + 28);
    const std::size_t extra_length = get16(p + 30);
    const std::size_t comment_length = get16(p + 32);
    const std::uint16_t disk = get16(p + 34);
    e.internal_attributes = get16(p + 36);
    e.external_attributes = get32(p + 38);
    const std::uint32_t offset = get32(p + 42);
    const std::size_t variable = name_length + extra_length + comment_length;
    // The first check makes end - p at least 46, so this subtraction cannot wrap.
    if (static_cast<std::size_t>(end - p) - kCentralHeaderSize < variable)
        return invalid_archive("truncated central directory");
    const char* text = reinterpret_cast<const char*>(p + kCentralHeaderSize);
    e.name.assign(text, name_length);
    e.extra.assign(text + name_length, extra_length);
    e.comment.assign(text + name_length + extra_length, comment_length);
    // The 32-bit values go in first; apply_zip64_extra overwrites those that carry the all-ones
    // marker.
    e.compressed_size = compressed;
    e.uncompressed_size = uncompressed;
    e.local_header_offset = offset;
    e.disk_start = disk;
    e.zip64_uncompressed = uncompressed == k32Max;
    e.zip64_compressed = compressed == k32Max;
    e.zip64_offset = offset == k32Max;
    e.zip64_disk = disk == k16Max;
    VARNEX_TRY(apply_zip64_extra(e));
    // Moves past the fixed header, name, extra field and comment to the next record.
    p += kCentralHeaderSize + variable;
    return {};
}

// Directory figures from the end record, replaced by the ZIP64 end record's figures when a locator
// is present.
struct EndRecord {
    std::uint64_t entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
    // The offset of the end record, or of the ZIP64 end record when one is used.
    std::uint64_t directory_bound = 0;  // the central directory must end by here
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

ArchiveReader::~ArchiveReader() {
    // The descriptor is open only for a file-backed reader. The zlib stream was allocated with
    // new, so it needs inflateEnd and then delete.
    if (fd_ >= 0) ::close(fd_);
    if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
    if (inflater_ != nullptr) {
        inflateEnd(inflater_);
        delete inflater_;
    }
}

Result<std::unique_ptr<ArchiveReader>> ArchiveReader::open_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return io_error_from_errno(errno);
    // The reader owns the descriptor from here on, so each early return below closes it through
    // the destructor.
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader());
    reader->fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return io_error_from_errno(errno);
    // Opening a directory read-only can succeed, so the fstat result rejects it here.
    if (S_ISDIR(st.st_mode)) return io_error_from_errno(EISDIR);
    reader->size_ = static_cast<std::uint64_t>(st.st_size);
    VARNEX_TRY(reader->load_central_directory());
    return reader;
}

Result<std::unique_ptr<ArchiveReader>> ArchiveReader::open_memory(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader());
    // The reader keeps a view of the caller's bytes, not a copy, so they must outlive it.
    reader->memory_ = bytes;
    reader->size_ = bytes.size();
    VARNEX_TRY(reader->load_central_directory());
    return reader;
}

Status ArchiveReader::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // offset is tested first so that size_ - offset cannot wrap.
    if (offset > size_ || out.size() > size_ - offset) return io_error("read past the end of the archive");
    // A negative descriptor means a memory-backed reader.
    if (fd_ < 0) {
        if (!out.empty()) std::memcpy(out.data(), memory_.data() + offset, out.size());
        return {};
    }
    return pread_full(fd_, out.data(), out.size(), offset);
}

Result<std::span<const std::uint8_t>> ArchiveReader::view(std::uint64_t offset, std::size_t length,
                                                          std::vector<std::uint8_t>& scratch) const {
    if (offset > size_ || length > size_ - offset) return io_error("read past the end of the archive");
    // From memory the view points into the caller's bytes and `scratch` stays untouched. From a
    // file it points into `scratch`, so it is valid only while `scratch` is unchanged.
    if (fd_ < 0) return memory_.subspan(static_cast<std::size_t>(offset), length);
    scratch.resize(length);
    VARNEX_TRY(pread_full(fd_, scratch.data(), length, offset));
    return std::span<const std::uint8_t>(scratch);
}

namespace {

// Finds the end record: the last signature whose comment reaches the end of the file exactly,
// else the last one whose comment fits (tolerating trailing bytes).
Result<EndRecord> find_end_record(const ArchiveReader& reader) {
    const std::uint64_t size = reader.size();
    if (size < kEndSize) return invalid_archive("could not find central directory end");
    // The whole file when it is shorter than the largest possible end record with its comment.
    const std::uint64_t tail_length = std::min<std::uint64_t>(size, kEndSize + kMaxCommentSize);
    const std::uint64_t tail_start = size - tail_length;
    std::vector<std::uint8_t> scratch;
    auto tail_view = reader.view(tail_start, static_cast<std::size_t>(tail_length), scratch);
    if (!tail_view) return tl::unexpected(tail_view.error());
    const std::uint8_t* tail = tail_view->data();

    std::optional<std::uint64_t> found;
    std::optional<std::uint64_t> loose;
    // Scans downward from the last offset where a 22-byte record fits. A 22-byte file (an empty
    // archive) checks only offset 0.
    for (std::uint64_t i = tail_length - kEndSize + 1; i-- > 0;) {
        if (get32(tail + i) != kEndSignature) continue;
        // The end of the comment this candidate claims, within the tail.
        const std::uint64_t comment_end = i + kEndSize + get16(tail + i + 20);
        if (comment_end == tail_length) {
            found = i;
            break;
        }
        // Scanning downward, the first loose candidate is the one nearest the end of the file.
        if (comment_end < tail_length && !loose) loose = i;
    }
    if (!found) found = loose;
    if (!found) return invalid_archive("could not find central directory end");
    const std::uint8_t* end = tail + *found;
    const std::uint64_t end_offset = tail_start + *found;

    EndRecord record;
    const std::uint16_t disk = get16(end + 4);
    const std::uint16_t directory_disk = get16(end + 6);
    const std::uint16_t disk_entries = get16(end + 8);
    record.entries = get16(end + 10);
    record.directory_size = get32(end + 12);
    record.directory_offset = get32(end + 16);
    record.directory_bound = end_offset;

    // A ZIP64 locator right before the end record points at the ZIP64 end record.
    if (end_offset >= kZip64LocatorSize) {
        std::uint8_t locator[kZip64LocatorSize];
        VARNEX_TRY(reader.read_at(end_offset - kZip64LocatorSize, locator));
        if (get32(locator) == kZip64LocatorSignature) {
            const std::uint64_t z_offset = get64(locator + 8);
            // The ZIP64 end record must lie entirely before the locator.
            if (z_offset > end_offset - kZip64LocatorSize || end_offset - kZip64LocatorSize - z_offset < kZip64EndSize)
                return invalid_archive("ZIP64 end record out of bounds");
            std::uint8_t z[kZip64EndSize];
            VARNEX_TRY(reader.read_at(z_offset, z));
            if (get32(z) != kZip64EndSignature) return invalid_archive("bad ZIP64 end record signature");
            // Disk number, directory disk, and entries on this disk against the total entries:
            // anything other than one disk holding everything is refused.
            if (get32(z + 16) != 0 || get32(z + 20) != 0 || get64(z + 24) != get64(z + 32))
                return invalid_archive("multi-disk archives are not supported");
            record.entries = get64(z + 32);
            record.directory_size = get64(z + 40);
            record.directory_offset = get64(z + 48);
            record.directory_bound = z_offset;
            return record;
        }
    }
    // 0xffff is accepted in the disk fields as a ZIP64 marker even without a locator.
    if ((disk != 0 && disk != k16Max) || (directory_disk != 0 && directory_disk != k16Max) ||
        disk_entries != record.entries)
        return invalid_archive("multi-disk archives are not supported");
    return record;
}

}  // namespace

Status ArchiveReader::load_central_directory() {
    VARNEX_TRY_ASSIGN(const EndRecord end, as_zip(find_end_record(*this)));
    // The directory must lie between its offset and the end record it was found through.
    if (end.directory_offset > end.directory_bound || end.directory_size > end.directory_bound - end.directory_offset)
        return invalid_archive("central directory out of bounds");
    // Every central record takes at least 46 bytes, so directory_size 460 allows at most 10
    // entries. This keeps the resize below from growing to an unchecked count.
    if (end.entries > end.directory_size / kCentralHeaderSize)
        return invalid_archive("entry count does not fit the central directory");
    central_directory_offset_ = end.directory_offset;

    std::vector<std::uint8_t> scratch;
    VARNEX_TRY_ASSIGN(const auto directory,
                      as_zip(view(end.directory_offset, static_cast<std::size_t>(end.directory_size), scratch)));
    const std::uint8_t* p = directory.data();
    const std::uint8_t* const directory_end = p + directory.size();
    entries_.resize(static_cast<std::size_t>(end.entries));
    // Records are parsed in order from the directory start; one bad record fails the whole open.
    for (auto& e : entries_) VARNEX_TRY(parse_central_record(p, directory_end, e));

    // Each entry's room runs to the next header above it or to the central directory; two
    // entries that claim one header overlap completely and are refused when opened.
    const std::size_t n = entries_.size();
    // Entry indices are sorted by header offset to find which header follows each entry.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries_[a].local_header_offset < entries_[b].local_header_offset;
    });
    limits_.assign(n, 0);
    shared_offset_.assign(n, false);
    // Groups entries with equal header offsets. Example: offsets 0, 100, 100 and 500 with the
    // directory at 900 give limits 100, 500, 500 and 900; both entries at 100 are marked shared.
    for (std::size_t i = 0; i < n;) {
        const std::uint64_t offset = entries_[order[i]].local_header_offset;
        std::size_t j = i;
        while (j < n && entries_[order[j]].local_header_offset == offset) ++j;
        const std::uint64_t next = j < n ? entries_[order[j]].local_header_offset : central_directory_offset_;
        for (std::size_t k = i; k < j; ++k) {
            // Capped at the directory, so a header claimed beyond the directory gets a limit below
            // its offset, and locate refuses it.
            limits_[order[k]] = std::min(next, central_directory_offset_);
            shared_offset_[order[k]] = j - i > 1;
        }
        i = j;
    }

    by_name_.reserve(n);
    // emplace does not replace an existing key, so for a repeated name find returns the earliest
    // record.
    for (std::size_t i = 0; i < n; ++i) by_name_.emplace(entries_[i].name, i);
    return {};
}

std::optional<std::size_t> ArchiveReader::find(std::string_view name) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
}

// Refuses encrypted entries and methods other than stored and deflate. It also refuses declared
// sizes the data could not yield, and sizes above half the address range.
Status ArchiveReader::check_readable(std::size_t index) const {
    const EntryInfo& e = entries_[index];
    if (e.is_encrypted()) return zip_error(fmt::format("encrypted entry {}", e.name));
    switch (e.method) {
        case kMethodStored:
            if (e.compressed_size != e.uncompressed_size)
                return zip_error(fmt::format("stored entry {} has differing sizes", e.name));
            break;
        case kMethodDeflate:
            // The first test keeps compressed_size * 1032 + 1024 from overflowing in the second.
            if (e.compressed_size > (std::numeric_limits<std::uint64_t>::max() - kDeflateSlack) / kMaxDeflateRatio ||
                e.uncompressed_size > e.compressed_size * kMaxDeflateRatio + kDeflateSlack)
                return zip_error(fmt::format("declared size of entry {} exceeds what its data can hold", e.name));
            break;
        default: return zip_error(fmt::format("unsupported compression method {}", e.method));
    }
    if (e.uncompressed_size > std::numeric_limits<std::size_t>::max() / 2)
        return zip_error(fmt::format("entry {} is too large", e.name));
    return {};
}

// Returns the header, data start, data end and limit. Each must fit below the entry's limit, and
// the local signature must match.
Result<EntryLocation> ArchiveReader::locate(std::size_t index) const {
    const EntryInfo& e = entries_[index];
    if (shared_offset_[index]) return zip_error(fmt::format("overlapping entries at offset {}", e.local_header_offset));
    EntryLocation loc;
    loc.header_offset = e.local_header_offset;
    loc.limit = limits_[index];
    if (loc.header_offset > loc.limit || loc.limit - loc.header_offset < kLocalHeaderSize)
        return zip_error(fmt::format("local header of entry {} out of bounds", e.name));
    std::uint8_t header[kLocalHeaderSize];
    VARNEX_TRY(as_zip(read_at(loc.header_offset, header)));
    if (get32(header) != kLocalHeaderSignature) return zip_error(fmt::format("bad local header signature for entry {}", e.name));
    // Name and extra lengths come from the local header, which may differ from the central record.
    const std::uint64_t variable = std::uint64_t{get16(header + 26)} + get16(header + 28);
    if (loc.limit - loc.header_offset - kLocalHeaderSize < variable)
        return zip_error(fmt::format("local header of entry {} out of bounds", e.name));
    loc.data_offset = loc.header_offset + kLocalHeaderSize + variable;
    // The data is sized by the central record and must end by the limit.
    if (e.compressed_size > loc.limit - loc.data_offset) return zip_error(fmt::format("entry data out of bounds for entry {}", e.name));
    loc.data_end = loc.data_offset + e.compressed_size;
    return loc;
}

// With the data-descriptor flag set, the record runs past the data by a descriptor of 12 or 20
// bytes, plus an optional 4-byte signature.
Result<std::uint64_t> ArchiveReader::record_end(std::size_t index, const EntryLocation& loc) const {
    const EntryInfo& e = entries_[index];
    if ((e.flags & kFlagDataDescriptor) == 0) return loc.data_end;
    // crc + two sizes, optionally signed; the sizes take 8 bytes when the local header carries
    // a ZIP64 extra field.
    std::uint8_t header[kLocalHeaderSize];
    VARNEX_TRY(as_zip(read_at(loc.header_offset, header)));
    const std::size_t name_length = get16(header + 26);
    std::vector<std::uint8_t> extra(get16(header + 28));
    VARNEX_TRY(as_zip(read_at(loc.header_offset + kLocalHeaderSize + name_length, extra)));
    bool zip64 = false;
    // Walks the local extra field only to see whether a ZIP64 block is present.
    for (std::size_t pos = 0; pos + 4 <= extra.size(); pos += 4 + get16(extra.data() + pos + 2))
        if (get16(extra.data() + pos) == kZip64ExtraId) zip64 = true;
    // The CRC takes 4 bytes, and each size takes 4 bytes, or 8 with ZIP64.
    std::uint64_t length = zip64 ? 20 : 12;
    const std::uint64_t room = loc.limit - loc.data_end;
    std::uint8_t head[8];
    if (room >= 8) {
        VARNEX_TRY(as_zip(read_at(loc.data_end, head)));
        // A CRC that itself equals the signature value makes the first four bytes ambiguous. In
        // that case the signature counts only when the CRC follows it.
        if (get32(head) == kDescriptorSignature && (e.crc32 != kDescriptorSignature || get32(head + 4) == e.crc32))
            length += 4;
    }
    // The whole descriptor must fit before the entry's limit.
    if (length > room) return zip_error(fmt::format("data descriptor of entry {} out of bounds", e.name));
    return loc.data_end + length;
}

Status ArchiveReader::check_holdable(std::size_t index) const {
    const EntryInfo& e = entries_[index];
    // Inflating holds the stored bytes too.
    if (e.uncompressed_size > kPartSizeCeiling || e.compressed_size > kPartSizeCeiling)
        return part_too_large(fmt::format("entry {}", e.name));
    return {};
}

template <class Bytes>
Status ArchiveReader::inflate(std::span<const std::uint8_t> input, Bytes& out, std::uint64_t expected,
                              const std::string& name) const {
    // The decompressor is made on first use and reused by later reads on this reader.
    if (decompressor_ == nullptr) {
        decompressor_ = libdeflate_alloc_decompressor();
        if (decompressor_ == nullptr) return io_error("out of memory");
    }
    // Starts at 32 times the input (at least 4 MiB) and never above the declared size. A declared
    // size of 0 gives a zero-length buffer.
    std::uint64_t capacity = std::min(expected, std::max(kInflateFirstBuffer, input.size() * kInflateFirstRatio));
    for (;;) {
        if (capacity > out.capacity()) {
            // Each attempt inflates from the start: the smaller buffer is dropped, not copied,
            // so the larger one is the only one held.
            Bytes().swap(out);
        }
        out.resize(static_cast<std::size_t>(capacity));
        std::size_t produced = 0;
        const auto result = libdeflate_deflate_decompress(decompressor_, input.data(), input.size(), out.data(),
                                                          out.size(), &produced);
        // Doubles up to the declared size. Once at that size, running short means the stream
        // yields more than declared, which the checks below report.
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE && capacity < expected) {
            capacity = std::min(expected, capacity * 2);
            continue;
        }
        // Success requires exactly the declared size; any other outcome clears `out`.
        if (result == LIBDEFLATE_SUCCESS && produced == expected) return {};
        out.clear();
        if (result == LIBDEFLATE_SUCCESS || result == LIBDEFLATE_INSUFFICIENT_SPACE)
            return io_error(fmt::format("entry {} does not decompress to its declared size", name));
        return io_error(fmt::format("corrupt deflate stream in entry {}", name));
    }
}

// Reads the whole entry into a new vector through read_into.
Result<std::vector<std::uint8_t>> ArchiveReader::read(std::size_t index) const {
    std::vector<std::uint8_t> out;
    VARNEX_TRY(read_into(index, out));
    return out;
}

template <class Bytes>
Status ArchiveReader::read_whole(std::size_t index, Bytes& out) const {
    const EntryInfo& e = entries_[index];
    VARNEX_TRY(check_readable(index));
    VARNEX_TRY_ASSIGN(const EntryLocation loc, locate(index));
    VARNEX_TRY(check_holdable(index));
    const auto compressed_size = static_cast<std::size_t>(e.compressed_size);
    if (e.method == kMethodStored) {
        out.resize(compressed_size);
        // Stored data goes straight into `out`; the pointer cast lets a string be filled the same
        // way.
        VARNEX_TRY(read_at(loc.data_offset, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()}));
    } else {
        std::vector<std::uint8_t> scratch;
        VARNEX_TRY_ASSIGN(const auto input, view(loc.data_offset, compressed_size, scratch));
        VARNEX_TRY(inflate(input, out, e.uncompressed_size, e.name));
    }
    // The CRC check applies to stored entries too; on a mismatch `out` keeps the bytes read.
    if (libdeflate_crc32(0, out.data(), out.size()) != e.crc32)
        return io_error(fmt::format("CRC-32 mismatch in entry {}", e.name));
    return {};
}

Status ArchiveReader::read_into(std::size_t index, std::vector<std::uint8_t>& out) const {
    return read_whole(index, out);
}

Status ArchiveReader::read_into(std::size_t index, std::string& out) const { return read_whole(index, out); }

// Streams an entry without check_holdable's cap, since it never holds the whole entry. Chunks
// reach `consume` before the CRC is known, so a consumer may have been given data of an entry that
// then fails. An error returned by `consume` stops the read.
Status ArchiveReader::read_chunks(std::size_t index, const ChunkSink& consume) const {
    const EntryInfo& e = entries_[index];
    VARNEX_TRY(check_readable(index));
    VARNEX_TRY_ASSIGN(const EntryLocation loc, locate(index));
    std::uint32_t crc = 0;
    // Each chunk updates the running CRC before the consumer sees it.
    const ChunkSink hand_over = [&](std::span<const std::uint8_t> chunk) -> Status {
        crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, chunk.data(), chunk.size()));
        return consume(chunk);
    };
    if (e.method == kMethodStored) {
        for (std::uint64_t done = 0; done < e.compressed_size;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(e.compressed_size - done, kStreamChunk));
            // The chunk views chunk_in_, a buffer the reader reuses. It is valid only during the
            // call, and interleaved reads on one reader would overwrite each other's buffers.
            VARNEX_TRY_ASSIGN(const auto chunk, view(loc.data_offset + done, length, chunk_in_));
            VARNEX_TRY(hand_over(chunk));
            done += length;
        }
    } else if (e.uncompressed_size <= kStreamChunk && e.compressed_size <= kStreamChunk) {
        // An entry that fits one chunk is inflated in one go, by the faster whole-buffer inflater.
        VARNEX_TRY_ASSIGN(const auto input, view(loc.data_offset, static_cast<std::size_t>(e.compressed_size), chunk_in_));
        VARNEX_TRY(inflate(input, chunk_out_, e.uncompressed_size, e.name));
        // chunk_out_ was sized by inflate to exactly the declared size.
        VARNEX_TRY(hand_over(chunk_out_));
    } else {
        VARNEX_TRY(inflate_chunks(e, loc, hand_over));
    }
    if (crc != e.crc32) return io_error(fmt::format("CRC-32 mismatch in entry {}", e.name));
    return {};
}

// zlib's raw inflate (libdeflate has no streaming interface). It fails with the messages of
// the whole-entry path, and hands out nothing past the declared size.
Status ArchiveReader::inflate_chunks(const EntryInfo& e, const EntryLocation& loc, const ChunkSink& consume) const {
    // A raw deflate stream (negative window bits, no zlib header) is made on first use and reset
    // for later entries.
    if (inflater_ == nullptr) {
        auto* stream = new z_stream{};
        if (inflateInit2(stream, -MAX_WBITS) != Z_OK) {
            delete stream;
            return io_error("out of memory");
        }
        inflater_ = stream;
    } else if (inflateReset(inflater_) != Z_OK) {
        return io_error(fmt::format("corrupt deflate stream in entry {}", e.name));
    }
    z_stream& z = *inflater_;
    // Empty input makes the first pass read the first chunk.
    z.avail_in = 0;
    chunk_out_.resize(kStreamChunk);
    const auto declared_size_error = [&] {
        return io_error(fmt::format("entry {} does not decompress to its declared size", e.name));
    };
    std::uint64_t read = 0;
    std::uint64_t produced = 0;
    for (;;) {
        // More stored bytes are read only once zlib has used all it was given.
        if (z.avail_in == 0 && read < e.compressed_size) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(e.compressed_size - read, kStreamChunk));
            VARNEX_TRY_ASSIGN(const auto input, view(loc.data_offset + read, length, chunk_in_));
            z.next_in = const_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(input.size());
            read += length;
        }
        z.next_out = chunk_out_.data();
        z.avail_out = static_cast<uInt>(chunk_out_.size());
        const int status = ::inflate(&z, Z_NO_FLUSH);
        const std::size_t have = chunk_out_.size() - z.avail_out;
        // produced never exceeds the declared size, so this subtraction cannot wrap. Output beyond
        // the declared size fails before any of it is handed out.
        if (have > e.uncompressed_size - produced) return declared_size_error();
        produced += have;
        if (have > 0) VARNEX_TRY(consume({chunk_out_.data(), have}));
        if (status == Z_STREAM_END) break;
        if (status == Z_MEM_ERROR) return io_error("out of memory");
        // No progress with every stored byte given: the stream ends before its last block.
        const bool starved = status == Z_BUF_ERROR && z.avail_in == 0 && read == e.compressed_size;
        if ((status != Z_OK && status != Z_BUF_ERROR) || starved)
            return io_error(fmt::format("corrupt deflate stream in entry {}", e.name));
    }
    // The stream ended before yielding the declared size.
    if (produced != e.uncompressed_size) return declared_size_error();
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writer

Result<std::unique_ptr<ArchiveWriter>> ArchiveWriter::create(const std::string& path) {
    // O_TRUNC replaces any existing file; mode 0666 is reduced by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return io_error_from_errno(errno);
    std::unique_ptr<ArchiveWriter> writer(new ArchiveWriter(fd, path));
    writer->buffer_.reserve(kWriteBufferSize);
    return writer;
}

// The buffer is the whole archive and the descriptor is -1. Only this constructor sets the
// compression level; create() keeps the one the class starts with.
std::unique_ptr<ArchiveWriter> ArchiveWriter::create_in_memory(std::size_t expected_size, int compression_level) {
    std::unique_ptr<ArchiveWriter> writer(new ArchiveWriter(-1, std::string()));
    writer->in_memory_ = true;
    writer->compression_level_ = compression_level;
    writer->buffer_.reserve(expected_size);
    return writer;
}

// Empty for a file writer and until finish has run. Afterwards it moves the archive out, leaving
// the writer's buffer empty.
std::vector<std::uint8_t> ArchiveWriter::take_bytes() {
    if (!in_memory_ || open_) return {};
    return std::exchange(buffer_, {});
}

ArchiveWriter::~ArchiveWriter() {
    // An archive that was neither finished nor closed is salvaged, since a destructor cannot
    // report failure.
    if (open_) close_incomplete();
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

// Bytes buffered by write() always precede a pending copy: a copy starts only on an empty buffer,
// and write() sends the pending copy out before it buffers anything new.
Status ArchiveWriter::flush() {
    // In memory the buffer is the archive, so there is nothing to send.
    if (in_memory_) return {};
    if (!buffer_.empty()) {
        auto status = write_full(fd_, buffer_.data(), buffer_.size());
        // Cleared even on failure so that the same bytes are never sent twice.
        buffer_.clear();
        VARNEX_TRY(status);
    }
    return flush_pending_copy();
}

Status ArchiveWriter::flush_pending_copy() {
    if (!pending_) return {};
    // Reset before copying, so a failed copy is not retried by a later flush.
    const PendingCopy copy = *pending_;
    pending_.reset();
    auto status = copy_range(*copy.reader, copy.input_offset, copy.output_offset, copy.length);
    if (!status) {
        // The entries this copy carried never reached the file: an incomplete archive must not
        // list them.
        central_.resize(copy.first_record);
        // The logical output position goes back to where the copy began, as though none of its
        // bytes were written.
        offset_ = copy.output_offset;
        return as_zip(std::move(status));
    }
    return {};
}

Status ArchiveWriter::write(std::span<const std::uint8_t> bytes) {
    if (!open_) return io_error("archive is closed");
    // A pending copy goes out first, so these bytes follow it in the file.
    VARNEX_TRY(flush_pending_copy());
    // offset_ counts every byte handed to the writer, buffered or not, and so gives the next
    // header offset.
    offset_ += bytes.size();
    if (in_memory_) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }
    // Small writes collect in the buffer until it would pass 256 KiB. Example: 200 KiB buffered
    // plus 100 KiB flushes the 200 and buffers the 100; a 300 KiB write goes straight to the file.
    if (buffer_.size() + bytes.size() <= kWriteBufferSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }
    VARNEX_TRY(flush());
    if (bytes.size() < kWriteBufferSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }
    return write_full(fd_, bytes.data(), bytes.size());
}

Status ArchiveWriter::copy_range(const ArchiveReader& reader, std::uint64_t offset, std::uint64_t output_offset,
                                 std::uint64_t length) {
    if (offset > reader.size() || length > reader.size() - offset) return io_error("read past the end of the archive");
    auto in_offset = static_cast<off_t>(offset);
    // The kernel copies without the data passing through user space, but only at full speed
    // when input and output sit at the same offset within a page; otherwise a buffer is faster.
    const bool page_aligned = (offset - output_offset) % kPageSize == 0;
    while (length > 0 && copy_file_range_works_ && page_aligned) {
        // A null output offset makes the kernel use and advance the descriptor's file position,
        // while in_offset advances with the input.
        const ssize_t n = ::copy_file_range(reader.fd(), &in_offset, fd_, nullptr,
                                            static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30)), 0);
        if (n > 0) {
            length -= static_cast<std::uint64_t>(n);
            continue;
        }
        // Zero bytes with length left means the input ended early.
        if (n == 0) return io_error("unexpected end of file");
        if (errno == EINTR) continue;
        // These errors mean the kernel copy does not work for this pair. The flag stays off for
        // the writer's lifetime, and the rest goes through the buffer from where the kernel
        // stopped.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL && errno != EBADF &&
            errno != EPERM)
            return io_error_from_errno(errno);
        copy_file_range_works_ = false;
    }
    // Sized once to at most 1 MiB and reused by later copies.
    if (length > 0) copy_buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyChunk)));
    while (length > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyChunk));
        // Reads the reader's descriptor, so only file-backed readers reach this path (copy_raw
        // sends memory readers through write).
        VARNEX_TRY(pread_full(reader.fd(), copy_buffer_.data(), n, static_cast<std::uint64_t>(in_offset)));
        VARNEX_TRY(write_full(fd_, copy_buffer_.data(), n));
        in_offset += static_cast<off_t>(n);
        length -= n;
    }
    return {};
}

Status ArchiveWriter::add_new(EntryInfo info, std::span<const std::uint8_t> stored) {
    // The name length must fit the 16-bit header field.
    if (info.name.size() > k16Max) return zip_error("entry name too long");
    // New entries never use ZIP64, and the all-ones value is reserved as its marker, hence >=.
    if (info.compressed_size >= k32Max || info.uncompressed_size >= k32Max)
        return zip_error(fmt::format("entry {} is too large for an archive without ZIP64", info.name));
    for (const char c : info.name)
        if (static_cast<unsigned char>(c) >= 0x80) info.flags |= kFlagUtf8;
    info.version_made_by = kVersionMadeBy;
    info.mod_time = kFixedDosTime;
    info.mod_date = kFixedDosDate;

    std::vector<std::uint8_t> header;
    header.reserve(kLocalHeaderSize + info.name.size());
    put32(header, kLocalHeaderSignature);
    put16(header, info.version_needed);
    put16(header, info.flags);
    put16(header, info.method);
    put16(header, info.mod_time);
    put16(header, info.mod_date);
    put32(header, info.crc32);
    put32(header, static_cast<std::uint32_t>(info.compressed_size));
    put32(header, static_cast<std::uint32_t>(info.uncompressed_size));
    put16(header, static_cast<std::uint16_t>(info.name.size()));
    // New entries carry no extra field.
    put16(header, 0);
    put_bytes(header, info.name);

    // The header's offset is taken before it is written. The record joins the directory only after
    // header and data are both written.
    CentralRecord record{std::move(info), offset_};
    VARNEX_TRY(write(header));
    VARNEX_TRY(write(stored));
    central_.push_back(std::move(record));
    return {};
}

// Computes the CRC over the uncompressed data. Deflate is used whenever asked, even when the
// result is larger than the data.
Status ArchiveWriter::add_entry(std::string_view name, std::uint16_t method, std::span<const std::uint8_t> data) {
    if (method != kMethodStored && method != kMethodDeflate)
        return zip_error(fmt::format("unsupported compression method {}", method));
    if (data.size() >= k32Max) return zip_error(fmt::format("entry {} is too large for an archive without ZIP64", name));
    EntryInfo info;
    info.name = std::string(name);
    info.method = method;
    // Version 2.0 is needed for deflate, 1.0 for stored.
    info.version_needed = method == kMethodDeflate ? 20 : 10;
    info.external_attributes = kFileAttributes;
    info.crc32 = libdeflate_crc32(0, data.data(), data.size());
    info.uncompressed_size = data.size();
    if (method == kMethodStored) {
        info.compressed_size = data.size();
        return add_new(std::move(info), data);
    }
    if (compressor_ == nullptr) {
        // Made on first deflated entry at compression_level_ and reused.
        compressor_ = libdeflate_alloc_compressor(compression_level_);
        if (compressor_ == nullptr) return io_error("out of memory");
    }
    // Reused, and grown uninitialised: the compressor writes what is used, and zeroing a bound
    // the size of the entry would cost as much as a fast compression level.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, data.size());
    if (compress_capacity_ < bound) {
        compress_buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        compress_capacity_ = bound;
    }
    const std::size_t n = libdeflate_deflate_compress(compressor_, data.data(), data.size(), compress_buffer_.get(), bound);
    // libdeflate returns 0 when the output does not fit the given space.
    if (n == 0) return io_error("deflate compression failed");
    info.compressed_size = n;
    return add_new(std::move(info), std::span<const std::uint8_t>(compress_buffer_.get(), n));
}

// The name is used as given; no trailing slash is added.
Status ArchiveWriter::add_directory(std::string_view name) {
    EntryInfo info;
    info.name = std::string(name);
    info.method = kMethodStored;
    info.version_needed = 20;
    info.external_attributes = kDirectoryAttributes;
    return add_new(std::move(info), {});
}

Status ArchiveWriter::copy_raw(const ArchiveReader& reader, std::size_t index) {
    if (!open_) return zip_error("archive is closed");
    // The local header, data and any data descriptor are copied byte for byte; the central record
    // is the reader's, with a new offset.
    VARNEX_TRY_ASSIGN(const EntryLocation loc, reader.locate(index));
    VARNEX_TRY_ASSIGN(const std::uint64_t end, reader.record_end(index, loc));
    // record_end never returns less than the header offset, so this length does not wrap.
    const std::uint64_t length = end - loc.header_offset;
    if (loc.header_offset > reader.size() || length > reader.size() - loc.header_offset)
        return zip_error("read past the end of the archive");
    CentralRecord record{reader.entry(index), offset_};
    // Memory readers have no descriptor, and memory writers need the bytes in their buffer, so
    // both go through write().
    if (reader.fd() < 0 || in_memory_) {
        std::vector<std::uint8_t> scratch;
        VARNEX_TRY_ASSIGN(const auto stored,
                          as_zip(reader.view(loc.header_offset, static_cast<std::size_t>(length), scratch)));
        VARNEX_TRY(as_zip(write(stored)));
    } else if (pending_ && pending_->reader == &reader && pending_->input_offset + pending_->length == loc.header_offset) {
        pending_->length += length;
        offset_ += length;
    } else {
        // Flushing empties the buffer first, keeping buffered bytes ahead of the pending copy.
        VARNEX_TRY(as_zip(flush()));
        // first_record is the index of the first central record this copy carries, so a failed
        // copy can drop it and every later one.
        pending_ = PendingCopy{&reader, loc.header_offset, offset_, length, central_.size()};
        offset_ += length;
    }
    central_.push_back(std::move(record));
    return {};
}

namespace {

// The central extra field with the ZIP64 offset set to `offset`: patched in place when the
// record already defers its offset there, added to the ZIP64 block when it now needs to.
Result<std::string> central_extra(const EntryInfo& e, std::uint64_t offset, bool& offset_in_zip64) {
    // Offsets of 0xffffffff or more need the ZIP64 field, as do records that already deferred
    // their offset.
    offset_in_zip64 = e.zip64_offset || offset >= k32Max;
    if (!offset_in_zip64) return e.extra;
    std::string extra = e.extra;
    if (e.zip64_offset) {
        std::vector<std::uint8_t> bytes;
        put64(bytes, offset);
        // The offset follows the uncompressed and compressed sizes when those are deferred.
        // Example: data at 4 with both sizes deferred puts the offset at 20.
        const std::size_t slot = static_cast<std::size_t>(e.zip64_data_pos) + 8 * e.zip64_uncompressed + 8 * e.zip64_compressed;
        extra.replace(slot, 8, as_text(bytes));
        return extra;
    }
    // Rebuilds a ZIP64 block holding the already-deferred fields plus the offset, in the order
    // readers expect them.
    std::vector<std::uint8_t> block;
    if (e.zip64_uncompressed) put64(block, e.uncompressed_size);
    if (e.zip64_compressed) put64(block, e.compressed_size);
    put64(block, offset);
    if (e.zip64_disk) put32(block, e.disk_start);
    // Any existing ZIP64 block is removed so that the record never carries two.
    if (e.zip64_data_pos >= 0) {
        const std::size_t header = static_cast<std::size_t>(e.zip64_data_pos) - 4;
        const std::size_t old_size = get16(reinterpret_cast<const std::uint8_t*>(extra.data()) + header + 2);
        extra.erase(header, 4 + old_size);
    }
    std::vector<std::uint8_t> whole;
    put16(whole, kZip64ExtraId);
    put16(whole, static_cast<std::uint16_t>(block.size()));
    whole.insert(whole.end(), block.begin(), block.end());
    extra.append(as_text(whole));
    if (extra.size() > k16Max) return zip_error(fmt::format("extra field of entry {} too long", e.name));
    return extra;
}

}  // namespace

// Writes one central record per entry in the order they were added, then the end records, then
// flushes everything.
Status ArchiveWriter::write_central_directory() {
    // The directory starts wherever the last entry ended.
    const std::uint64_t directory_offset = offset_;
    std::vector<std::uint8_t> out;
    for (const auto& [e, offset] : central_) {
        bool offset_in_zip64 = false;
        VARNEX_TRY_ASSIGN(const std::string extra, central_extra(e, offset, offset_in_zip64));
        out.clear();
        put32(out, kCentralHeaderSignature);
        put16(out, e.version_made_by);
        put16(out, e.version_needed);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, e.mod_time);
        put16(out, e.mod_date);
        put32(out, e.crc32);
        // Sizes deferred in the source record stay deferred, matching the ZIP64 block that
        // central_extra keeps.
        put32(out, e.zip64_compressed ? k32Max : static_cast<std::uint32_t>(e.compressed_size));
        put32(out, e.zip64_uncompressed ? k32Max : static_cast<std::uint32_t>(e.uncompressed_size));
        put16(out, static_cast<std::uint16_t>(e.name.size()));
        put16(out, static_cast<std::uint16_t>(extra.size()));
        put16(out, static_cast<std::uint16_t>(e.comment.size()));
        put16(out, e.zip64_disk ? k16Max : 0);
        put16(out, e.internal_attributes);
        put32(out, e.external_attributes);
        put32(out, offset_in_zip64 ? k32Max : static_cast<std::uint32_t>(offset));
        put_bytes(out, e.name);
        put_bytes(out, extra);
        put_bytes(out, e.comment);
        VARNEX_TRY(write(out));
    }
    // The directory size is the growth of offset_ while the records were written.
    const std::uint64_t directory_size = offset_ - directory_offset;
    const std::uint64_t count = central_.size();
    out.clear();
    // ZIP64 end records only when the plain end record cannot hold the numbers.
    const bool zip64 = count >= k16Max || directory_size >= k32Max || directory_offset >= k32Max;
    if (zip64) {
        const std::uint64_t zip64_end_offset = offset_;
        put32(out, kZip64EndSignature);
        // The record size excludes the signature and this size field: 56 - 12 = 44.
        put64(out, kZip64EndSize - 12);
        // Version 4.5 on Unix made it, and 4.5 (the ZIP64 version) is needed.
        put16(out, (3u << 8) | 45u);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, directory_size);
        put64(out, directory_offset);
        // The locator holds the disk of the ZIP64 end record (0), its offset and a total of one
        // disk.
        put32(out, kZip64LocatorSignature);
        put32(out, 0);
        put64(out, zip64_end_offset);
        put32(out, 1);
    }
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    // Plain fields are capped at the marker values when the ZIP64 record holds the real numbers.
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, k16Max)));
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, k16Max)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_size, k32Max)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_offset, k32Max)));
    // No archive comment.
    put16(out, 0);
    VARNEX_TRY(write(out));
    return flush();
}

Status ArchiveWriter::finish() {
    if (!open_) return zip_error("archive is closed");
    auto status = as_zip(write_central_directory());
    // Cleared whatever the outcome, so a second finish, a write or a destructor salvage cannot
    // touch the archive again.
    open_ = false;
    if (in_memory_) return status;
    const int fd = fd_;
    fd_ = -1;
    // A close failure is reported only when nothing failed before it.
    if (::close(fd) != 0 && status) status = zip_error(os_error_text(errno));
    return status;
}

void ArchiveWriter::close_incomplete() {
    if (!open_) return;
    if (in_memory_) {  // nobody reads an abandoned archive in memory
        open_ = false;
        return;
    }
    // A pending copy that fails drops the entries it carried and the rest can still be listed;
    // a failed entry may have left part of its bytes behind, so the directory goes after them.
    (void)flush_pending_copy();
    // Sends the buffered bytes of entries that did complete.
    Status status = flush();
    if (status) {
        // The file position is where the bytes really end, including any partial entry or copy.
        // offset_ is reset to it so the directory records the right offset.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0) status = io_error_from_errno(errno);
        else offset_ = static_cast<std::uint64_t>(end);
    }
    if (status) {
        // finish writes the directory over the surviving records and closes the file.
        status = finish();
    } else {
        ::close(fd_);
        fd_ = -1;
        open_ = false;
    }
    // Reported on stderr, since this runs from the destructor and cannot return an error.
    if (!status) std::fprintf(stderr, "varnex: could not close the incomplete archive %s: %s\n", path_.c_str(),
                              status.error().message.c_str());
}

}  // namespace varnex::zip
