/*
 * Checks placeholder specs, builds placeholder shape XML and reads slide layouts. To add
 * placeholders, add_placeholder_shapes_to_slide_xml checks every spec and collects the slide's
 * existing names with shape_names. It then picks a free numbered name with
 * unique_placeholder_name, writes each p:sp with placeholder_shape_xml, and inserts the fragments
 * through insert_shapes_in_slide. Layouts are read either as specs, from the p:ph attributes of
 * each p:sp, or as copies. In a copy, PlaceholderCopier streams one shape block and keeps a stack
 * of namespace declarations. It drops elements that name relationships, empties the shape
 * properties and text body, and renumbers cNvPr. It also declares on the copy's start tag any
 * prefix the new slide root would not bind the same way.
 */
#include "slides/placeholder_xml.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>

#include "shapes/insertion_targets.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct PlaceholderType {
    std::string_view type;
    std::string_view name;
};
// Each schema type paired with its display name. check_placeholder_spec accepts exactly these
// sixteen types.
constexpr std::array<PlaceholderType, 16> kPlaceholderTypes{{
    {"title", "Title"},
    {"body", "Text Placeholder"},
    {"ctrTitle", "Title"},
    {"subTitle", "Subtitle"},
    {"dt", "Date Placeholder"},
    {"sldNum", "Slide Number Placeholder"},
    {"ftr", "Footer Placeholder"},
    {"hdr", "Content Placeholder"},
    {"obj", "Content Placeholder"},
    {"chart", "Chart Placeholder"},
    {"tbl", "Table Placeholder"},
    {"clipArt", "ClipArt Placeholder"},
    {"dgm", "SmartArt Placeholder"},
    {"media", "Media Placeholder"},
    {"sldImg", "Image Placeholder"},
    {"pic", "Picture Placeholder"},
}};

// The largest unsigned 32-bit value, which is the upper bound check_placeholder_spec allows for
// idx.
constexpr std::uint64_t kMaxPlaceholderIdx = 4294967295;

// A value that is absent and one that is empty both count as not given.
bool has_text(const std::optional<std::string>& value) { return value && !value->empty(); }

// The value when it is given and not the default.
std::optional<std::string_view> written_value(const std::optional<std::string>& value, std::string_view fallback) {
    // A value equal to the default is left out. For example, type "obj" or orient "horz" gives
    // nullopt.
    if (!has_text(value) || *value == fallback) return std::nullopt;
    return std::string_view(*value);
}

// An empty string fails. Signs, spaces and other characters also fail before parse_u64_decimal
// sees the text.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An idx that parses to 0 is left out like a default. Any other text is returned unchanged,
// whether or not it parses.
std::optional<std::string_view> written_idx(const std::optional<std::string>& idx) {
    if (!has_text(idx)) return std::nullopt;
    const auto value = xml::parse_u64_decimal(*idx);
    if (value && *value == 0) return std::nullopt;
    return std::string_view(*idx);
}

// ---- Layout copies --------------------------------------------------------------------------

constexpr std::string_view kRelationshipsNamespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};

// What the root of a new slide declares.
const std::map<std::string_view, std::string_view> kSlideRootNamespaces = {
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"p", "http://schemas.openxmlformats.org/presentationml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
};

struct Binding {
    std::string_view prefix;  // empty for the default namespace
    std::string_view uri;     // as written
};

// Returns the text before the first colon, or empty for an unprefixed name.
std::string_view prefix_of(std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    return colon == npos ? std::string_view() : qualified_name.substr(0, colon);
}

bool is_declaration(std::string_view attribute_name) {
    return attribute_name == "xmlns" || attribute_name.starts_with("xmlns:");
}

// Bindings are appended in attribute order, so resolve finds the later one first. URIs are kept in
// their raw form as written.
void add_declarations(const xml::Event& tag, std::vector<Binding>& scope) {
    for (const auto& attribute : tag.attributes()) {
        if (attribute.name == "xmlns") scope.push_back({{}, attribute.raw_value});
        else if (attribute.name.starts_with("xmlns:")) scope.push_back({attribute.name.substr(6), attribute.raw_value});
    }
}

