#include "batch/slide_edits.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "batch/group_child_text.hpp"
#include "batch/shape_geometry.hpp"
#include "batch/slide_shapes.hpp"
#include "batch/slide_targets.hpp"
#include "text/paragraph_edits.hpp"
#include "text/paragraph_formatting.hpp"
#include "text/run_formatting.hpp"
#include "text/table_rewrite.hpp"
#include "text/table_structure.hpp"
#include "text/text_rewrite.hpp"

namespace varnex {

namespace {

// ---- How an edit is carried out ------------------------------------------------------------------

// What an edit addresses: the `index`-th counted element of a kind (`child` too for a group
// child), or the whole slide.
enum class TargetKind { Slide, Shape, Run, Table, TopLevelShape, GroupChild };
struct Target {
    TargetKind kind = TargetKind::Slide;
    std::uint64_t index = 0;
    std::uint64_t child = 0;
};

// What a transformer of an element needs to know of the slide around it.
struct SlideContext {
    bool declares_drawingml = true;  // the root binds `a`
};

// An edit's transformer on the whole slide, and the same on the text of the element it
// addresses (for a Slide target, on_element is never called).
struct SlideEdit {
    Target target;
    std::function<Result<SlideRewrite>(std::string_view slide_xml)> on_slide;
    std::function<Result<SlideRewrite>(std::string_view element_xml, const SlideContext&)> on_element;
    bool keeps_runs = false;  // adds and removes no run anywhere
    bool needs_target = false;  // a missing target is the transformer's error, not "nothing to do"
};

// An edit whose transformer counts its target over the slide, `transform(xml, index)`: within
// the element's own text, the target is the first.
template <class Transform>
SlideEdit counted(TargetKind kind, std::uint64_t index, Transform transform) {
    return SlideEdit{Target{kind, index},
                     [transform, index](std::string_view xml) { return transform(xml, index); },
                     [transform](std::string_view xml, const SlideContext&) { return transform(xml, std::uint64_t{0}); }};
}

// ---- The dispatch table ----------------------------------------------------------------------
//
// One line per operation that a slide transformer carries out: what it addresses, and how it
// hands its fields (all but `slide_index`) to its transformer; a line may return a Result to
// refuse a value before anything is read (check_edit_values). Every slide operation has a line
// (the build fails otherwise). New lines go above the concept below, which sees the lines
// declared before it.

SlideEdit slide_edit(const SetShapeText& edit) {
    return counted(TargetKind::Shape, edit.shape_index, [&edit](std::string_view xml, std::uint64_t shape) {
        return set_shape_text_at_index_in_slide(xml, shape, edit.replacement);
    });
}
SlideEdit slide_edit(const SetParagraphText& edit) {
    return counted(TargetKind::Shape, edit.shape_index, [&edit](std::string_view xml, std::uint64_t shape) {
        return set_shape_paragraph_text_at_index_in_slide(xml, shape, edit.paragraph_index, edit.replacement);
    });
}
SlideEdit slide_edit(const ReplaceTextRun& edit) {
    SlideEdit carried = counted(TargetKind::Run, edit.run_index, [&edit](std::string_view xml, std::uint64_t run) {
        return replace_text_run_at_index_in_slide(xml, run, edit.replacement);
    });
    carried.keeps_runs = edit.replacement.find('\v') == std::string::npos;  // a line break splits the run
    return carried;
}
SlideEdit slide_edit(const SetShapeGeometry& edit) {
    return SlideEdit{
        Target{TargetKind::TopLevelShape, edit.shape_index},
        [&edit](std::string_view xml) { return set_shape_geometry_at_index_in_slide(xml, edit.shape_index, edit.geometry); },
        [&edit](std::string_view xml, const SlideContext& slide) {
            return set_shape_element_geometry(xml, edit.geometry, slide.declares_drawingml, kShapeMissingTransform);
        },
        true};
}
SlideEdit slide_edit(const SetGroupShapeChildGeometry& edit) {
    return SlideEdit{Target{TargetKind::GroupChild, edit.group_index, edit.child_index},
                     [&edit](std::string_view xml) {
                         return set_group_shape_child_geometry_in_slide(xml, edit.group_index, edit.child_index,
                                                                        edit.geometry);
                     },
                     [&edit](std::string_view xml, const SlideContext& slide) {
                         return set_shape_element_geometry(xml, edit.geometry, slide.declares_drawingml,
                                                           kGroupChildMissingTransform);
                     },
                     true};
}
SlideEdit slide_edit(const ReplaceTableCellText& edit) {
    return counted(TargetKind::Table, edit.table_index, [&edit](std::string_view xml, std::uint64_t table) {
        return replace_table_cell_text_in_slide(xml, table, edit.row_index, edit.col_index, edit.replacement);
    });
}

SlideEdit slide_edit(const AppendParagraphText& edit) {
    return counted(TargetKind::Shape, edit.shape_index, [&edit](std::string_view xml, std::uint64_t shape) {
        return append_shape_paragraph_text_in_slide(xml, shape, edit.text);
    });
}
SlideEdit slide_edit(const AppendTextRun& edit) {
    return counted(TargetKind::Shape, edit.shape_index, [&edit](std::string_view xml, std::uint64_t shape) {
        return append_shape_text_run_in_slide(xml, shape, edit.paragraph_index, edit.text);
    });
}
SlideEdit slide_edit(const InsertParagraphLineBreak& edit) {
    SlideEdit carried = counted(TargetKind::Shape, edit.shape_index, [&edit](std::string_view xml, std::uint64_t shape) {
        return insert_shape_paragraph_line_break_in_slide(xml, shape, edit.paragraph_index, edit.run_slot);
    });
    carried.keeps_runs = true;
    return carried;
}

// An edit of the text of a group's child: `edit` transforms the child's own text, and on the
// whole slide the child is found first.
SlideEdit group_child_text(std::uint64_t group, std::uint64_t child, ShapeTextEdit edit, bool keeps_runs) {
    return SlideEdit{Target{TargetKind::GroupChild, group, child},
                     [group, child, edit](std::string_view xml) {
                         return edit_group_shape_child_text_in_slide(xml, group, child, edit);
                     },
                     [edit](std::string_view xml, const SlideContext&) { return edit_group_child_shape_text(xml, edit); },
                     keeps_runs};
}
SlideEdit slide_edit(const SetGroupShapeChildText& edit) {
    return group_child_text(edit.group_index, edit.child_index, [&edit](std::string_view shape) {
        return set_shape_text_at_index_in_slide(shape, 0, edit.replacement);
    }, false);
}
SlideEdit slide_edit(const SetGroupShapeChildParagraphText& edit) {
    return group_child_text(edit.group_index, edit.child_index, [&edit](std::string_view shape) {
        return set_shape_paragraph_text_at_index_in_slide(shape, 0, edit.paragraph_index, edit.replacement);
    }, false);
}
SlideEdit slide_edit(const SetGroupShapeChildRunText& edit) {
    const bool keeps_runs = edit.replacement.find('\v') == std::string::npos;
    return group_child_text(edit.group_index, edit.child_index, [&edit](std::string_view shape) {
        return set_shape_paragraph_run_text_in_slide(shape, 0, edit.paragraph_index, edit.run_index, edit.replacement);
    }, keeps_runs);  // a line break splits the run
}

// The table structure edits: explicit edits of one table, refused when it does not exist.
template <class Transform>
SlideEdit table_structure_edit(std::uint64_t table_index, bool keeps_runs, Transform transform) {
    SlideEdit carried = counted(TargetKind::Table, table_index, transform);
    carried.keeps_runs = keeps_runs;
    carried.needs_target = true;
    return carried;
}
SlideEdit slide_edit(const InsertTableRow& edit) {
    return table_structure_edit(edit.table_index, false, [&edit](std::string_view xml, std::uint64_t table) {
        return insert_table_row_in_slide(xml, table, edit.row_index);
    });
}
SlideEdit slide_edit(const DeleteTableRow& edit) {
    return table_structure_edit(edit.table_index, false, [&edit](std::string_view xml, std::uint64_t table) {
        return delete_table_row_in_slide(xml, table, edit.row_index);
    });
}
SlideEdit slide_edit(const InsertTableColumn& edit) {
    return table_structure_edit(edit.table_index, false, [&edit](std::string_view xml, std::uint64_t table) {
        return insert_table_column_in_slide(xml, table, edit.col_index);
    });
}
SlideEdit slide_edit(const DeleteTableColumn& edit) {
    return table_structure_edit(edit.table_index, false, [&edit](std::string_view xml, std::uint64_t table) {
        return delete_table_column_in_slide(xml, table, edit.col_index);
    });
}
SlideEdit slide_edit(const SetTableCellMerge& edit) {
    // Merging without new text only rewrites cell attributes.
    const bool keeps_runs = edit.paragraphs.empty();
    return table_structure_edit(edit.table_index, keeps_runs, [&edit](std::string_view xml, std::uint64_t table) {
        return set_table_cell_merge_in_slide(
            xml, table, TableCellRange{edit.row_min, edit.row_max, edit.col_min, edit.col_max}, edit.kind,
            edit.paragraphs);
    });
}
SlideEdit slide_edit(const SetTableStyleFlags& edit) {
    return table_structure_edit(edit.table_index, true, [&edit](std::string_view xml, std::uint64_t table) {
        return set_table_style_flags_in_slide(xml, table, edit.flags);
    });
}

// ---- Formatting: patches of run, paragraph and text body properties ------------------------------
//
// Each run edit is a patch of its run's properties (the single-property edits a patch of one),
// so all of them take one path. Formatting adds and removes no run. Values are checked when the
// edit is made, before anything is read.

SlideEdit keeping_runs(SlideEdit edit) {
    edit.keeps_runs = true;
    return edit;
}

std::optional<UnderlineStyle> underline_style(const std::optional<bool>& underline) {
    if (!underline) return std::nullopt;
    return *underline ? UnderlineStyle::Single : UnderlineStyle::None;
}

// The flagged members of the font fields: a false flag leaves the property out of the patch.
RunFormattingPatch font_patch(const FontFields& font) {
    RunFormattingPatch patch;
    if (font.set_bold) patch.bold = font.bold;
    if (font.set_italic) patch.italic = font.italic;
    if (font.set_underline) patch.underline = underline_style(font.underline);
    if (font.set_size) patch.font_size = font.size;
    if (font.set_name) patch.font_name = font.name;
    if (font.set_color) patch.color = font.color;
    return patch;
}

Result<SlideEdit> run_formatting_edit(std::uint64_t run_index, RunFormattingPatch patch) {
    VARNEX_TRY(check_character_patch(patch));
    return keeping_runs(counted(TargetKind::Run, run_index,
                                [patch = std::move(patch)](std::string_view xml, std::uint64_t run) {
                                    const RunFormattingTarget target[] = {{run, patch}};
                                    return set_text_run_formatting_batch_in_slide(xml, target);
                                }));
}

Result<SlideEdit> slide_edit(const SetTextRunBold& edit) {
    return run_formatting_edit(edit.run_index, {.bold = edit.bold});
}
Result<SlideEdit> slide_edit(const SetTextRunItalic& edit) {
    return run_formatting_edit(edit.run_index, {.italic = edit.italic});
}
Result<SlideEdit> slide_edit(const SetTextRunUnderline& edit) {
    return run_formatting_edit(edit.run_index, {.underline = underline_style(edit.underline)});
}
Result<SlideEdit> slide_edit(const SetTextRunFontSize& edit) {
    return run_formatting_edit(edit.run_index, {.font_size = edit.size});
}
Result<SlideEdit> slide_edit(const SetTextRunFontName& edit) {
    return run_formatting_edit(edit.run_index, {.font_name = edit.name});
}
Result<SlideEdit> slide_edit(const SetTextRunFormatting& edit) {
    return run_formatting_edit(edit.run_index, font_patch(edit.font));
}

// A run of consecutive run formatting edits: one patch per run, each run at most once.
Result<std::vector<SlideEdit>> run_formatting_edits(std::span<const EditOperation* const> run) {
    std::set<std::uint64_t> runs;
    std::vector<SlideEdit> edits;
    for (const EditOperation* operation : run) {
        const auto& edit = std::get<SetTextRunFormatting>(*operation);
        if (!runs.insert(edit.run_index).second) return invalid_input("target run has an active formatting patch");
        VARNEX_TRY_ASSIGN(SlideEdit carried, slide_edit(edit));
        edits.push_back(std::move(carried));
    }
    return edits;
}

std::optional<SpacingSetting> spacing_setting(const std::optional<ParagraphSpacingValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* emu = std::get_if<SpacingEmu>(&*value)) return SpacingSetting::from_emu(emu->value);
    if (const auto* multiple = std::get_if<SpacingMultiple>(&*value)) return SpacingSetting::from_multiple(multiple->value);
    return SpacingSetting::clear();
}

Result<SlideEdit> slide_edit(const SetParagraphProperties& edit) {
    ParagraphPropertiesPatch patch{.spacing = {.space_before = spacing_setting(edit.spacing.space_before),
                                               .space_after = spacing_setting(edit.spacing.space_after),
                                               .line_spacing = spacing_setting(edit.spacing.line_spacing)}};
    if (edit.set_alignment) patch.alignment = edit.alignment;
    if (edit.set_level) patch.level = edit.level;
    VARNEX_TRY(check_paragraph_properties_patch(patch));
    return keeping_runs(counted(TargetKind::Shape, edit.shape_index,
                                [patch = std::move(patch), paragraph = edit.paragraph_index](std::string_view xml,
                                                                                             std::uint64_t shape) {
                                    return set_shape_paragraph_properties_in_slide(xml, shape, paragraph, patch);
                                }));
}

Result<SlideEdit> slide_edit(const SetParagraphFontProperties& edit) {
    ParagraphFontPatch patch = font_patch(edit.font);
    if (edit.set_fill_type) patch.fill_type = edit.fill_type;
    if (edit.set_language) patch.language = edit.language_id;
    VARNEX_TRY(check_character_patch(patch));
    return keeping_runs(counted(TargetKind::Shape, edit.shape_index,
                                [patch = std::move(patch), paragraph = edit.paragraph_index](std::string_view xml,
                                                                                             std::uint64_t shape) {
                                    return set_shape_paragraph_font_properties_in_slide(xml, shape, paragraph, patch);
                                }));
}

Result<SlideEdit> slide_edit(const SetTextFrameProperties& edit) {
    const TextFramePropertiesPatch& properties = edit.properties;
    TextFramePatch patch{.margins = properties.margins};
    if (properties.set_word_wrap) patch.word_wrap = properties.word_wrap;
    if (properties.set_vertical_anchor) patch.vertical_anchor = properties.vertical_anchor;
    if (properties.set_auto_size) patch.auto_size = properties.auto_size;
    VARNEX_TRY(check_text_frame_patch(patch));
    return keeping_runs(counted(TargetKind::Shape, edit.shape_index,
                                [patch = std::move(patch)](std::string_view xml, std::uint64_t shape) {
                                    return set_text_frame_properties_in_slide(xml, shape, patch);
                                }));
}

template <class Edit>
concept HasSlideTransformer = requires(const Edit& edit) { slide_edit(edit); };

// The operations the batch handles around the transformers: the slide order at the package
// level, deletions after a slide's edits.
template <class Edit>
constexpr bool kHandledByBatch =
    std::is_same_v<Edit, ReorderSlides> || std::is_same_v<Edit, DeleteShape> ||
    std::is_same_v<Edit, DeleteGroupShapeChild>;

Result<SlideEdit> slide_edit_of(const EditOperation& operation) {
    return std::visit(
        [](const auto& edit) -> Result<SlideEdit> {
            using Edit = std::remove_cvref_t<decltype(edit)>;
            if constexpr (kHandledByBatch<Edit>) {
                return invalid_input("package-level edit reached the slide edit loop");
            } else {
                static_assert(HasSlideTransformer<Edit>, "every slide operation has a line in the dispatch table");
                return slide_edit(edit);
            }
        },
        operation);
}

// A run of consecutive table cell edits: per table, the cells in the order of the tables, a
// later text for a cell replacing the earlier.
std::vector<SlideEdit> table_cell_edits(std::span<const EditOperation* const> run) {
    std::map<std::uint64_t, std::map<std::pair<std::uint64_t, std::uint64_t>, std::string>> tables;
    for (const EditOperation* operation : run) {
        const auto& edit = std::get<ReplaceTableCellText>(*operation);
        tables[edit.table_index].insert_or_assign({edit.row_index, edit.col_index}, edit.replacement);
    }
    std::vector<SlideEdit> edits;
    for (auto& [table_index, cells] : tables) {
        edits.push_back(counted(TargetKind::Table, table_index,
                                [cells = std::move(cells)](std::string_view xml, std::uint64_t table) {
                                    TableCellTexts texts;
                                    for (const auto& [cell, text] : cells)
                                        texts.emplace(TableCellAddress{table, cell.first, cell.second}, text);
                                    return replace_table_cell_texts_in_slide(xml, texts);
                                }));
    }
    return edits;
}

// ---- Applying edits element by element --------------------------------------------------------

// The slide as the edits so far leave it. An edit rewrites only the element it addresses, found
// in the targets read once; the slide is assembled and read again only where that cannot be
// done: after an edit that may add or remove runs, for an edit counting runs; for an element
// inside one already rewritten; on a slide whose counted elements nest.
class SlideEditor {
public:
    SlideEditor(std::string_view slide_xml, SlideEditMode mode)
        : base_(slide_xml), patchwork_(slide_xml), mode_(mode) {}

