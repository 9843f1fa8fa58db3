/*
 * Locates, cuts and rewrites pieces of XML text by byte search, and also offers helpers that work
 * on parsed Reader events. The text searches go from tag finding (find_tag plus is_tag_boundary)
 * to element spans (find_element_end), which extract_shape_blocks and replace_element build on.
 * Hot scans wrap find_bytes in ForwardSearch so that questions asked from rising positions reuse
 * earlier answers. The event helpers decode entity and character references, parse decimal
 * attributes, and rebuild a tag's attributes through rewrite_tag, either escaping the new values
 * or taking them as raw text.
 */
#include "xml/xml_helpers.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "base/byte_search.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

namespace varnex::xml {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Heap-built concatenation, used where an owned std::string is needed rather than a short-lived
// view.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out.append(part);
    return out;
}

// The concatenation of `parts`, built on the stack when it is short: the text searches ask for
// "<" + name many times per part, and a heap copy per question adds up. Not copyable: the view
// may point into the object itself.
class Joined {
public:
    // Up to 64 bytes fit in small_; a longer total goes to large_, and view_ points at whichever
    // buffer was filled.
    Joined(std::initializer_list<std::string_view> parts) {
        std::size_t total = 0;
        for (const auto part : parts) total += part.size();
        char* out = small_;
        if (total > sizeof small_) {
            large_.resize(total);
            out = large_.data();
        }
        std::size_t at = 0;
        for (const auto part : parts) {
            if (!part.empty()) std::memcpy(out + at, part.data(), part.size());
            at += part.size();
        }
        view_ = std::string_view(out, total);
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    operator std::string_view() const { return view_; }  // NOLINT: used as the text it holds

private:
    char small_[64];
    std::string large_;
    std::string_view view_;
};

// Remembers the last answer of a forward search so that callers asking from a non-decreasing
// sequence of positions scan the text once instead of once per question.
template <class Search>
class ForwardSearch {
public:
    explicit ForwardSearch(Search search) : search_(std::move(search)) {}
    std::size_t at_or_after(std::size_t pos) {
        // The cached hit is the first match at or after from_, so it also answers any pos in
        // [from_, found_]; a later or earlier pos triggers a fresh search. For example, with a
        // cached search from 0 that found 10, asking from 5 returns 10 again without scanning.
        if (!known_ || pos < from_ || (found_ != npos && found_ < pos)) {
            found_ = search_(pos);
            from_ = pos;
            known_ = true;
        }
        return found_;
    }

private:
    Search search_;
    bool known_ = false;
    std::size_t from_ = 0;
    std::size_t found_ = npos;
};

// The lambda keeps its own copy of the needle, but text is only a view and must outlive the
// returned search.
auto bytes_search(std::string_view text, std::string needle) {
    return ForwardSearch([text, needle = std::move(needle)](std::size_t pos) { return find_bytes(text, needle, pos); });
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Whether text[i] ends a tag name: '>', '/', or a white-space code point.
bool is_tag_boundary(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == '>' || c == '/') return true;
    // Decoding is needed because some white-space code points span several UTF-8 bytes; an invalid
    // sequence never counts as a boundary.
    const Utf8Sequence d = decode_utf8(text, i);
    return d.valid && is_unicode_white_space(d.code_point);
}


// find_tag_start with its needle "<" + name already built.
std::optional<std::size_t> find_tag(std::string_view text, std::size_t start, std::string_view needle) {
    std::size_t pos = start;
    while (true) {
        // The byte match alone is not enough: searching "a" first hits "<ab>" at 0, where 'b' is
        // no boundary, so the scan retries from 1 and finds "<a>" next.
        const std::size_t hit = find_bytes(text, needle, pos);
        if (hit == npos) return std::nullopt;
        const std::size_t after = hit + needle.size();
        // A needle that ends exactly at the end of the text has no following character to test,
        // and any later hit would end further out, so the search gives up.
        if (after >= text.size()) return std::nullopt;
        if (is_tag_boundary(text, after)) return hit;
        pos = hit + 1;
    }
}

// Accepts the code points that the XML 1.0 Char production allows.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends what the reference `&name;` stands for; false for an unknown entity or a reference
// to a character XML does not allow.
bool append_reference(std::string& out, std::string_view name) {
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kPredefined) {
        if (name == entity) {
            out += c;
            return true;
        }
    }
    // Beyond the five predefined names, only numeric references are accepted, like "#65" or "#x41"
    // for 'A'; only a lowercase 'x' selects hex.
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    char32_t cp = 0;
    for (const char c : digits) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
        // Checking after every digit keeps cp from overflowing on long digit strings such as
        // "#x0000110000".
        if (cp > 0x10FFFF) return false;
    }
    if (!is_xml_char(cp)) return false;
    append_utf8(out, cp);
    return true;
}

