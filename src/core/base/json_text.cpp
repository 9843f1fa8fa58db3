/*
 * Produces pretty-printed JSON text into one growable contiguous buffer, which is either a heap
 * block or a caller's Storage. Writer methods first scan a key or string with next_special. When
 * nothing needs escaping, they claim room once and copy the text in a single memcpy. Otherwise
 * they commit the separator and stream the literal through write_string_literal, which uses
 * TextBuffer's append and push_back. Writer clears its ASCII flag whenever that path reports
 * writing a byte from 0x80 up.
 */
#include "base/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.hpp"

namespace varnex::json {

namespace {

// Bytes that cannot be copied into a string literal as they are: the controls, '"' and '\\'
// need an escape, and bytes from 0x80 up start a sequence that must be checked.
constexpr std::array<bool, 256> make_special() {
    std::array<bool, 256> table{};
    // DEL (0x7F) is not in the table, so it is copied unescaped, while every byte from 0x80 up is
    // sent to the UTF-8 check.
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return table;
}
constexpr auto kSpecial = make_special();

bool is_special(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

// Offset of the first special byte of data[from, size), or `size`.
std::size_t next_special(const char* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Signed bytes below 0x20 are the controls and everything from 0x80 up.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Only whole 16-byte blocks are scanned here; the tail after the last block is left to the
    // scalar loop below.
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
        const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, space), escaped);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        // Bit k of the mask is byte k of the block, so the lowest set bit is the first hit; a mask
        // of 0b100 gives i + 2.
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && !is_special(data[i])) ++i;
    return i;
}

// The string literal of `text` through `out.append` and `out.push_back`, from its first
// special byte at `first` on; true when a byte outside ASCII was written.
template <class Out>
bool write_string_literal(Out& out, std::string_view text, std::size_t first) {
    static constexpr char hex[] = "0123456789abcdef";
    bool wide = false;
    out.push_back('"');
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t copied = 0;  // text[copied, i) is waiting to be copied as it is
    std::size_t i = first;
    // Each pass starts with i on a special byte or at the end, so only special bytes are looked at
    // one by one.
    while (i < size) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80) {
            wide = true;
            // For an invalid sequence the length is its maximal valid prefix, so each such prefix
            // becomes exactly one U+FFFD.
            const Utf8Sequence sequence = decode_utf8(text, i);
            if (!sequence.valid) {
                out.append(std::string_view(data + copied, i - copied));
                out.append("\xEF\xBF\xBD");
                copied = i + sequence.length;
            }  // a valid sequence is copied with the run around it
            // A valid sequence leaves `copied` where it was, so its bytes go out with the
            // surrounding run in one later append.
            i = next_special(data, i + sequence.length, size);
            continue;
        }
        // The pending run is flushed first so the escape lands after the bytes that preceded it.
        out.append(std::string_view(data + copied, i - copied));
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(std::string_view(escape, sizeof escape));
            }
        }
        copied = i + 1;
        i = next_special(data, copied, size);
    }
    out.append(std::string_view(data + copied, size - copied));
    out.push_back('"');
    return wide;
}

}  // namespace

// ---- TextBuffer ---------------------------------------------------------------------------

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : storage_(other.storage_), base_(other.base_), pos_(other.pos_), end_(other.end_) {
    // With base_ null the moved-from destructor frees nothing and its size() is zero.
    other.base_ = other.pos_ = other.end_ = nullptr;
}

TextBuffer::~TextBuffer() {
    // Only a heap block is owned here; an area from a Storage belongs to the caller.
    if (storage_ == nullptr) std::free(base_);
}

void TextBuffer::grow(std::size_t more) {
    const std::size_t used = size();
    const std::size_t capacity = static_cast<std::size_t>(end_ - base_);
    // Throws before any sum is formed, so used + more and the doubling below stay far from
    // overflow.
    if (more > std::numeric_limits<std::size_t>::max() / 2 - used) throw std::bad_alloc();
    if (storage_ != nullptr) {
        // The storage may move the area and give more than asked, so all three pointers are
        // rebuilt from what it returns.
        const Storage::Area area = storage_->grow(used, used + more);
        base_ = area.data;
        pos_ = base_ + used;
        end_ = base_ + area.size;
        return;
    }
    // Doubling keeps repeated appends amortised linear: used 100 and more 10 with no block gives
    // 4096, and a full 4096 block asked for 1 more gives 8192.
    const std::size_t wanted = std::max({used + more, capacity * 2, std::size_t{4096}});
    // realloc moves a large block by remapping it, without copying or touching its pages.
    void* grown = std::realloc(base_, wanted);
    if (grown == nullptr) throw std::bad_alloc();
    base_ = static_cast<char*>(grown);
    pos_ = base_ + used;
    end_ = base_ + wanted;
}

std::string TextBuffer::take() {
    std::string text(view());
    // The block is kept and only emptied, so a later write reuses its capacity.
    pos_ = base_;
    return text;
}

// ---- Writer -------------------------------------------------------------------------------

void Writer::key(std::string_view name) {
    // Needs an open object level; levels_ must not be empty.
    Level& level = levels_.back();
    const bool comma = level.has_members;
    level.has_members = true;
    // Makes the value that follows skip its separator and sit right after ": " on the same line.
    after_key_ = true;
    const std::size_t first = next_special(name.data(), 0, name.size());
    if (first == name.size()) {
        // One claim covers the separator and the quote, name, quote, colon and space, hence name
        // size + 4.
        char* p = separator(out_.claim(separator_room() + name.size() + 4), comma);
        *p++ = '"';
        // An empty view may have a null data pointer, which memcpy must not be given.
        if (!name.empty()) std::memcpy(p, name.data(), name.size());
        p += name.size();
        std::memcpy(p, "\": ", 3);
        out_.commit(p + 3);
        return;
    }
    // Slow path: the separator is committed on its own, then the literal grows the buffer as it
    // goes.
    out_.commit(separator(out_.claim(separator_room()), comma));
    if (write_string_literal(out_, name, first)) ascii_ = false;
    out_.append(": ");
}

void Writer::uint_value(std::uint64_t value) {
    // 24 bytes hold the 20 digits of the uint64 maximum, or the sign and 19 digits of the int64
    // minimum.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    literal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void Writer::int_value(std::int64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    literal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void Writer::string_value(std::string_view value) {
    const std::size_t first = next_special(value.data(), 0, value.size());
    if (first == value.size()) {  // nothing to escape: one copy
        // The value plus its two quotes is claimed along with the separator.
        char* p = before_value(value.size() + 2);
        *p++ = '"';
        if (!value.empty()) std::memcpy(p, value.data(), value.size());
        p += value.size();
        *p++ = '"';
        out_.commit(p);
        return;
    }
    // before_value(0) writes only the separator; the literal is then streamed after it.
    out_.commit(before_value(0));
    if (write_string_literal(out_, value, first)) ascii_ = false;
}

void append_string_literal(std::string& out, std::string_view text) {
    // The ASCII flag that write_string_literal returns is not needed here and is dropped.
    write_string_literal(out, text, next_special(text.data(), 0, text.size()));
}

}  // namespace varnex::json
