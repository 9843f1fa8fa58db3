/*
 * Wraps an opened zip reader as a Package, reads single parts from it, and writes new packages by
 * walking the input's entries in order. Every writer goes through write_entries, which asks a
 * replacement lookup for each entry's new bytes and otherwise copies the entry raw or, under
 * rewrite_all, decompresses and re-adds it; added parts come last. write_package and
 * write_package_to_memory build that lookup from PackageEdits, and
 * write_package_with_replaced_part builds it from a single name. The file writers refuse an output
 * that is the input file before the writer is created. Manifests stream each entry through SHA-256
 * and sort the records by name.
 */
#include "package/package_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "package/zip_archive.hpp"

namespace varnex {

// ---------------------------------------------------------------------------------------------
// Package

Package::Package(std::string path, std::unique_ptr<zip::ArchiveReader> archive)
    : path_(std::move(path)), archive_(std::move(archive)) {}
// Defaulted here rather than in the header because the header only forward-declares
// zip::ArchiveReader, and unique_ptr's destructor and move assignment need the complete type.
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

std::size_t Package::entry_count() const { return archive_->entry_count(); }
const std::string& Package::entry_name(std::size_t index) const { return archive_->entry(index).name; }
std::optional<std::size_t> Package::find_entry(std::string_view name) const { return archive_->find(name); }

// The path is kept for path(); any failure of open_file propagates unchanged.
Result<Package> open_package(const std::string& path) {
    VARNEX_TRY_ASSIGN(auto archive, zip::ArchiveReader::open_file(path));
    return Package(path, std::move(archive));
}

// The path stays empty, which is how path() tells an in-memory package from one opened from a
// file.
Result<Package> open_package_from_memory(std::span<const std::uint8_t> bytes) {
    VARNEX_TRY_ASSIGN(auto archive, zip::ArchiveReader::open_memory(bytes));
    return Package(std::string(), std::move(archive));
}

// ---------------------------------------------------------------------------------------------
// Reading parts

Result<std::optional<std::string>> read_archive_text(Package& package, std::string_view name) {
    const auto index = package.find_entry(name);
    // A name that is not in the central directory is absent, not an error.
    if (!index) return std::optional<std::string>();
    const zip::ArchiveReader& archive = package.archive();
    // One that can be opened but is too large to hold is refused rather than taken for missing.
    if (archive.check_readable(*index) && archive.locate(*index)) VARNEX_TRY(archive.check_holdable(*index));
    // The size refusal must come before this read: it is a Zip error too, and a Zip error from
    // read_into is turned into absent below, so an oversized entry would otherwise pass as
    // missing.
    std::string text;
    if (auto status = archive.read_into(*index, text); !status) {
        // An entry that cannot be opened counts as missing; only read failures are errors.
        if (status.error().kind == ErrorKind::Zip) return std::optional<std::string>();
        return tl::unexpected(std::move(status).error());
    }
    // The UTF-8 check runs after a complete read, so an entry that decodes but is not UTF-8 is an
    // Io error rather than absent.
    if (!is_valid_utf8(text)) return io_error(fmt::format("entry {} is not valid UTF-8", name));
    return std::optional<std::string>(std::move(text));
}

// Unlike read_archive_text, every failure of read propagates, including an entry that cannot be
// opened; only a missing name is absent. The bytes are not checked as text.
Result<std::optional<std::vector<std::uint8_t>>> read_archive_bytes(Package& package, std::string_view name) {
    const auto index = package.find_entry(name);
    if (!index) return std::optional<std::vector<std::uint8_t>>();
    VARNEX_TRY_ASSIGN(auto bytes, package.archive().read(*index));
    return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

// Suffixes are tested before prefixes, so ppt/media/chart.xml is Xml and
// ppt/embeddings/vbaProject.bin is Vba; ppt/slides/_rels/slide1.xml.rels is Relationships because
// .rels is tested first, and ppt/media/image1.png is Media.
PartKind part_kind(std::string_view name) {
    if (name.ends_with(".rels")) return PartKind::Relationships;
    if (name.ends_with("vbaProject.bin")) return PartKind::Vba;
    if (name.ends_with(".xml")) return PartKind::Xml;
    if (name.starts_with("ppt/media/")) return PartKind::Media;
    if (name.starts_with("ppt/embeddings/")) return PartKind::Embedding;
    return PartKind::Binary;
}

// write_entries calls this once for each entry it writes, removed entries excluded, so part_count
// is the output's entry count; has_vba latches true once any Vba part is seen.
void update_package_facts(std::string_view name, std::uint64_t& part_count, bool& has_vba) {
    ++part_count;
    if (part_kind(name) == PartKind::Vba) has_vba = true;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

// Invalid input when the file at `output` is the one that `input` describes.
Status refuse_same_file(const struct stat& input, const std::string& output) {
    // stat follows symlinks, so a link to the input yields the input's device and inode; a missing
    // or unreadable output cannot be the input and passes.
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0) return {};
    if (out.st_dev == input.st_dev && out.st_ino == input.st_ino)
        return invalid_input("input and output must be different files");
    return {};
}

Status ensure_output_is_not_input(const Package& input, const std::string& output) {
    // A reader without a file descriptor (negative) has no file for the output to collide with.
    // fstat on the open descriptor compares the file actually read, whatever path it was opened
    // by.
    const int fd = input.archive().fd();
    if (fd < 0) return {};
    struct stat in {};
    if (::fstat(fd, &in) != 0) return io_error_from_errno(errno);
    return refuse_same_file(in, output);
}

// Owns one raw descriptor and closes it on destruction unless released; a negative value means
// nothing to close. Copying is deleted so one descriptor is never closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor to the caller, so that the caller's close can report an error, as
    // copy_file does for its output.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Copies the file byte for byte, first with copy_file_range in requests of up to 1 GiB, then with
// a 1 MiB read/write loop when the kernel reports the copy unsupported for these files.
Status copy_file(const std::string& input, const std::string& output) {
    FileDescriptor in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return io_error_from_errno(errno);
    // O_TRUNC empties an existing output before the copy; the 0666 mode is reduced by the process
    // umask.
    FileDescriptor out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0) return io_error_from_errno(errno);
    bool kernel_copy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernel_copy) {
            // Null offsets make copy_file_range advance both descriptors' own offsets, so the
            // fallback loop carries on where the kernel copy stopped; a return of 0 means the end
            // of the input.
            const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, std::size_t{1} << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            // These errnos mean copy_file_range cannot be used for this pair of files or on this
            // system; any other errno is a real I/O failure.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL && errno != EPERM)
                return io_error_from_errno(errno);
            kernel_copy = false;
            // The buffer is allocated only on fallback, so a copy done wholly in the kernel never
            // allocates it.
            buffer.resize(std::size_t{1} << 20);
        }
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error_from_errno(errno);
        }
        if (n == 0) break;
        // write may accept fewer bytes than asked; the loop resends the remainder and retries
        // after EINTR.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return io_error_from_errno(errno);
            }
            done += w;
        }
    }
    // Closing the output explicitly surfaces a deferred write error that a close in the destructor
    // would discard; the input still closes in its destructor.
    if (::close(out.release()) != 0) return io_error_from_errno(errno);
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return io_error_from_errno(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return io_error_from_errno(errno);
    // A directory gets EISDIR's error text rather than the not-a-regular-file message below.
    if (S_ISDIR(st.st_mode)) return io_error_from_errno(EISDIR);
    // Devices and pipes have no size to check beforehand.
    if (!S_ISREG(st.st_mode)) return io_error(fmt::format("{} is not a regular file", path));
    // A 300 MiB file, for example, exceeds the 256 MiB ceiling and is refused before any buffer is
    // allocated.
    if (static_cast<std::uint64_t>(st.st_size) > kPartSizeCeiling) return part_too_large(fmt::format("file {}", path));
    // The file as long as it was when its size was taken: a growing file cannot push the
    // buffer past that.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error_from_errno(errno);
        }
        // A file that shrank after fstat ends the loop early, and the resize below trims the
        // buffer to what was actually read.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Only the text before the last '/' is the parent: out/decks/a.pptx creates out/decks, while a
