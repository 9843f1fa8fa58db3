// Opens the input as an in-memory archive, reads every entry whole and chunk by chunk, and
// copies every entry raw into a writer, which must never crash, hang or allocate beyond what the
// data can produce. The two readings must agree: the same bytes, or the same failure.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "package/zip_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = varnex::zip::ArchiveReader::open_memory(std::span<const std::uint8_t>(data, size));
    if (!reader) return 0;
    auto writer = varnex::zip::ArchiveWriter::create("/dev/null");
    for (std::size_t i = 0; i < (*reader)->entry_count(); ++i) {
        const auto whole = (*reader)->read(i);
        std::string streamed;
        const auto chunks = (*reader)->read_chunks(i, [&](std::span<const std::uint8_t> chunk) -> varnex::Status {
            FUZZ_CHECK(chunk.size() <= (256u << 10));
            streamed.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return {};
        });
        FUZZ_CHECK(whole.has_value() == chunks.has_value());
        if (whole) FUZZ_CHECK(streamed == std::string(whole->begin(), whole->end()));
        else FUZZ_CHECK(whole.error().display() == chunks.error().display());
        if (writer) (void)(*writer)->copy_raw(**reader, i);
    }
    if (writer) (void)(*writer)->finish();
    return 0;
}