// One requested change to an attribute, identified by its exact qualified name.
struct Replacement {
    std::string_view name;
    std::optional<std::string> raw;  // absent: remove the attribute
};

OwnedTag rewrite_tag(const Event& event, const std::vector<Replacement>& replacements) {
    // An EventKind::Empty start keeps its self-closing form in the rebuilt tag.
    OwnedTag tag{std::string(event.name), {}, event.kind == EventKind::Empty};
    std::vector<bool> occurred(replacements.size(), false);
    for (const Attribute& attr : event.attributes()) {
        // When a name is listed more than once, the first entry decides the value.
        const auto it = std::find_if(replacements.begin(), replacements.end(),
                                     [&](const Replacement& r) { return r.name == attr.name; });
        if (it == replacements.end()) {
            // Attributes nobody asked to change keep their original raw text and position.
            tag.attributes.emplace_back(attr.name, attr.raw_value);
            continue;
        }
        for (std::size_t k = 0; k < replacements.size(); ++k)
            if (replacements[k].name == attr.name) occurred[k] = true;
        if (it->raw) tag.attributes.emplace_back(attr.name, *it->raw);
    }
    // Entries whose name the event lacked are added at the end, in list order; removals of absent
    // names do nothing.
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        if (occurred[k] || !replacements[k].raw) continue;
        // A name listed twice is appended once, so the tag never carries a duplicate.
        for (std::size_t j = k + 1; j < replacements.size(); ++j)
            if (replacements[j].name == replacements[k].name) occurred[j] = true;
        tag.attributes.emplace_back(replacements[k].name, *replacements[k].raw);
    }
    return tag;
}

}  // namespace

// ---- Text searches ------------------------------------------------------------------------

std::optional<std::size_t> find_tag_start(std::string_view text, std::size_t start, std::string_view name) {
    return find_tag(text, start, Joined{"<", name});
}

// Returns the opening tag from its '<' up to and including the first '>' after it.
std::optional<std::string_view> element_start_tag(std::string_view text, std::string_view name) {
    const auto start = find_tag_start(text, 0, name);
    if (!start) return std::nullopt;
    const std::size_t gt = text.find('>', *start);
    if (gt == npos) return std::nullopt;
    return text.substr(*start, gt + 1 - *start);
}

std::optional<std::size_t> find_element_end(std::string_view text, std::size_t start, std::string_view name) {
    // cursor starts just past "<name", so the element's own opening is never counted again.
    std::size_t cursor = start + 1 + name.size();
    if (start >= text.size() || cursor > text.size()) return std::nullopt;
    const Joined opening{"<", name};
    const Joined closing_text{"</", name, ">"};
    const std::string_view closing = closing_text;
    std::size_t depth = 1;
    // depth counts openings still waiting for a close. Trace "<a><a></a></a>" from 0: an opening
    // at 3 lies before the close at 6 (depth 2), the close at 6 then drops it to 1, and the close
    // at 10 ends it at 14, the value returned.
    std::size_t close = find_bytes(text, closing, cursor);  // the first close at or after the cursor
    while (true) {
        if (close == npos) return std::nullopt;
        // A close found before the cursor has already been consumed, so the next one is looked up.
        if (close < cursor) {
            close = find_bytes(text, closing, cursor);
            continue;
        }
        // Only an opening before this close matters, so the search for one stops there; a name
        // that ends right at the close is followed by its '<' and never counts either way.
        const std::size_t open = find_tag(text.substr(0, close), cursor, opening).value_or(npos);
        if (open == npos) {
            cursor = close + closing.size();
            if (--depth == 0) return cursor;
        } else {
            cursor = open + 1 + name.size();
            ++depth;
        }
    }
}