// bare name or a path whose only slash is at index 0 needs nothing. Existing directories are not
// an error.
Status create_parent_directories(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::filesystem::path parent(path.substr(0, slash));
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return io_error(os_error_text(error.value()));
    return {};
}

Status ensure_distinct_files(const std::string& input, const std::string& output) {
    struct stat in {};
    // An input that cannot be stat'ed passes here; the later open of it reports that failure
    // instead.
    if (::stat(input.c_str(), &in) != 0) return {};
    return refuse_same_file(in, output);
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

using ReplacementLookup = std::function<const std::string_view*(std::string_view)>;

// Views the characters as bytes without copying; the span is only valid while the text it views
// is.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Either size above the ceiling counts, so an entry is refused for holding if its stored bytes or
// its decompressed bytes would pass the limit.
bool too_large_to_hold(const zip::EntryInfo& entry) {
    return entry.uncompressed_size > kPartSizeCeiling || entry.compressed_size > kPartSizeCeiling;
}

// Writes the kept input entries in central-directory order, then the added parts. With null edits
// only replacements apply and every other entry is copied raw.
Status write_entries(Package& input, zip::ArchiveWriter& writer, const ReplacementLookup& replacement,
                     const PackageEdits* edits, PackageWriteFacts& facts) {
    const zip::ArchiveReader& archive = input.archive();
    const bool rewrite_all = edits != nullptr && edits->rewrite_all;
    std::vector<std::uint8_t> content;  // one rewritten entry at a time, in one reused buffer
    for (std::size_t i = 0; i < archive.entry_count(); ++i) {
        const zip::EntryInfo& entry = archive.entry(i);
        // Removal is tested first, so a removed part is neither counted nor replaced even when it
        // is also in replaced.
        if (edits != nullptr && edits->removed.contains(entry.name)) continue;
        update_package_facts(entry.name, facts.part_count, facts.has_vba);
        if (const std::string_view* bytes = replacement(entry.name)) {
            // A replacement keeps the compression method of the entry it replaces.
            VARNEX_TRY(writer.add_entry(entry.name, entry.method, *bytes));
        } else if (!rewrite_all || too_large_to_hold(entry)) {
            // An entry above the ceiling for parts held in memory (a long video) keeps its stored
            // bytes even when every entry is written anew: refusing it would make the deck
            // impossible to edit, and its content is the same either way.
            VARNEX_TRY(writer.copy_raw(archive, i));
        } else if (entry.is_directory()) {
            // Under rewrite_all a directory entry is re-added as a directory rather than read.
            VARNEX_TRY(writer.add_directory(entry.name));
        } else {
            // An entry that cannot be decompressed fails the whole write here, whereas the raw
            // branch above moves its stored bytes unread.
            VARNEX_TRY(archive.read_into(i, content));
            VARNEX_TRY(writer.add_entry(entry.name, entry.method, content));
        }
    }
    if (edits != nullptr) {
        // Added parts are written after every input entry, in the order of edits->added, always
        // Deflate-compressed.
        for (const auto& [name, content] : edits->added) {
            update_package_facts(name, facts.part_count, facts.has_vba);
            VARNEX_TRY(writer.add_entry(name, zip::kMethodDeflate, as_bytes(content)));
        }
    }
    return {};
}

Result<PackageWriteFacts> write_package_with(Package& input, const std::string& output,
                                             const ReplacementLookup& replacement, const PackageEdits* edits) {
    // The same-file check runs before the writer is created, so no output is opened when it fails.
    VARNEX_TRY(ensure_output_is_not_input(input, output));
    VARNEX_TRY_ASSIGN(auto writer, zip::ArchiveWriter::create(output));
    PackageWriteFacts facts;
    if (auto status = write_entries(input, *writer, replacement, edits, facts); !status) {
        // The entries written so far stay readable.
        writer->close_incomplete();
        return tl::unexpected(std::move(status).error());
    }
    // finish is reached only when every entry was written; if it fails, no facts are returned.
    VARNEX_TRY(writer->finish());
    return facts;
}

// Finds an entry's new content among the edits; `found` holds the view it points to.
ReplacementLookup replacement_lookup(const PackageEdits& edits, std::string_view& found) {
    // The lambda captures references to edits and found, so both must outlive every call. The
    // pointer it returns is to found, which the next successful lookup overwrites; write_entries
    // uses it at once.
    return [&edits, &found](std::string_view name) -> const std::string_view* {
        const auto it = edits.replaced.find(name);
        if (it == edits.replaced.end()) return nullptr;
        found = it->second;
        return &found;
    };
}

}  // namespace