    Result<std::uint64_t> apply(const SlideEdit& edit) {
        if (mode_ == SlideEditMode::WholeSlide || edit.target.kind == TargetKind::Slide) return apply_to_whole(edit);
        if (edit.target.kind == TargetKind::Run && runs_changed_) assemble();
        VARNEX_TRY_ASSIGN(std::optional<Span> span, locate(edit.target));
        if (regular_ == false) return apply_to_whole(edit);
        if (!span) {
            // Nothing to address: the transformer would change nothing, or refuse the edit.
            if (edit.needs_target) return apply_to_whole(edit);
            return 0;
        }
        if (patchwork_.inside_replacement(*span)) {
            assemble();
            VARNEX_TRY_ASSIGN(span, locate(edit.target));
        }
        VARNEX_TRY_ASSIGN(SlideRewrite rewrite, edit.on_element(patchwork_.text_of(*span), context_));
        patchwork_.replace(*span, std::move(rewrite.xml));
        runs_changed_ = runs_changed_ || !edit.keeps_runs;
        return rewrite.count;
    }

    std::string finish() {
        assemble();
        return owned_ ? std::move(*owned_) : std::string(base_);
    }

private:
    Result<std::uint64_t> apply_to_whole(const SlideEdit& edit) {
        assemble();
        VARNEX_TRY_ASSIGN(SlideRewrite rewrite, edit.on_slide(base_));
        rebase(std::move(rewrite.xml));
        return rewrite.count;
    }