// Searches from the innermost binding outward, so the nearest declaration of a prefix wins. The
// empty prefix finds the default namespace.
std::optional<std::string_view> resolve(const std::vector<Binding>& scope, std::string_view prefix) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->prefix == prefix) return it->uri;
    return std::nullopt;
}

// The declarations of the layout's root element.
Result<std::vector<Binding>> root_bindings(std::string_view layout_xml) {
    std::vector<Binding> bindings;
    xml::Reader reader(layout_xml);
    for (;;) {
        // The first start or empty tag is the root, and anything before it is skipped. A document
        // with no element gives no bindings.
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) return bindings;
        if (event.is_start_like()) {
            add_declarations(event, bindings);
            return bindings;
        }
    }
}

// One placeholder shape of a layout, copied for a new slide.
class PlaceholderCopier {
public:
    // root is held by reference and must outlive the copier. id is written into every cNvPr of the
    // copy.
    PlaceholderCopier(const std::vector<Binding>& root, std::uint64_t id) : root_(root), id_(id) {}

    // The copy, or nothing when the shape itself names a relationship.
    Result<std::optional<std::string>> copy(std::string_view block) {
        // Everything except the shape's own start tag goes into body. That tag is kept in
        // shape_tag and written at the front later, once the whole pass has shown which prefixes
        // are needed.
        xml::Reader reader(block);
        xml::Writer body(block.size());
        std::optional<xml::Event> shape_tag;
        for (;;) {
            VARNEX_TRY_ASSIGN(const auto event, reader.next());
            if (event.kind == xml::EventKind::Eof) break;
            if (event.kind == xml::EventKind::End) {
                // Each element left open pushed a mark, and its end tag restores the scope to that
                // size.
                if (!marks_.empty()) {
                    scope_.resize(marks_.back());
                    marks_.pop_back();
                }
                body.write(event);
                continue;
            }
            if (!event.is_start_like()) {
                body.write(event);
                continue;
            }
            const std::size_t mark = scope_.size();
            add_declarations(event, scope_);
            const bool is_empty = event.kind == xml::EventKind::Empty;
            // level is 1 for the shape element itself and 2 for its direct children, as the
            // branches below use it. Empty tags get one added so they line up with start tags.
            const std::size_t level = reader.depth() + (is_empty ? 1 : 0);
            if (names_relationship(event)) {
                // If the shape's own tag names a relationship, the whole shape is dropped. Deeper
                // down, only that element and its content are dropped.
                if (level == 1) return std::optional<std::string>();
                scope_.resize(mark);
                if (!is_empty) VARNEX_TRY(xml::skip_current_element(reader));
                continue;
            }
            // Prefixes are noted before any element is replaced, so a replaced spPr or txBody
            // still records its own prefix.
            note_prefixes(event);
            bool skip_content = false;
            if (level == 1) {
                shape_tag = event;
            } else if (level == 2 && event.local_name() == "spPr") {
                body.write_raw(fmt::format("<{}/>", event.name));
                skip_content = true;
            } else if (level == 2 && event.local_name() == "txBody") {
                // The text body becomes an empty body with one empty paragraph, the same as
                // placeholder_shape_xml writes. The a: prefix is written literally, and the slide
                // root binds it.
                body.write_raw(fmt::format("<{0}><a:bodyPr/><a:lstStyle/><a:p/></{0}>", event.name));
                skip_content = true;
            } else if (event.local_name() == "cNvPr") {
                // A cNvPr at any depth gets the new id, and its other attributes are kept.
                body.write_tag(xml::rewrite_event_attributes(event, {{"id", fmt::format("{}", id_)}}));
            } else {
                body.write(event);
            }
            // An element that stays open in neither the stream nor the output drops its
            // declarations at once and pushes no mark. This covers empty tags and elements skipped
            // with their content.
            if (is_empty || skip_content) {
                scope_.resize(mark);
                if (!is_empty) VARNEX_TRY(xml::skip_current_element(reader));
            } else {
                marks_.push_back(mark);
            }
        }
        // A block without any element yields no copy.
        if (!shape_tag) return std::optional<std::string>();
        VARNEX_TRY_ASSIGN(const std::string rest, body.finish());
        xml::Writer out(rest.size() + 256);
        out.write_tag(with_missing_declarations(*shape_tag));
        out.write_raw(rest);
        VARNEX_TRY_ASSIGN(std::string copied, out.finish());
        return std::optional<std::string>(std::move(copied));
    }

private:
    std::optional<std::string_view> resolve_anywhere(std::string_view prefix) const {
        if (auto uri = resolve(scope_, prefix)) return uri;
        return resolve(root_, prefix);
    }