Result<PackageWriteFacts> write_package(Package& input, const std::string& output, const PackageEdits& edits) {
    // found lives in this frame for the whole write_package_with call, as the lookup's captured
    // reference requires.
    std::string_view found;
    const ReplacementLookup lookup = replacement_lookup(edits, found);
    return write_package_with(input, output, lookup, &edits);
}

Result<std::vector<std::uint8_t>> write_package_to_memory(Package& input, const PackageEdits& edits,
                                                          int compression_level) {
    // There is no output file, so neither a same-file check nor close_incomplete applies; an error
    // simply returns.
    std::string_view found;
    const ReplacementLookup lookup = replacement_lookup(edits, found);
    // Room for the input and every new part uncompressed: more than the output needs, and pages
    // that are never written cost nothing.
    std::size_t expected = static_cast<std::size_t>(input.archive().size());
    // For example, a 40 MiB input with one 1 MiB replaced slide and one 2 MiB added part gives 43
    // MiB; replaced content is counted on top of the entry it replaces.
    for (const auto& [name, content] : edits.replaced) expected += content.size();
    for (const auto& [name, content] : edits.added) expected += content.size();
    const auto writer = zip::ArchiveWriter::create_in_memory(expected, compression_level);
    PackageWriteFacts facts;
    VARNEX_TRY(write_entries(input, *writer, lookup, &edits, facts));
    VARNEX_TRY(writer->finish());
    return writer->take_bytes();
}

