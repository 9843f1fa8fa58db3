/*
 * Implements the pull reader, the lenient attribute iterator, and the escaping behind the writer.
 * Reader::next looks at the byte at pos_ and hands off to a reader for markup, references or text.
 * Each reader either builds its event through emit, which moves pos_ past it, or records a message
 * through fail, which stays in error_ and is returned again on every later call. The open_ stack
 * of start-tag names gives depth() and is what end tags are matched against. append_escaped is
 * shared by escape_text, escape_attribute and the Writer's checked appends; ElementBuilder appends
 * straight into the writer's out_.
 */
#include "xml/xml_events.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

namespace varnex::xml {
namespace {

// Bit flags, so that a single table byte answers several questions about a character.
enum : std::uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4 };

// Bytes of multi-byte UTF-8 sequences count as name characters: names are compared as
// written, never normalised, so the exact Unicode name classes do not matter here.
constexpr std::array<std::uint8_t, 256> make_classes() {
    // Built at compile time. For example, ' ' gets kSpace (1), 'a' and any byte from 0x80 up get
    // kNameStart|kNameChar (6), and '5', '-' and '.' get only kNameChar (4).
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t flags = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') flags |= kSpace;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)
            flags |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') flags |= kNameChar;
        table[static_cast<std::size_t>(c)] = flags;
    }
    return table;
}
constexpr auto kClasses = make_classes();

// The cast to unsigned char makes bytes from 0x80 up index entries 128 to 255 instead of going
// negative.
bool has_class(char c, std::uint8_t flag) { return (kClasses[static_cast<unsigned char>(c)] & flag) != 0; }
bool is_space(char c) { return has_class(c, kSpace); }
bool is_name_start(char c) { return has_class(c, kNameStart); }
bool is_name_char(char c) { return has_class(c, kNameChar); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Does not check the first character; callers test is_name_start before calling it.
std::size_t skip_name(std::string_view s, std::size_t i) {
    while (i < s.size() && is_name_char(s[i])) ++i;
    return i;
}
std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
}

// Position of `c` in s[from, to), or `to`.
std::size_t find_byte(std::string_view s, char c, std::size_t from, std::size_t to) {
    // Guards the length to - from, which is unsigned and would wrap around if from were past to.
    if (from >= to) return to;
    const void* hit = std::memchr(s.data() + from, c, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : to;
}

// Position of the first `quote` or '<' at or after `from`, or s.size(): the end of an
// attribute value and the one byte it must not hold, found in one pass.
std::size_t find_quote_or_lt(std::string_view s, char quote, std::size_t from) {
    std::size_t i = from;
    const char* const data = s.data();
#if defined(__SSE2__)
    // Each 16-byte block is compared against both bytes at once; movemask sets one bit per
    // matching byte, and ctz picks the lowest one, which is the first match. For example, a quote
    // at byte 3 of the block gives mask 0b1000, so the result is i + 3.
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i lts = _mm_set1_epi8('<');
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, lts))));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < s.size() && data[i] != quote && data[i] != '<') ++i;
    return i;
}

// Names quoted in messages are cut short (at a UTF-8 boundary) so a huge name in hostile
// input cannot make a huge message.
std::string shown(std::string_view name) {
    constexpr std::size_t kMax = 64;
    if (name.size() <= kMax) return std::string(name);
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "...";
}

// True when the input ended partway through a keyword. For example, "<!-" against "<!--" is true,
// but "<!--" against "<!--" is false.
bool is_proper_prefix_of(std::string_view rest, std::string_view keyword) {
    return rest.size() < keyword.size() && keyword.substr(0, rest.size()) == rest;
}

}  // namespace