std::string replace_element(std::string_view text, std::string_view name, std::string_view replacement) {
    // Matches the first "<" + name in byte terms only, then the element's extent: up to a '>'
    // preceded by '/' for a self-closing tag, or else the first "</name>" after it.
    const std::size_t start = find_bytes(text, joined({"<", name}), 0);
    // Whenever the element or its end cannot be found, the text comes back unchanged.
    if (start == npos) return std::string(text);
    const std::size_t gt = text.find('>', start);
    if (gt == npos) return std::string(text);
    std::size_t end;
    if (gt > start && text[gt - 1] == '/') {
        end = gt + 1;
    } else {
        const std::string closing = joined({"</", name, ">"});
        const std::size_t close = find_bytes(text, closing, gt);
        if (close == npos) return std::string(text);
        end = close + closing.size();
    }
    std::string out;
    out.reserve(text.size() - (end - start) + replacement.size());
    out.append(text.substr(0, start)).append(replacement).append(text.substr(end));
    return out;
}

// The insertion lands before the last marker: inserting "<b/>" before "</a>" in "<a></a>" gives
// "<a><b/></a>"; no marker gives nullopt.
std::optional<std::string> spliced_before_last(std::string_view text, std::string_view marker,
                                               std::string_view insertion) {
    const std::size_t at = text.rfind(marker);
    if (at == npos) return std::nullopt;
    std::string out;
    out.reserve(text.size() + insertion.size());
    out.append(text.substr(0, at)).append(insertion).append(text.substr(at));
    return out;
}

Result<std::string> insert_before(std::string_view text, std::string_view marker, std::string_view insertion) {
    auto spliced = spliced_before_last(text, marker, insertion);
    // An absent marker becomes the error built by missing_closing_marker.
    if (!spliced) return missing_closing_marker(marker);
    return std::move(*spliced);
}

std::optional<std::string_view> attribute_value(std::string_view text, std::string_view name) {
    // Finds the first name=" and returns the raw text up to the next double quote, with no
    // reference decoding; single-quoted values are not found.
    const std::size_t at = find_bytes(text, Joined{name, "=\""}, 0);
    if (at == npos) return std::nullopt;
    const std::size_t begin = at + name.size() + 2;
    const std::size_t close = text.find('"', begin);
    if (close == npos) return std::nullopt;
    return text.substr(begin, close - begin);
}

