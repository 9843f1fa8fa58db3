/*
 * Decodes one UTF-8 sequence under strict byte ranges, and builds validation, lossy repair with
 * U+FFFD, and code point encoding on that decoder.
 */
#include "base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace varnex {

Utf8Sequence decode_utf8(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need;
    char32_t cp;
    // These bounds apply to the second byte only and are widened back to 80..BF after it.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2; cp = b0 & 0x0F;
        // E0 must be followed by A0 or higher to exclude overlong forms, and ED by at most 9F to
        // exclude surrogates; F0 and F4 get the same treatment for four-byte forms.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // C0, C1, F5..FF and stray continuation bytes 80..BF can never start a sequence.
        return {0, 1, false};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end is invalid with length k; "\xE2\x82" at the end of the
        // text gives length 2.
        if (i + k >= s.size()) return {0, k, false};
        const auto b = static_cast<unsigned char>(s[i + k]);
        // The offending byte is not consumed, so the caller examines it again as a possible start
        // of a new sequence.
        if (b < lo || b > hi) return {0, k, false};
        lo = 0x80;
        hi = 0xBF;
        // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, eight bytes at a time.
        while (text.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // Any byte with its high bit set stops the fast skip, and the byte-wise path takes
            // over.
            if ((word & 0x8080808080808080ull) != 0) break;
            i += 8;
        }
        if (i == text.size()) break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = decode_utf8(text, i);
        if (!sequence.valid) return false;
        i += sequence.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // bytes[run, i) is copied only when an invalid sequence or the end is reached, so valid text
    // is appended in long runs.
    std::size_t run = 0, i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence d = decode_utf8(bytes, i);
        if (d.valid) {
            i += d.length;
            continue;
        }
        out.append(bytes.substr(run, i - run)).append("\xEF\xBF\xBD");
        i += d.length;
        run = i;
    }
    out.append(bytes.substr(run));
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace varnex