void AttributeIterator::advance() {
    // Lenient scan: anything that is not `name = quoted value` is stepped over.
    while (true) {
        std::size_t i = skip_space(rest_, 0);
        if (i >= rest_.size()) break;
        // A byte that cannot start a name is dropped, together with the white space before it, and
        // the scan starts again.
        if (!is_name_start(rest_[i])) {
            rest_.remove_prefix(i + 1);
            continue;
        }
        const std::size_t name_end = skip_name(rest_, i);
        std::size_t j = skip_space(rest_, name_end);
        if (j >= rest_.size() || rest_[j] != '=') {
            // A name with no '=' after it is dropped; scanning resumes right after the name.
            rest_.remove_prefix(name_end);
            continue;
        }
        j = skip_space(rest_, j + 1);
        if (j >= rest_.size()) break;
        const char quote = rest_[j];
        // Everything up to the next white space is treated as the unquoted value.
        if (quote != '"' && quote != '\'') {  // unquoted value: step over it
            while (j < rest_.size() && !is_space(rest_[j])) ++j;
            rest_.remove_prefix(j);
            continue;
        }
        const std::size_t close = rest_.find(quote, j + 1);
        // An unterminated quote ends the iteration, so any attributes after it are never seen.
        if (close == std::string_view::npos) break;
        // The name and value are views into the text the iterator was given; they stay valid only
        // as long as that text does.
        current_ = Attribute{rest_.substr(i, name_end - i), rest_.substr(j + 1, close - j - 1), quote};
        rest_.remove_prefix(close + 1);
        // operator== compares only done_, so every live iterator differs from end(), and every
        // exhausted one equals it.
        done_ = false;
        return;
    }
    rest_ = {};
    done_ = true;
}

bool trim_text_body(std::string_view& body) {
    std::size_t b = 0, e = body.size();
    while (b < e && is_space(body[b])) ++b;
    while (e > b && is_space(body[e - 1])) --e;
    // Only white space (or empty): the body is left as it was.
    if (b == e) return false;
    body = body.substr(b, e - b);
    return true;
}

Reader::Reader(std::string_view input, ReaderOptions options) : input_(input), options_(options) {
    open_.reserve(16);  // part XML nests about ten deep
}

// Keeping the error is what makes next() repeat it. pos_ is left at the start of the faulty
// markup, so offset() still covers only the good events.
tl::unexpected<VarnexError> Reader::fail(std::string message) {
    error_ = VarnexError{ErrorKind::Xml, std::move(message)};
    return tl::unexpected(*error_);
}

tl::unexpected<VarnexError> Reader::fail_here(const char* what) {
    return fail(fmt::format("{} at byte {}", what, pos_));
}

tl::unexpected<VarnexError> Reader::fail_attribute(std::size_t at, std::string_view name, const char* what) {
    return fail(fmt::format("bad attribute syntax at byte {} in <{}>: {}", at, shown(name), what));
}

tl::unexpected<VarnexError> Reader::fail_end_tag(std::string_view name) {
    if (open_.empty()) return fail(fmt::format("unexpected end tag </{}> at byte {}", shown(name), pos_));
    return fail(fmt::format("mismatched end tag: expected </{}>, found </{}> at byte {}", shown(open_.back()),
                            shown(name), pos_));
}

// The event is built from the old pos_ before pos_ moves to end, so raw and offset describe this
// event and offset() then points just past it.
inline Event Reader::emit(EventKind kind, std::size_t end, std::string_view name, std::string_view body) {
    Event event{kind, std::string_view(input_.data() + pos_, end - pos_), name, body, pos_};
    pos_ = end;
    return event;
}

Result<Event> Reader::next() {
    // Once an error has happened, the reader never reads again.
    if (error_) return tl::unexpected(*error_);
    while (pos_ < input_.size()) {
        const char c = input_[pos_];
        if (c == '<') return read_markup();
        if (c == '&') return read_reference();
        Event text = read_text();
        // A dropped all-space text event has already moved pos_ through emit, so the loop simply
        // moves on to what follows it.
        if (!options_.trim_text || trim_text_body(text.body)) return text;
        // white space only: dropped
    }
    // The Eof event has empty raw at pos_ and does not move pos_, so later calls return Eof again.
    return Event{EventKind::Eof, input_.substr(pos_, 0), {}, {}, pos_};
}

Event Reader::read_text() {
    // The next '<' is remembered so that text split by many references is scanned once.
    if (next_lt_ <= pos_) next_lt_ = find_byte(input_, '<', pos_, input_.size());
    const std::size_t end = find_byte(input_, '&', pos_, next_lt_);
    const std::string_view text = input_.substr(pos_, end - pos_);
    return emit(EventKind::Text, end, {}, text);
}