std::optional<std::string> extract_string_attribute(std::string_view text, std::string_view name) {
    const auto value = attribute_value(text, name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::optional<std::int64_t> attribute_i64(std::string_view text, std::string_view name) {
    const auto value = attribute_value(text, name);
    if (!value) return std::nullopt;
    return parse_i64_decimal(*value);
}

// Keeps everything up to and including the last colon: "p:sp" gives "p:", "a:b:c" gives "a:b:",
// and a name without one gives an empty string.
std::string element_prefix(std::string_view qualified_name) {
    const std::size_t colon = qualified_name.rfind(':');
    return colon == npos ? std::string() : std::string(qualified_name.substr(0, colon + 1));
}

std::uint64_t max_cnvpr_id(std::string_view text) {
    // Same result as taking each tag and searching it afresh, but every search runs forward
    // once, so many tags (or one huge one) cost a single pass.
    auto tags = bytes_search(text, "<p:cNvPr");
    auto tag_ends = bytes_search(text, ">");
    auto ids = bytes_search(text, "id=\"");
    auto quotes = bytes_search(text, "\"");
    std::uint64_t largest = 0;
    // Each tag's limits come from its first '>', and an id=" or closing quote at or past it is
    // ignored for that tag.
    for (std::size_t tag = tags.at_or_after(0); tag != npos; tag = tags.at_or_after(tag + 1)) {
        const std::size_t tag_end = tag_ends.at_or_after(tag);
        if (tag_end == npos) break;
        const std::size_t id = ids.at_or_after(tag);
        if (id == npos || id >= tag_end) continue;
        const std::size_t value = id + 4;
        const std::size_t close = quotes.at_or_after(value);
        if (close == npos || close >= tag_end) continue;
        // Values that are not plain decimal numbers are skipped, so the result is 0 when no tag
        // has a readable id.
        if (const auto n = parse_u64_decimal(text.substr(value, close - value))) largest = std::max(largest, *n);
    }
    return largest;
}

bool is_shape_element_name(std::string_view local_name) {
    return local_name == "sp" || local_name == "pic" || local_name == "cxnSp" || local_name == "grpSp" ||
           local_name == "graphicFrame";
}

bool is_shape_tree_shape(std::string_view local_name) { return is_shape_element_name(local_name); }

std::optional<ShapeStart> find_next_shape_start(std::string_view text, std::size_t start, std::size_t end) {
    static constexpr std::string_view kNames[] = {"p:sp", "p:pic", "p:graphicFrame", "p:grpSp", "p:cxnSp"};
    // Nothing is found at or past end, and a name must be followed by a boundary inside the
    // window, so "<p:spPr>" is no match for "p:sp".
    const std::string_view window = text.substr(0, std::min(end, text.size()));
    // Every name begins with "<p:", so one forward scan over that prefix finds the earliest
    // match of all five without searching the text five times.
    for (std::size_t pos = start; (pos = find_bytes(window, "<p:", pos)) != npos; ++pos) {
        for (const std::string_view name : kNames) {
            const std::size_t after = pos + 1 + name.size();
            if (after < window.size() && window.substr(pos + 1, name.size()) == name && is_tag_boundary(window, after))
                return ShapeStart{pos, name};
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> extract_shape_blocks(std::string_view text) {
    constexpr std::string_view kAlternate = "mc:AlternateContent";
    std::vector<std::string_view> blocks;
    blocks.reserve(8);
    auto alternate_opens = bytes_search(text, "<mc:AlternateContent");
    auto alternate_closes = bytes_search(text, "</mc:AlternateContent>");
    // The last opening and closing of mc:AlternateContent before the current shape start,
    // tracked forward since shape starts only increase.
    std::size_t last_open = npos, last_close = npos;
    std::size_t cursor = 0;
    // A shape found inside another one is never reported on its own, since cursor jumps to the end
    // of each shape or AlternateContent block handled.
    while (const auto shape = find_next_shape_start(text, cursor, text.size())) {
        for (std::size_t o = alternate_opens.at_or_after(last_open == npos ? 0 : last_open + 1);
             o != npos && o < shape->offset; o = alternate_opens.at_or_after(o + 1))
            last_open = o;
        // Without an opening before the shape the closings cannot matter; they are caught up
        // with once there is one.
        if (last_open != npos) {
            for (std::size_t c = alternate_closes.at_or_after(last_close == npos ? 0 : last_close + 1);
                 c != npos && c < shape->offset; c = alternate_closes.at_or_after(c + 1))
                last_close = c;
        }
        std::optional<std::size_t> end;
        // A shape lies inside an AlternateContent when the last opening before it has no later
        // closing; the whole AlternateContent is then stepped over without yielding a block.
        const bool inside_alternate = last_open != npos && (last_close == npos || last_close < last_open);
        if (inside_alternate) {
            end = find_element_end(text, last_open, kAlternate);
        } else {
            end = find_element_end(text, shape->offset, shape->name);
            if (end) blocks.push_back(text.substr(shape->offset, *end - shape->offset));
        }
        // Stops when an end cannot be found or would not move the cursor forward, which also
        // guarantees the loop ends.
        if (!end || *end <= cursor) break;
        cursor = *end;
    }
    return blocks;
}

// ---- Numbers and text decoding ------------------------------------------------------------

std::optional<std::uint64_t> parse_u64_decimal(std::string_view text) {
    // Accepts one optional leading '+'; an empty string or a lone "+" gives nullopt.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The check is value * 10 + digit > max rearranged so it cannot wrap:
        // "18446744073709551615" parses, while "18446744073709551616" gives nullopt.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::int64_t> parse_i64_decimal(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
        // Rejects "-+5", which the unsigned parser would otherwise accept after the '-' is
        // removed.
        if (!text.empty() && text[0] == '+') return std::nullopt;
    }
    const auto magnitude = parse_u64_decimal(text);
    if (!magnitude) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (*magnitude > kMax + 1) return std::nullopt;
        // The magnitude 9223372036854775808 has no positive int64 form, so its negation is
        // produced directly as the minimum; "-0" gives 0.
        return *magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}


// Text between references is copied as is; "a&amp;b" gives "a&b", while an '&' with no ';' after
// it or an unknown reference makes the whole value nullopt.
std::optional<std::string> unescape_attribute_value(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (true) {
        const std::size_t amp = raw.find('&', i);
        out.append(raw.substr(i, amp == npos ? npos : amp - i));
        if (amp == npos) return out;
        const std::size_t semi = raw.find(';', amp + 1);
        if (semi == npos || !append_reference(out, raw.substr(amp + 1, semi - amp - 1))) return std::nullopt;
        i = semi + 1;
    }
}

// ---- Event functions ----------------------------------------------------------------------

bool has_element(std::string_view text, std::string_view local_name) {
    Reader reader(text);
    while (true) {
        const auto event = reader.next();
        // A reader failure ends the search the same way as the end of input, with false.
        if (!event || event->kind == EventKind::Eof) return false;
        if (event->is_start_like() && event->local_name() == local_name) return true;
    }
}

Status skip_current_element(Reader& reader) { return skip_current_element(reader, end_of_xml_while("skipping element")); }

Status skip_current_element(Reader& reader, const tl::unexpected<VarnexError>& end_of_input) {
    // Expects the element's Start to have been read already; nested Starts raise depth and Ends
    // lower it, while Empty events leave it unchanged.
    std::size_t depth = 1;
    while (true) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        switch (event.kind) {
            case EventKind::Start: ++depth; break;
            case EventKind::End:
                if (--depth == 0) return {};
                break;
            // Running out of input before the matching End returns the error supplied by the
            // caller.
            case EventKind::Eof: return end_of_input;
            default: break;
        }
    }
}

std::optional<std::string> raw_attribute(const Event& event, std::string_view name) {
    for (const Attribute& attr : event.attributes())
        if (attr.name == name) return utf8_lossy(attr.raw_value);
    return std::nullopt;
}

std::optional<std::uint64_t> extract_u64_attr(const Event& event, std::string_view name) {
    const auto value = raw_attribute(event, name);
    if (!value) return std::nullopt;
    // Since the raw text is parsed, a value written with references, such as "&#49;", gives
    // nullopt.
    return parse_u64_decimal(*value);
}

std::optional<std::uint64_t> drawingml_attribute(const Event& event, std::string_view name) {
    return extract_u64_attr(event, name);
}

std::string xml_text_content(const Event& event) {
    // Line endings are normalized: "a\r\nb\rc" becomes "a\nb\nc", with each "\r\n" pair and each
    // lone '\r' turned into one '\n'.
    const std::string_view text = event.body;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (true) {
        const std::size_t cr = text.find('\r', i);
        out.append(text.substr(i, cr == npos ? npos : cr - i));
        if (cr == npos) return out;
        out += '\n';
        i = cr + 1;
        if (i < text.size() && text[i] == '\n') ++i;
    }
}

std::string xml_reference_content(const Event& event) {
    std::string out;
    // A reference that cannot be resolved is kept as its literal "&name;" text instead of being
    // dropped.
    if (!append_reference(out, event.name)) out = joined({"&", event.name, ";"});
    return out;
}

std::string tag_value_escaped(std::string_view value) {
    auto escaped = escape_text(value);
    // When escape_text yields no value, the unescaped input is used as it is.
    return escaped ? std::move(*escaped) : std::string(value);
}

OwnedTag rewrite_event_attributes(const Event& event, const AttributeValues& replacements) {
    std::vector<Replacement> list;
    list.reserve(replacements.size());
    // Values are escaped before being stored as raw attribute text.
    for (const auto& [name, value] : replacements) list.push_back({name, tag_value_escaped(value)});
    return rewrite_tag(event, list);
}

OwnedTag rewrite_event_optional_attributes(const Event& event, const OptionalAttributeValues& replacements) {
    std::vector<Replacement> list;
    list.reserve(replacements.size());
    for (const auto& [name, value] : replacements)
        list.push_back({name, value ? std::optional<std::string>(tag_value_escaped(*value)) : std::nullopt});
    return rewrite_tag(event, list);
}

OwnedTag with_raw_attributes(const Event& event, const AttributeValues& raw_values) {
    std::vector<Replacement> list;
    list.reserve(raw_values.size());
    // Values go in unchanged as raw text, so they must already be escaped for use inside a quoted
    // attribute.
    for (const auto& [name, value] : raw_values) list.push_back({name, std::string(value)});
    return rewrite_tag(event, list);
}

}  // namespace varnex::xml
