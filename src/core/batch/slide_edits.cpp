#include "batch/slide_edits.hpp"

#include <type_traits>

#include <fmt/format.h>

#include "batch/shape_geometry.hpp"
#include "text/table_rewrite.hpp"
#include "text/text_rewrite.hpp"

namespace varnex {

namespace {

// ---- The dispatch table ----------------------------------------------------------------------
//
// One line per operation that a slide transformer carries out: it hands the operation's fields
// (all but `slide_index`) to the transformer. An operation without a line is refused before
// anything is read (check_edit_supported). New lines go above the concept below, which sees
// the lines declared before it.

Result<SlideRewrite> carry_out(std::string_view xml, const SetShapeText& edit) {
    return set_shape_text_at_index_in_slide(xml, edit.shape_index, edit.replacement);
}
Result<SlideRewrite> carry_out(std::string_view xml, const SetParagraphText& edit) {
    return set_shape_paragraph_text_at_index_in_slide(xml, edit.shape_index, edit.paragraph_index, edit.replacement);
}
Result<SlideRewrite> carry_out(std::string_view xml, const ReplaceTextRun& edit) {
    return replace_text_run_at_index_in_slide(xml, edit.run_index, edit.replacement);
}
Result<SlideRewrite> carry_out(std::string_view xml, const SetShapeGeometry& edit) {
    return set_shape_geometry_at_index_in_slide(xml, edit.shape_index, edit.geometry);
}
Result<SlideRewrite> carry_out(std::string_view xml, const SetGroupShapeChildGeometry& edit) {
    return set_group_shape_child_geometry_in_slide(xml, edit.group_index, edit.child_index, edit.geometry);
}
Result<SlideRewrite> carry_out(std::string_view xml, const ReplaceTableCellText& edit) {
    return replace_table_cell_text_in_slide(xml, edit.table_index, edit.row_index, edit.col_index, edit.replacement);
}

template <class Edit>
concept HasSlideTransformer = requires(std::string_view xml, const Edit& edit) { carry_out(xml, edit); };

// The operations the batch handles around the transformers: the slide order at the package
// level, deletions after a slide's edits.
template <class Edit>
constexpr bool kHandledByBatch =
    std::is_same_v<Edit, ReorderSlides> || std::is_same_v<Edit, DeleteShape> ||
    std::is_same_v<Edit, DeleteGroupShapeChild>;

tl::unexpected<VarnexError> unsupported(std::string_view tag) {
    return invalid_input(fmt::format("unsupported edit operation: {}", tag));
}

// The replacement of a run of consecutive table cell edits, keyed by cell.
TableCellTexts cell_texts(std::span<const EditOperation* const> run) {
    TableCellTexts texts;
    for (const EditOperation* operation : run) {
        const auto& edit = std::get<ReplaceTableCellText>(*operation);
        texts.insert_or_assign(TableCellAddress{edit.table_index, edit.row_index, edit.col_index}, edit.replacement);
    }
    return texts;
}

}  // namespace

Status check_edit_supported(const EditOperation& operation) {
    return std::visit(
        [](const auto& edit) -> Status {
            using Edit = std::remove_cvref_t<decltype(edit)>;
            if constexpr (kHandledByBatch<Edit> || HasSlideTransformer<Edit>) return {};
            return unsupported(Edit::names.tag);
        },
        operation);
}

Result<SlideRewrite> apply_to_slide(std::string_view slide_xml, const EditOperation& operation) {
    return std::visit(
        [&](const auto& edit) -> Result<SlideRewrite> {
            using Edit = std::remove_cvref_t<decltype(edit)>;
            if constexpr (kHandledByBatch<Edit>) {
                return invalid_input("package-level edit reached the slide edit loop");
            } else if constexpr (HasSlideTransformer<Edit>) {
                return carry_out(slide_xml, edit);
            } else {
                return unsupported(Edit::names.tag);
            }
        },
        operation);
}

Result<SlideEditsResult> apply_slide_edit_operations(std::string_view slide_xml,
                                                     std::span<const EditOperation* const> operations) {
    ShapeDeletions deletions;
    std::vector<const EditOperation*> edits;
    edits.reserve(operations.size());
    for (const EditOperation* operation : operations) {
        if (const auto* deletion = std::get_if<DeleteShape>(operation)) {
            deletions.shape_indices.push_back(deletion->shape_index);
        } else if (const auto* child = std::get_if<DeleteGroupShapeChild>(operation)) {
            deletions.group_children.push_back({child->group_shape_id, child->child_shape_id});
        } else if (std::holds_alternative<ReorderSlides>(*operation)) {
            return invalid_input("slide reorder reached the slide edit loop");
        } else {
            edits.push_back(operation);
        }
    }

    SlideEditsResult result;
    std::string_view current = slide_xml;
    const auto take = [&](SlideRewrite&& rewrite) {
        result.count += rewrite.count;
        result.xml = std::move(rewrite.xml);
        current = result.xml;
    };
    for (std::size_t i = 0; i < edits.size();) {
        if (std::holds_alternative<ReplaceTableCellText>(*edits[i])) {
            std::size_t end = i + 1;
            while (end < edits.size() && std::holds_alternative<ReplaceTableCellText>(*edits[end])) ++end;
            const std::span<const EditOperation* const> run(edits.data() + i, end - i);
            VARNEX_TRY_ASSIGN(SlideRewrite rewrite, replace_table_cell_texts_in_slide(current, cell_texts(run)));
            take(std::move(rewrite));
            i = end;
            continue;
        }
        VARNEX_TRY_ASSIGN(SlideRewrite rewrite, apply_to_slide(current, *edits[i]));
        take(std::move(rewrite));
        ++i;
    }
    if (!deletions.empty()) {
        VARNEX_TRY_ASSIGN(ShapeDeletionResult deleted, delete_shapes_in_slide(current, deletions));
        result.xml = std::move(deleted.xml);
        result.released_relationship_ids = std::move(deleted.released_relationship_ids);
    } else if (edits.empty()) {
        result.xml = std::string(slide_xml);
    }
    return result;
}

}  // namespace varnex