Result<PackageWriteFacts> write_package_with_replaced_part(Package& input, const std::string& output,
                                                           std::string_view part_name, std::string_view bytes) {
    // The lambda returns the address of the bytes parameter itself, which stays valid until this
    // function returns. Null edits mean nothing is removed or added and every other entry is
    // copied raw.
    const ReplacementLookup lookup = [&](std::string_view name) -> const std::string_view* {
        return name == part_name ? &bytes : nullptr;
    };
    return write_package_with(input, output, lookup, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Manifest and round trip

namespace {

// Each byte becomes two lowercase digits, high nibble first: the byte 0x3f gives "3f".
std::string hex_text(const unsigned char* bytes, std::size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 0x0f]);
    }
    return hex;
}

// Lets unique_ptr free the OpenSSL context on every return path of digest_entry.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// Hashes while read_chunks streams the entry and sums the chunk sizes, so size is the decompressed
// length and no buffer for the whole entry exists. A failed OpenSSL call or chunk read stops with
// an error.
Result<EntryDigest> digest_entry(const Package& package, std::size_t index) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return io_error("SHA-256 digest failed");
    EntryDigest digest;
    VARNEX_TRY(package.archive().read_chunks(index, [&](std::span<const std::uint8_t> chunk) -> Status {
        digest.size += chunk.size();
        if (EVP_DigestUpdate(context.get(), chunk.data(), chunk.size()) != 1) return io_error("SHA-256 digest failed");
        return {};
    }));
    // EVP_MAX_MD_SIZE fits any digest; SHA-256 writes 32 bytes, so sha256 ends up as 64 hex
    // characters.
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), bytes, &length) != 1) return io_error("SHA-256 digest failed");
    digest.sha256 = hex_text(bytes, length);
    return digest;
}

// Records each entry's name, decompressed size, digest and kind; the first entry that fails to
// digest fails the whole manifest.
Result<PackageManifest> inspect_package(const std::string& path) {
    VARNEX_TRY_ASSIGN(Package package, open_package(path));
    const zip::ArchiveReader& archive = package.archive();
    PackageManifest manifest;
    manifest.path.value = path;
    manifest.parts.reserve(archive.entry_count());
    // Every entry streams through the digest: memory stays at a chunk whatever the entry sizes.
    for (std::size_t i = 0; i < archive.entry_count(); ++i) {
        PartRecord record;
        record.name = archive.entry(i).name;
        VARNEX_TRY_ASSIGN(EntryDigest digest, digest_entry(package, i));
        record.size = digest.size;
        record.sha256 = std::move(digest.sha256);
        record.kind = part_kind(record.name);
        manifest.parts.push_back(std::move(record));
    }
    // stable_sort keeps entries with the same name in central-directory order.
    std::stable_sort(manifest.parts.begin(), manifest.parts.end(),
                     [](const PartRecord& a, const PartRecord& b) { return a.name < b.name; });
    return manifest;
}

// The distinctness check runs before the directories are created and the copy's O_TRUNC open, so
// an output naming the input is refused first. The manifest is taken from the input and relabelled
// with the output path, which fits because the copy is byte for byte.
Result<PackageManifest> roundtrip_package(const std::string& input, const std::string& output) {
    VARNEX_TRY(ensure_distinct_files(input, output));
    VARNEX_TRY(create_parent_directories(output));
    VARNEX_TRY(copy_file(input, output));
    VARNEX_TRY_ASSIGN(PackageManifest manifest, inspect_package(input));
    manifest.path.value = output;
    return manifest;
}

}  // namespace varnex