Result<Event> Reader::read_reference() {
    const std::string_view s = input_;
    std::size_t i = pos_ + 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        const bool hex = i < s.size() && s[i] == 'x';
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < s.size() && (hex ? is_hex_digit(s[i]) : is_digit(s[i]))) ++i;
        // A "&#" or "&#x" with no digits makes i point past the input, so the check below reports
        // it as a stray '&'.
        if (i == digits) i = s.size();  // no digits: not a reference
    } else if (i < s.size() && is_name_start(s[i])) {
        i = skip_name(s, i);
    } else {
        i = s.size();
    }
    // The name is what lies between '&' and ';'. For example, "&#x1F;" gives "#x1F", and "&amp;"
    // gives "amp".
    if (i >= s.size() || s[i] != ';') return fail_here("stray '&'");
    return emit(EventKind::Reference, i + 1, s.substr(pos_ + 1, i - pos_ - 1), {});
}

Result<Event> Reader::read_markup() {
    const std::string_view s = input_;
    // A '<' as the last byte of the input.
    if (pos_ + 1 >= s.size()) return fail_here("unclosed tag");
    const char c = s[pos_ + 1];
    if (c == '/') return read_end_tag();
    if (c == '?') return read_processing_instruction();
    if (c == '!') return read_declaration_markup();
    if (is_name_start(c)) return read_start_tag();
    return fail_here("stray '<'");
}

Result<Event> Reader::read_start_tag() {
    const std::string_view s = input_;
    const std::size_t name_begin = pos_ + 1;
    const std::size_t name_end = skip_name(s, name_begin);
    const std::string_view name(s.data() + name_begin, name_end - name_begin);
    const auto unclosed = [&] { return fail_here("unclosed tag"); };
    const auto bad = [&](std::size_t at, const char* what) { return fail_attribute(at, name, what); };
    std::size_t i = name_end;
    while (true) {
        // A quoted value can end right before a name, so an attribute that starts where the
        // previous value ended (as in x="1"y="2") is caught by comparing positions. The first
        // check falls at name_end, so a tag name followed directly by a quote fails there too.
        const std::size_t before_space = i;
        i = skip_space(s, i);
        if (i >= s.size()) return unclosed();
        const char c = s[i];
        if (c == '>') {
            // Only Start pushes onto open_; an Empty tag leaves the depth unchanged. The view
            // points into the input, which the reader does not own.
            open_.push_back(name);
            // The body runs from the end of the name to just before '>', leading white space
            // included, which is the text AttributeIterator expects.
            return emit(EventKind::Start, i + 1, name, std::string_view(s.data() + name_end, i - name_end));
        }
        if (c == '/') {
            if (i + 1 >= s.size()) return unclosed();
            if (s[i + 1] != '>') return bad(i, "expected '>' after '/'");
            return emit(EventKind::Empty, i + 2, name, std::string_view(s.data() + name_end, i - name_end));
        }
        // A tag must close before the next '<', so meeting '<' here is reported as an unclosed tag
        // rather than as bad syntax.
        if (c == '<') return unclosed();
        if (i == before_space) return bad(i, "expected white space before attribute");
        if (!is_name_start(c)) return bad(i, "expected attribute name");
        i = skip_space(s, skip_name(s, i));
        if (i >= s.size()) return unclosed();
        if (s[i] == '<') return unclosed();
        if (s[i] != '=') return bad(i, "expected '=' after attribute name");
        i = skip_space(s, i + 1);
        if (i >= s.size()) return unclosed();
        const char quote = s[i];
        if (quote == '<') return unclosed();
        if (quote != '"' && quote != '\'') return bad(i, "attribute value must be quoted");
        const std::size_t stop = find_quote_or_lt(s, quote, i + 1);
        if (stop == s.size()) return unclosed();
        // With '<' found first, the message depends on whether any closing quote follows: with
        // none the tag counts as unclosed, and otherwise the '<' is what is reported.
        if (s[stop] != quote) {  // a '<' first: an error either way
            if (find_byte(s, quote, stop, s.size()) == s.size()) return unclosed();
            return bad(stop, "'<' in attribute value");
        }
        i = stop + 1;
    }
}

