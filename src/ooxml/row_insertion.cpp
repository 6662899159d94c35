// Inserting rows into a sheet of the workbook editor: cells, the ranges kept on the
// sheet, the parts that hang off it and the formulas of every sheet move with them.
#include "ooxml/workbook_editor.h"

#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/workbook_editor_impl.h"
#include "ooxml/xml.h"

#include <algorithm>

namespace velvane::ooxml {

using namespace editing;

namespace {

// Moves a 0-based row number in drawing anchors.
void shift_zero_based_rows(std::string& text, std::string_view open, std::string_view close, int row, int count,
                           bool anchor_list) {
    std::size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string::npos) {
        const std::size_t start = pos + open.size();
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos) break;
        std::string inner = text.substr(start, end - start);
        if (anchor_list) {
            // "LeftColumn, LeftOffset, TopRow, TopOffset, RightColumn, RightOffset, BottomRow, BottomOffset"
            std::vector<std::string> parts;
            std::size_t p = 0;
            while (true) {
                const auto comma = inner.find(',', p);
                parts.push_back(inner.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
                if (comma == std::string::npos) break;
                p = comma + 1;
            }
            if (parts.size() == 8) {
                for (std::size_t k : {std::size_t{2}, std::size_t{6}}) {
                    const int v = std::atoi(parts[k].c_str());
                    if (v >= row - 1) parts[k] = " " + std::to_string(v + count);
                }
                inner.clear();
                for (std::size_t k = 0; k < parts.size(); ++k) inner += (k ? "," : "") + parts[k];
            }
        } else {
            const int v = std::atoi(inner.c_str());
            if (v >= row - 1) inner = std::to_string(v + count);
        }
        text.replace(start, end - start, inner);
        pos = start + inner.size();
    }
}

bool shift_attr(pugi::xml_node n, const char* name, int row, int count) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return false;
    const std::string now = shift_area_list_rows(a.value(), row, count);
    if (now == a.value()) return false;
    a.set_value(now.c_str());
    return true;
}





}  // namespace