    // The span of the target in the current base, reading the targets it needs.
    Result<std::optional<Span>> locate(const Target& target) {
        const auto at = [](const std::vector<Span>& spans, std::uint64_t index) -> std::optional<Span> {
            if (index >= spans.size()) return std::nullopt;
            return spans[index];
        };
        if (target.kind == TargetKind::TopLevelShape || target.kind == TargetKind::GroupChild) {
            if (!shapes_) {
                VARNEX_TRY_ASSIGN(shapes_, read_slide_shapes(base_));
                context_.declares_drawingml = shapes_->root_declares_drawingml;
            }
            std::optional<std::size_t> shape;
            if (target.kind == TargetKind::TopLevelShape) {
                if (target.index < shapes_->top_level.size()) shape = shapes_->top_level[target.index];
            } else {
                shape = shapes_->group_child(target.index, target.child);
            }
            if (!shape) return std::optional<Span>();
            const SlideShape& found = shapes_->shapes[*shape];
            return std::optional<Span>(Span{found.start, std::min(found.end, base_.size())});
        }
        if (!targets_) {
            VARNEX_TRY_ASSIGN(targets_, SlideTargets::read(base_));
            regular_ = targets_->regular;
        }
        if (target.kind == TargetKind::Shape) return at(targets_->shapes, target.index);
        if (target.kind == TargetKind::Run) return at(targets_->runs, target.index);
        return at(targets_->tables, target.index);
    }