Result<Event> Reader::read_end_tag() {
    const std::string_view s = input_;
    const std::size_t name_begin = pos_ + 2;
    // Nearly always the end tag of the open element, written as "</name>": the general path
    // below finds the same name and end, byte by byte.
    if (!open_.empty()) {
        const std::string_view open = open_.back();
        // The length test keeps the index of the '>' in range. For example, with "p:sp" open and
        // the input "</p:sp>", the byte at name_begin + 4 is '>' and the four bytes before it
        // match.
        if (s.size() - name_begin > open.size() && s[name_begin + open.size()] == '>' &&
            std::memcmp(s.data() + name_begin, open.data(), open.size()) == 0) {
            open_.pop_back();
            const std::string_view name(s.data() + name_begin, open.size());
            return emit(EventKind::End, name_begin + open.size() + 1, name, {});
        }
    }
    // A byte that cannot start a name leaves name_end at name_begin, which the check below reports
    // as a bad end tag.
    const std::size_t name_end = name_begin < s.size() && is_name_start(s[name_begin]) ? skip_name(s, name_begin)
                                                                                       : name_begin;
    const std::size_t i = skip_space(s, name_end);
    // Checked before the name so that an end tag cut off by '<' or by the end of input is reported
    // as unclosed.
    if (i >= s.size() || s[i] == '<') return fail_here("unclosed tag");
    if (name_end == name_begin || s[i] != '>') return fail_here("bad end tag");
    const std::string_view name(s.data() + name_begin, name_end - name_begin);
    // fail_end_tag chooses between "unexpected", when nothing is open, and "mismatched".
    if (open_.empty() || open_.back() != name) return fail_end_tag(name);
    open_.pop_back();
    return emit(EventKind::End, i + 1, name, {});
}

Result<Event> Reader::read_processing_instruction() {
    const std::string_view s = input_;
    const auto truncated = [&] {
        return fail(fmt::format("unexpected end of input inside processing instruction at byte {}", pos_));
    };
    const std::size_t target_begin = pos_ + 2;
    if (target_begin >= s.size()) return truncated();
    if (!is_name_start(s[target_begin])) return fail(fmt::format("bad processing instruction at byte {}", pos_));
    const std::size_t target_end = skip_name(s, target_begin);
    if (target_end >= s.size()) return truncated();
    // The target must be followed by white space or '?', so "<?xml-x?>" is read as the target
    // "xml-x", not as "xml".
    if (!is_space(s[target_end]) && s[target_end] != '?')
        return fail(fmt::format("bad processing instruction at byte {}", pos_));
    const std::size_t close = s.find("?>", target_end);
    if (close == std::string_view::npos) return truncated();
    const std::string_view target = s.substr(target_begin, target_end - target_begin);
    // The body starts after the target and the white space after it, and stops before "?>";
    // "<?pi?>" gives an empty body.
    const std::size_t body_begin = std::min(skip_space(s, target_end), close);
    // Only a target of exactly "xml" is the declaration; "xml-stylesheet" is an ordinary
    // processing instruction.
    const auto kind = target == "xml" ? EventKind::Declaration : EventKind::ProcessingInstruction;
    return emit(kind, close + 2, target, s.substr(body_begin, close - body_begin));
}

Result<Event> Reader::read_declaration_markup() {
    const std::string_view rest = input_.substr(pos_);
    struct Form {
        std::string_view open, close, what;
        EventKind kind;
    };
    static constexpr Form kForms[] = {
        {"<!--", "-->", "comment", EventKind::Comment},
        {"<![CDATA[", "]]>", "CDATA section", EventKind::CData},
    };
    for (const auto& form : kForms) {
        if (rest.starts_with(form.open)) {
            const std::size_t inner = pos_ + form.open.size();
            const std::size_t close = input_.find(form.close, inner);
            if (close == std::string_view::npos)
                return fail(fmt::format("unexpected end of input inside {} at byte {}", form.what, pos_));
            // The body is the inner text, between the opening and closing delimiters.
            return emit(form.kind, close + form.close.size(), {}, input_.substr(inner, close - inner));
        }
    }
    if (rest.starts_with("<!DOCTYPE")) return read_doctype();
    // When the input ends inside the markup, the message names what it could still have become;
    // other unknown forms after "<!" are reported as bad.
    if (rest == "<!")
        return fail(fmt::format("unexpected end of input inside markup declaration at byte {}", pos_));
    for (const auto& form : kForms) {
        if (is_proper_prefix_of(rest, form.open))
            return fail(fmt::format("unexpected end of input inside {} at byte {}", form.what, pos_));
    }
    if (is_proper_prefix_of(rest, "<!DOCTYPE"))
        return fail(fmt::format("unexpected end of input inside document type declaration at byte {}", pos_));
    return fail(fmt::format("bad markup declaration at byte {}", pos_));
}