    bool names_relationship(const xml::Event& tag) const {
        for (const auto& attribute : tag.attributes()) {
            const auto prefix = prefix_of(attribute.name);
            if (prefix.empty() || is_declaration(attribute.name)) continue;
            const auto uri = resolve_anywhere(prefix);
            // Any prefixed attribute in one of the relationship namespaces, such as r:id or
            // r:embed, marks the element. Declarations are not counted.
            if (uri && std::find(std::begin(kRelationshipsNamespaces), std::end(kRelationshipsNamespaces), *uri) !=
                           std::end(kRelationshipsNamespaces))
                return true;
        }
        return false;
    }

    // Prefixes used by the copy that no declaration inside the copy binds.
    void note_prefixes(const xml::Event& tag) {
        const auto note = [&](std::string_view prefix) {
            // A prefix declared on an enclosing element inside the copy needs nothing, and xml and
            // xmlns are predefined. An empty prefix reaches here only from an unprefixed element
            // name, meaning the default namespace.
            if (prefix == "xml" || prefix == "xmlns" || resolve(scope_, prefix)) return;
            needed_.insert(std::string(prefix));
        };
        note(prefix_of(tag.name));
        for (const auto& attribute : tag.attributes()) {
            const auto prefix = prefix_of(attribute.name);
            if (!prefix.empty() && !is_declaration(attribute.name)) note(prefix);
        }
    }

    // The shape's start tag with the layout's declaration of every needed prefix that the slide
    // root does not bind the same way.
    xml::OwnedTag with_missing_declarations(const xml::Event& shape_tag) const {
        xml::OwnedTag tag{std::string(shape_tag.name), {}, false};
        for (const auto& attribute : shape_tag.attributes())
            tag.attributes.emplace_back(attribute.name, attribute.raw_value);
        // needed_ is a set, so each prefix is declared at most once, in sorted order.
        for (const auto& prefix : needed_) {
            const auto uri = resolve(root_, prefix);
            if (!uri) continue;  // unbound in the layout too: nothing to carry over
            const auto slide = kSlideRootNamespaces.find(prefix);
            // For example, p bound in the layout to the presentationml URI is skipped. p bound to
            // another URI, such as the purl one, is declared on the copy.
            if (slide != kSlideRootNamespaces.end() && slide->second == *uri) continue;
            tag.attributes.emplace_back(prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix, std::string(*uri));
        }
        return tag;
    }

    const std::vector<Binding>& root_;
    std::uint64_t id_;
    std::vector<Binding> scope_;      // declarations made inside the copy, innermost last
    std::vector<std::size_t> marks_;  // scope size before each open element
    // Prefixes used in the copy that no declaration inside it binds. They are filled by
    // note_prefixes.
    std::set<std::string> needed_;
};

// The block must begin with the p:sp tag itself followed by a delimiter. So <p:spTree, <p:sp2 and
// a bare "<p:sp" are rejected.
bool is_slide_shape_block(std::string_view block) {
    constexpr std::string_view kStart = "<p:sp";
    return block.size() > kStart.size() && block.starts_with(kStart) &&
           (block[kStart.size()] == '>' || block[kStart.size()] == '/' || block[kStart.size()] == ' ' ||
            block[kStart.size()] == '\t' || block[kStart.size()] == '\r' || block[kStart.size()] == '\n');
}

// The p:ph tag of a shape, when it has one.
std::optional<xml::Event> placeholder_tag(std::string_view block) {
    xml::Reader reader(block);
    for (;;) {
        // A read error ends the search like end of input, so the shape counts as having no
        // placeholder.
        const auto event = reader.next();
        if (!event || event->kind == xml::EventKind::Eof) return std::nullopt;
        if (event->is_start_like() && event->name == "p:ph") return *event;
    }
}