    // The edits so far put into one text, read afresh by the next edit that needs targets.
    void assemble() {
        if (patchwork_.changed()) rebase(patchwork_.assemble());
    }
    void rebase(std::string text) {
        owned_ = std::move(text);
        base_ = *owned_;
        patchwork_ = SlidePatchwork(base_);
        targets_.reset();
        shapes_.reset();
        regular_.reset();
        runs_changed_ = false;
    }

    std::optional<std::string> owned_;
    std::string_view base_;
    SlidePatchwork patchwork_;
    SlideEditMode mode_;
    std::optional<SlideTargets> targets_;
    std::optional<SlideShapes> shapes_;
    std::optional<bool> regular_;
    SlideContext context_;
    bool runs_changed_ = false;
};

}  // namespace

Status check_edit_values(const EditOperation& operation) {
    return std::visit(
        [](const auto& edit) -> Status {
            using Edit = std::remove_cvref_t<decltype(edit)>;
            if constexpr (!kHandledByBatch<Edit>) {
                const Result<SlideEdit> made = slide_edit(edit);  // checks the edit's values
                if (!made) return tl::unexpected(made.error());
            }
            return {};
        },
        operation);
}

Result<SlideRewrite> apply_to_slide(std::string_view slide_xml, const EditOperation& operation) {
    VARNEX_TRY_ASSIGN(const SlideEdit edit, slide_edit_of(operation));
    return edit.on_slide(slide_xml);
}