Result<Event> Reader::read_doctype() {
    // Only delimited, never interpreted: quoted literals, and comments and processing
    // instructions of the internal subset, may hold '>' and ']' that do not end anything.
    const std::string_view s = input_;
    // 9 is the length of "<!DOCTYPE"; the body starts after it and the white space that follows.
    const std::size_t body_begin = skip_space(s, pos_ + 9);
    std::size_t i = body_begin;
    // Brackets open and close the internal subset; '>' ends the declaration only outside it.
    // Quoted literals are skipped wherever they appear, comments and processing instructions only
    // inside the subset.
    bool in_subset = false;
    while (i < s.size()) {
        const char c = s[i];
        std::string_view closer;
        std::size_t skip = 1;
        if (c == '"' || c == '\'') {
            closer = c == '"' ? std::string_view("\"") : std::string_view("'");
        } else if (in_subset && s.substr(i).starts_with("<!--")) {
            closer = "-->";
            skip = 4;
        } else if (in_subset && s.substr(i).starts_with("<?")) {
            closer = "?>";
            skip = 2;
        } else if (c == '[' && !in_subset) {
            in_subset = true;
        } else if (c == ']' && in_subset) {
            in_subset = false;
        } else if (c == '>' && !in_subset) {
            return emit(EventKind::DocType, i + 1, {}, s.substr(body_begin, i - body_begin));
        }
        if (closer.empty()) {
            ++i;
            continue;
        }
        const std::size_t close = s.find(closer, i + skip);
        // An unterminated literal, comment or processing instruction runs into the end-of-input
        // error below.
        if (close == std::string_view::npos) break;
        i = close + closer.size();
    }
    return fail(fmt::format("unexpected end of input inside document type declaration at byte {}", pos_));
}

namespace {

// Bytes that need a closer look while escaping: the markup characters and every byte that can
// start a character XML cannot hold (C0 controls, and 0xEF for U+FFFE and U+FFFF).
constexpr bool needs_attention(unsigned char c) {
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == 0xEF;
}

// A table built from the predicate at compile time, so the escaping loop tests a single lookup per
// byte.
constexpr auto kAttention = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = needs_attention(static_cast<unsigned char>(c));
    return table;
}();

bool is_allowed_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

// U+FFFE or U+FFFF encoded at text[i] (which is 0xEF).
std::optional<char32_t> noncharacter_at(std::string_view text, std::size_t i) {
    // EF BF BE and EF BF BF are the UTF-8 encodings of U+FFFE and U+FFFF.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i + 1]) != 0xBF) return std::nullopt;
    const auto last = static_cast<unsigned char>(text[i + 2]);
    if (last == 0xBE) return U'\uFFFE';
    if (last == 0xBF) return U'\uFFFF';
    return std::nullopt;
}

const char* entity_for(char c, EscapeSet set) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        // Apostrophes are escaped only in the text set; the attribute set leaves them as they are,
        // and the builders write attribute values between double quotes.
        case '\'': return set == EscapeSet::Text ? "&apos;" : nullptr;
        default: return nullptr;
    }
}

}  // namespace

tl::unexpected<VarnexError> character_xml_cannot_hold(char32_t c) {
    // {:04X} pads to four hex digits; for example, byte 0x01 gives "text contains U+0001".
    return invalid_input(fmt::format("text contains U+{:04X}, which XML cannot hold", static_cast<std::uint32_t>(c)));
}

std::optional<char32_t> first_character_xml_cannot_hold(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && !is_allowed_control(c)) return static_cast<char32_t>(c);
        if (c == 0xEF)
            if (auto bad = noncharacter_at(text, i)) return bad;
    }
    return std::nullopt;
}