void SheetEditor::Impl::shift_own_rows(int row, int count) {
    // Rows and cells, from the bottom up so that no two rows share a number on the way.
    std::map<int, RowEntry> moved;
    for (auto it = rows.begin(); it != rows.end();) {
        if (it->first < row) { ++it; continue; }
        const int to = it->first + count;
        if (to > kMaxRows) throw Error(where() + ": rows cannot be inserted, the sheet is full");
        RowEntry entry = std::move(it->second);
        it = rows.erase(it);
        set_attr(entry.node, "r", std::to_string(to));
        for (auto& [col, c] : entry.cells) {
            set_attr(c, "r", cell_name(to, col));
            if (names.child(c, "f")) book.formulas_moved = true;
        }
        moved.emplace(to, std::move(entry));
    }
    rows.merge(moved);
    // The block of a shared or array formula moves with its cells, and one the rows go
    // through grows, whether its first cell moves or not. A data table's range moves
    // below, with the cells it names.
    for (auto& [rn, r] : rows) {
        for (auto& [col, c] : r.cells) {
            pugi::xml_node f = names.child(c, "f");
            if (f && std::string_view(f.attribute("t").value()) != "dataTable") shift_attr(f, "ref", row, count);
        }
    }
    // A data table keeps its range and its input cells in the attributes of its formula,
    // wherever the cell that holds it stands.
    each_element(root, "f", [&](pugi::xml_node n) {
        if (std::string_view(n.attribute("t").value()) != "dataTable") return;
        for (const char* a : {"ref", "r1", "r2"}) shift_attr(n, a, row, count);
    });
    // Ranges kept on the sheet.
    each_element(root, "mergeCell", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "conditionalFormatting", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "dataValidation", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "hyperlink", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "autoFilter", [&](pugi::xml_node n) { shift_attr(n, "ref", row, count); });
    each_element(root, "ignoredError", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    each_element(root, "protectedRange", [&](pugi::xml_node n) { shift_attr(n, "sqref", row, count); });
    // Extension lists keep their ranges in <xm:sqref> text.
    each_element(root, "sqref", [&](pugi::xml_node n) {
        edit_text(n, [&](std::string_view t) { return shift_area_list_rows(t, row, count); });
    });
    update_dimension();
    changed = true;

    // Parts that hang off the sheet.
    Package& pkg = book.pkg;
    for (const auto& rel : pkg.relationships(part())) {
        if (rel.external || !pkg.has_part(rel.target_part)) continue;
        const std::string& target = rel.target_part;
        const bool table = relationship_is(rel.type, "table");
        const bool comments = relationship_is(rel.type, "comments");
        const bool pivot = relationship_is(rel.type, "pivotTable");
        if (table || comments || pivot || relationship_is(rel.type, "drawing")) {
            auto d = pkg.xml(target);
            bool moved_any = false;
            if (table) {
                each_element(*d, "table", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "autoFilter", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "sortState", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
                each_element(*d, "sortCondition", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
            } else if (pivot) {
                each_element(*d, "location", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
            } else if (comments) {
                each_element(*d, "comment", [&](pugi::xml_node n) { moved_any |= shift_attr(n, "ref", row, count); });
            } else {
                // Objects anchored to cells move with them.
                for (const char* end : {"from", "to"}) {
                    each_element(*d, end, [&](pugi::xml_node n) {
                        pugi::xml_node r = child_named(n, "row");
                        if (!r) return;
                        const int v = r.text().as_int(0);
                        if (v >= row - 1) {
                            r.text().set(v + count);
                            moved_any = true;
                        }
                    });
                }
            }
            if (moved_any) book.set_changed_xml(target, *d);
        } else if (relationship_is(rel.type, "vmlDrawing")) {
            // Comment boxes. Such drawings are not always well-formed XML; those are
            // edited as text.
            std::string text = pkg.part(target);
            const std::string before = text;
            std::unique_ptr<pugi::xml_document> d;
            try {
                d = pkg.xml(target);
            } catch (const Error&) {
            }
            if (d) {
                bool moved_any = false;
                for (const char* el : {"Row", "Anchor"}) {
                    each_element(*d, el, [&](pugi::xml_node n) {
                        std::string t = std::string("<a>") + n.text().get() + "</a>";
                        shift_zero_based_rows(t, "<a>", "</a>", row, count, std::string_view(el) == "Anchor");
                        moved_any |= edit_text(n, [&](std::string_view) { return t.substr(3, t.size() - 7); });
                    });
                }
                if (moved_any) book.set_changed_xml(target, *d);
            } else {
                shift_zero_based_rows(text, "<x:Row>", "</x:Row>", row, count, false);
                shift_zero_based_rows(text, "<x:Anchor>", "</x:Anchor>", row, count, true);
                if (text != before) {
                    pkg.set_part(target, std::move(text));
                }
            }
        }
    }
}

void SheetEditor::insert_rows(int row, int count) {
    if (row < 1 || row > kMaxRows || count < 1 || count > kMaxRows) {
        throw Error(impl_->where() + ": cannot insert " + std::to_string(count) + " rows at row " + std::to_string(row));
    }
    telling_out_of_memory(impl_->place, "insert rows", [&] { impl_->insert_rows(row, count); });
}

void SheetEditor::Impl::insert_rows(int row, int count) {
    // Every row moves: the sheet is held whole.
    make_whole();
    // Refused before anything moves, so that a refusal leaves the workbook as it was.
    if (!rows.empty()) {
        const int last = rows.rbegin()->first;
        if (last >= row && last > kMaxRows - count) {
            throw Error(where() + ": rows cannot be inserted, the sheet is full");
        }
    }
    // Excel changes no part of an array formula alone.
    for (const auto& [rn, r] : rows) {
        for (const auto& [cn, c] : r.cells) {
            const pugi::xml_node f = names.child(c, "f");
            if (!f || std::string_view(f.attribute("t").value()) != "array") continue;
            const std::string_view ref = f.attribute("ref").value();
            const auto last = parse_cell(ref.substr(ref.find(':') + 1));
            if (last && rn < row && row <= last->row) {
                throw Error(where() + ": rows cannot be inserted at row " + std::to_string(row) +
                            ", which goes through the array formula of " + std::string(ref));
            }
        }
    }
    // Nor does it move part of a pivot table: the table's location and its row items
    // must stay one for the other, which blank rows inside it would break. Its report
    // filters stand in the rows above it (as many as rowPageCount says, then one blank
    // row) and belong to it as well.
    for (const auto& rel : book.pkg.relationships(part())) {
        if (rel.external || !relationship_is(rel.type, "pivotTable") || !book.pkg.has_part(rel.target_part)) {
            continue;
        }
        const auto pivot = book.pkg.xml(rel.target_part);
        const pugi::xml_node definition = pivot->document_element();
        const pugi::xml_node location = spreadsheet_names(definition).child(definition, "location");
        const std::string_view ref = location.attribute("ref").value();
        const auto first = parse_cell(ref.substr(0, ref.find(':')));
        const auto last = parse_cell(ref.substr(ref.find(':') + 1));
        if (!first || !last) continue;
        const int filters = static_cast<int>(
            std::min<unsigned long long>(location.attribute("rowPageCount").as_ullong(0), kMaxRows));
        const int top = filters == 0 ? first->row : std::max(1, first->row - filters - 1);
        if (top < row && row <= last->row) {
            throw Error(where() + ": rows cannot be inserted at row " + std::to_string(row) +
                        ", which goes through the pivot table \"" + definition.attribute("name").value() + "\" at " +
                        std::string(ref) + (filters == 0 ? "" : " with its report filters from row " + std::to_string(top)));
        }
    }
    const std::string target = name();

    // Formulas first, while every cell still stands where the formulas expect it.
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const bool own = i == index;
        if (!own && !book.sheets[i].problem.empty()) continue;
        if (!own && !book.sheets[i].editor && !may_hold_formulas(book.pkg.part(book.sheets[i].part))) continue;
        Impl& s = book.editor(i).impl();
        if (s.holds_cell_formulas()) s.make_whole();
        const std::string& home = s.name();
        auto new_row = [&](int r) { return own && r >= row ? r + count : r; };
        auto shift = [&](std::string_view f) { return shift_formula_rows(f, home, target, row, count); };
        bool sheet_changed = false;
        struct Member { int row; int col; pugi::xml_node f; };
        std::map<std::string, std::vector<Member>> groups;
        std::map<std::string, Member> masters;
        for (auto& [rn, r] : s.rows) {
            for (auto& [cn, c] : r.cells) {
                pugi::xml_node f = s.names.child(c, "f");
                if (!f) continue;
                if (std::string_view(f.attribute("t").value()) == "shared") {
                    const std::string si = f.attribute("si").value();
                    groups[si].push_back({rn, cn, f});
                    if (f.attribute("ref")) masters[si] = {rn, cn, f};
                } else {
                    sheet_changed |= edit_text(f, shift);
                }
            }
        }
        for (auto& [si, members] : groups) {
            auto m = masters.find(si);
            if (m == masters.end()) continue;
            const Member master = m->second;
            const std::string text = master.f.text().get();
            const std::string shifted_master = shift(text);
            bool keep_shared = true;
            std::vector<std::string> own_texts;
            for (const Member& x : members) {
                const std::string shifted = shift(translate_formula(text, x.row - master.row, x.col - master.col));
                own_texts.push_back(shifted);
                const std::string shared = translate_formula(shifted_master, new_row(x.row) - new_row(master.row),
                                                             x.col - master.col);
                if (shared != shifted) keep_shared = false;
            }
            if (keep_shared) {
                if (shifted_master != text) {
                    master.f.text().set(shifted_master.c_str());
                    sheet_changed = true;
                }
                continue;
            }
            // The group no longer follows one pattern: each cell gets its own formula.
            for (std::size_t k = 0; k < members.size(); ++k) {
                pugi::xml_node f = members[k].f;
                f.remove_attribute("t");
                f.remove_attribute("si");
                f.remove_attribute("ref");
                f.text().set(own_texts[k].c_str());
            }
            sheet_changed = true;
        }
        if (sheet_changed) {
            s.changed = true;
            book.formulas_moved = true;
        }
    }
    // Formulas outside cells: conditional formats, validations, defined names, charts.
    const bool others_changed = book.edit_all_formulas(
        [&](std::string_view f, std::string_view home) { return shift_formula_rows(f, home, target, row, count); },
        false);
    if (others_changed) book.formulas_moved = true;
    // Pivot caches whose source is a range of this sheet.
    for (const auto& rel : book.pkg.relationships(book.wb_part)) {
        if (rel.external || !relationship_is(rel.type, "pivotCacheDefinition") || !book.pkg.has_part(rel.target_part)) {
            continue;
        }
        auto d = book.pkg.xml(rel.target_part);
        bool moved_any = false;
        each_element(*d, "worksheetSource", [&](pugi::xml_node n) {
            // A source with a relationship of its own lies in another workbook.
            if (!relationship_id(n).empty() || !same_name_ignoring_case(n.attribute("sheet").value(), target)) return;
            moved_any |= shift_attr(n, "ref", row, count);
        });
        if (moved_any) book.set_changed_xml(rel.target_part, *d);
    }
    shift_own_rows(row, count);
}

}  // namespace velvane::ooxml