// Returns the first attribute with exactly this qualified name, unescaped.
std::optional<std::string> unescaped_attribute(const xml::Event& tag, std::string_view name) {
    for (const auto& attribute : tag.attributes())
        if (attribute.name == name) return xml::unescape_attribute_value(attribute.raw_value);
    return std::nullopt;
}

}  // namespace

Status check_placeholder_spec(const PlaceholderShapeSpec& spec) {
    // Each member is checked only when it has text, and the message of the first failing member is
    // returned.
    if (has_text(spec.placeholder_type) &&
        std::none_of(kPlaceholderTypes.begin(), kPlaceholderTypes.end(),
                     [&](const PlaceholderType& t) { return t.type == *spec.placeholder_type; }))
        return invalid_input(fmt::format(
            "placeholder type {} is not one of title, body, ctrTitle, subTitle, dt, sldNum, ftr, hdr, obj, chart, "
            "tbl, clipArt, dgm, media, sldImg, pic",
            *spec.placeholder_type));
    if (has_text(spec.placeholder_orient) && *spec.placeholder_orient != "horz" && *spec.placeholder_orient != "vert")
        return invalid_input(fmt::format("placeholder orient {} is not horz or vert", *spec.placeholder_orient));
    if (has_text(spec.placeholder_size) && *spec.placeholder_size != "full" && *spec.placeholder_size != "half" &&
        *spec.placeholder_size != "quarter")
        return invalid_input(fmt::format("placeholder size {} is not full, half or quarter", *spec.placeholder_size));
    if (has_text(spec.placeholder_idx)) {
        // Only plain digit strings reach parse_u64_decimal. Text that does not parse gets the same
        // message as a value above the bound.
        const auto value = all_digits(*spec.placeholder_idx) ? xml::parse_u64_decimal(*spec.placeholder_idx)
                                                             : std::nullopt;
        if (!value || *value > kMaxPlaceholderIdx)
            return invalid_input(fmt::format("placeholder idx {} is not a decimal number from 0 to {}",
                                             *spec.placeholder_idx, kMaxPlaceholderIdx));
    }
    return {};
}

std::string placeholder_display_name(const PlaceholderShapeSpec& spec) {
    // An absent or unknown type falls back to this name. For example, type "title" with orient
    // "vert" gives "Vertical Title".
    std::string_view name = "Content Placeholder";
    if (has_text(spec.placeholder_type))
        for (const auto& type : kPlaceholderTypes)
            if (type.type == *spec.placeholder_type) name = type.name;
    const bool vertical = spec.placeholder_orient && *spec.placeholder_orient == "vert";
    return vertical ? fmt::format("Vertical {}", name) : std::string(name);
}

std::unordered_set<std::string> shape_names(std::string_view slide_xml) {
    std::unordered_set<std::string> names;
    constexpr std::string_view kTag = "<p:cNvPr";
    // Each occurrence is found by a text search and then parsed from that point. The next search
    // starts one character past it.
    for (std::size_t at = slide_xml.find(kTag); at != npos; at = slide_xml.find(kTag, at + 1)) {
        const std::size_t after = at + kTag.size();
        if (after >= slide_xml.size()) break;
        const char next = slide_xml[after];
        // Rejects longer names such as <p:cNvPrX, and a tag cut off at the end of the text.
        if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/' && next != '>') continue;
        // Reading from the start of the tag parses just that tag. Tags that fail to read are
        // skipped.
        xml::Reader reader(slide_xml.substr(at));
        const auto tag = reader.next();
        if (!tag || !tag->is_start_like()) continue;
        if (auto name = unescaped_attribute(*tag, "name"); name) names.insert(std::move(*name));
    }
    return names;
}

std::string unique_placeholder_name(const PlaceholderShapeSpec& spec, std::uint64_t id,
                                    const std::unordered_set<std::string>& names) {
    const std::string base = placeholder_display_name(spec);
    // At most names.size() numbers are taken, so this ends before the number can overflow.
    for (std::uint64_t number = id == 0 ? 0 : id - 1;; ++number) {
        auto name = fmt::format("{} {}", base, number);
        if (!names.contains(name)) return name;
    }
}