// Clean runs are copied in a single append each. For example, "a<b" in the text set appends "a",
// then "&lt;", sets run to 2, and the final append adds "b". When a character is refused, out
// keeps the runs already appended; the Writer's failure state keeps that output from being
// returned.
Status append_escaped(std::string& out, std::string_view text, EscapeSet set) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kAttention[c]) continue;
        if (c < 0x20) {
            if (is_allowed_control(c)) continue;
            return character_xml_cannot_hold(c);
        }
        if (c == 0xEF) {
            if (auto bad = noncharacter_at(text, i)) return character_xml_cannot_hold(*bad);
            continue;
        }
        const char* entity = entity_for(text[i], set);
        // Characters that need attention but have no entity in this set, such as an apostrophe in
        // the attribute set, stay in the current run.
        if (!entity) continue;
        out.append(text.substr(run, i - run));
        out.append(entity);
        run = i + 1;
    }
    out.append(text.substr(run));
    return {};
}

Result<std::string> escape_text(std::string_view text) {
    std::string out;
    // Escaping only ever lengthens the text, so the input size is a lower bound for the output.
    out.reserve(text.size());
    VARNEX_TRY(append_escaped(out, text, EscapeSet::Text));
    return out;
}

Result<std::string> escape_attribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    VARNEX_TRY(append_escaped(out, text, EscapeSet::Attribute));
    return out;
}

// The value is escaped and checked into the writer. A refused character is recorded in the writer
// rather than returned, so the chain can go on and finish() reports the failure.
ElementBuilder& ElementBuilder::attr(std::string_view name, std::string_view value) {
    std::string& out = writer_.out_;
    out += ' ';
    out += name;
    out += "=\"";
    writer_.append_checked(value, EscapeSet::Attribute);
    out += '"';
    return *this;
}

// Not checked: the caller vouches that the value is already escaped.
ElementBuilder& ElementBuilder::raw_attr(std::string_view name, std::string_view escaped_value) {
    std::string& out = writer_.out_;
    out += ' ';
    out += name;
    out += "=\"";
    out += escaped_value;
    out += '"';
    return *this;
}

// The template passes both casts, and is_signed picks which one is printed. For example,
// UINT64_MAX prints as 18446744073709551615 rather than as the -1 its int64 cast would give.
ElementBuilder& ElementBuilder::number_attr(std::string_view name, std::int64_t signed_value, bool is_signed,
                                            std::uint64_t unsigned_value) {
    std::string& out = writer_.out_;
    out += ' ';
    out += name;
    out += "=\"";
    if (is_signed) fmt::format_to(std::back_inserter(out), "{}", signed_value);
    else fmt::format_to(std::back_inserter(out), "{}", unsigned_value);
    out += '"';
    return *this;
}

void ElementBuilder::open() { writer_.out_ += '>'; }

void ElementBuilder::empty() { writer_.out_ += "/>"; }

// Closes the start tag, writes the escaped text, then the end tag with the builder's name.
void ElementBuilder::text(std::string_view text) {
    writer_.out_ += '>';
    writer_.write_text(text);
    writer_.write_end(name_);
}

void Writer::write_tag(const OwnedTag& tag) {
    // Flushing first puts any pending run of copied events before this tag in the output.
    flush();
    out_ += '<';
    out_ += tag.name;
    for (const auto& [name, value] : tag.attributes) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        // Values kept from the input are already escaped; a new value that XML cannot hold is
        // refused here like any other written text.
        if (auto bad = first_character_xml_cannot_hold(value)) fail(character_xml_cannot_hold(*bad).value());
        std::size_t run = 0;
        // Only '"' is replaced, because the values are already escaped. For example, say "hi" is
        // written as say &quot;hi&quot;.
        for (std::size_t q = value.find('"'); q != std::string::npos; q = value.find('"', run)) {
            out_.append(value, run, q - run);
            out_ += "&quot;";
            run = q + 1;
        }
        out_.append(value, run);
        out_ += '"';
    }
    out_ += tag.empty ? "/>" : ">";
}

void Writer::write_end(std::string_view name) {
    // The flush keeps the order of the output: pending copied events come before the end tag.
    flush();
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void Writer::write_text(std::string_view text) {
    // The flush puts the pending run first; append_checked records any refused character in the
    // writer.
    flush();
    append_checked(text, EscapeSet::Text);
}

}  // namespace varnex::xml