Result<SlideEditsResult> apply_slide_edit_operations(std::string_view slide_xml,
                                                     std::span<const EditOperation* const> operations,
                                                     SlideEditMode mode) {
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

    SlideEditor editor(slide_xml, mode);
    SlideEditsResult result;
    // The end of the run of consecutive edits of one kind starting at `i`.
    const auto run_end = [&]<class Edit>(std::size_t i) {
        std::size_t end = i + 1;
        while (end < edits.size() && std::holds_alternative<Edit>(*edits[end])) ++end;
        return end;
    };
    for (std::size_t i = 0; i < edits.size();) {
        std::vector<SlideEdit> applied;
        std::size_t end = i + 1;
        if (std::holds_alternative<ReplaceTableCellText>(*edits[i])) {
            end = run_end.operator()<ReplaceTableCellText>(i);
            applied = table_cell_edits(std::span(edits.data() + i, end - i));
        } else if (std::holds_alternative<SetTextRunFormatting>(*edits[i])) {
            end = run_end.operator()<SetTextRunFormatting>(i);
            VARNEX_TRY_ASSIGN(applied, run_formatting_edits(std::span(edits.data() + i, end - i)));
        } else {
            VARNEX_TRY_ASSIGN(SlideEdit edit, slide_edit_of(*edits[i]));
            applied.push_back(std::move(edit));
        }
        for (const SlideEdit& edit : applied) {
            VARNEX_TRY_ASSIGN(const std::uint64_t count, editor.apply(edit));
            result.count += count;
        }
        i = end;
    }
    result.xml = editor.finish();
    if (!deletions.empty()) {
        VARNEX_TRY_ASSIGN(ShapeDeletionResult deleted, delete_shapes_in_slide(result.xml, deletions));
        result.xml = std::move(deleted.xml);
        result.released_relationship_ids = std::move(deleted.released_relationship_ids);
    }
    return result;
}

}  // namespace varnex