Result<std::string> placeholder_shape_xml(std::uint64_t id, std::string_view name, const PlaceholderShapeSpec& spec) {
    xml::Writer writer(320);
    writer.element("p:sp").open();
    writer.element("p:nvSpPr").open();
    writer.element("p:cNvPr").attr("id", id).attr("name", name).empty();
    writer.write_raw(R"(<p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr>)");
    // Each attribute value is an optional. The helpers return nullopt for an absent value, an
    // empty one, or the default.
    writer.element("p:ph")
        .attr("type", written_value(spec.placeholder_type, "obj"))
        .attr("orient", written_value(spec.placeholder_orient, "horz"))
        .attr("sz", written_value(spec.placeholder_size, "full"))
        .attr("idx", written_idx(spec.placeholder_idx))
        .empty();
    writer.write_raw("</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>");
    return writer.finish();
}

Result<PlaceholderInsertion> add_placeholder_shapes_to_slide_xml(std::string_view slide_xml,
                                                                 const std::vector<PlaceholderShapeSpec>& specs) {
    // Every spec is checked before the slide is touched, so one bad spec means nothing is added.
    for (const auto& spec : specs) VARNEX_TRY(check_placeholder_spec(spec));
    if (slide_xml.rfind("</p:spTree>") == npos) return invalid_input("slide XML is missing </p:spTree>");
    PlaceholderInsertion insertion;
    // With no specs, the slide comes back unchanged with no ids, and shape_names is never
    // computed.
    if (specs.empty()) {
        insertion.xml = std::string(slide_xml);
        return insertion;
    }
    auto names = shape_names(slide_xml);
    // insert_shapes_in_slide calls this with the first free id, and ids then run consecutively.
    // For example, first_id 7 with three specs gives 7, 8 and 9.
    const auto build = [&](xml::Writer& writer, std::uint64_t first_id) -> Status {
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const std::uint64_t id = first_id + k;
            auto name = unique_placeholder_name(specs[k], id, names);
            VARNEX_TRY_ASSIGN(const std::string fragment, placeholder_shape_xml(id, name, specs[k]));
            writer.write_raw(fragment);
            // Each chosen name is added, so two specs of the same type in one call get different
            // numbers.
            names.insert(std::move(name));
            insertion.shape_ids.push_back(id);
        }
        return {};
    };
    VARNEX_TRY_ASSIGN(SlideInsertion inserted,
                      insert_shapes_in_slide(slide_xml, ShapeTarget{}, specs.size(), build));
    insertion.xml = std::move(inserted.xml);
    return insertion;
}

std::vector<PlaceholderShapeSpec> placeholder_specs_from_layout_xml(std::string_view layout_xml) {
    std::vector<PlaceholderShapeSpec> specs;
    // The attributes are taken as written and not checked here.
    for (const auto block : xml::extract_shape_blocks(layout_xml)) {
        if (!is_slide_shape_block(block)) continue;
        const auto tag = placeholder_tag(block);
        if (!tag) continue;
        specs.push_back(PlaceholderShapeSpec{unescaped_attribute(*tag, "type"), unescaped_attribute(*tag, "orient"),
                                             unescaped_attribute(*tag, "sz"), unescaped_attribute(*tag, "idx")});
    }
    return specs;
}

Result<std::string> placeholder_shapes_from_layout_xml(std::string_view layout_xml, std::uint64_t first_id) {
    VARNEX_TRY_ASSIGN(const auto root, root_bindings(layout_xml));
    std::string shapes;
    std::uint64_t id = first_id;
    for (const auto block : xml::extract_shape_blocks(layout_xml)) {
        if (!is_slide_shape_block(block)) continue;
        const auto tag = placeholder_tag(block);
        if (!tag) continue;
        const auto type = unescaped_attribute(*tag, "type");
        // Date, footer and slide number placeholders are not copied.
        if (type && (*type == "dt" || *type == "ftr" || *type == "sldNum")) continue;
        // Checked before each copy, so no id used passes kMaxShapeId.
        if (id > kMaxShapeId) return invalid_input(fmt::format("shape id {} passes {}", id, kMaxShapeId));
        PlaceholderCopier copier(root, id);
        VARNEX_TRY_ASSIGN(const auto copy, copier.copy(block));
        // A shape dropped for naming a relationship does not use up an id.
        if (!copy) continue;
        shapes += *copy;
        ++id;
    }
    return shapes;
}

}  // namespace varnex
