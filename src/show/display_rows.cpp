/*
 * Fills the flat cell table of a listing, row after row. Cells are views, so an answer they point
 * into must outlive the rows. A field of the wrong kind is noted while filling and thrown only by
 * check_cells.
 */
#include "show/display_rows.h"

#include <stdexcept>

#include "show/field_readers.h"
#include "text/described.h"
#include "text/visible_text.h"

DisplayRows::DisplayRows(size_t width, const std::vector<DisplayRow>& rows) : width_(width) {
    for (const DisplayRow& row : rows) {
        this->row(row.colour);
        for (const Cell& cell : row.cells) this->cell(cell);
    }
}

void DisplayRows::reserve(size_t rows) {
    colours_.reserve(rows);
    cells_.reserve(rows * width_);
}

void DisplayRows::cell(const Field& field, std::string_view key) {
    if (field.is_null()) return cell(Cell());
    if (!field.is_text()) {
        // Only the first fault is kept; the empty cell added after it keeps the later cells at
        // their row and column.
        if (fault_.empty())
            fault_ = (key.empty() ? std::string("a listing cell")
                                  : "the '" + std::string(key) + "' of " + diagnostic_owner()) +
                     " is neither text nor null: " + described(field_json(field));
        return cell(Cell());
    }
    if (!field.escaped && !needs_visible_form(field.raw())) return cell(Cell(field.raw()));
    cell(field_text(field));
}

void DisplayRows::check_cells() const {
    if (!fault_.empty()) throw std::runtime_error(fault_);
}

void DisplayRows::cell(std::string text) {
    // A deque leaves its strings in place as it grows at the end, so earlier cells' views stay
    // valid.
    texts_.push_back(needs_visible_form(text) ? visible_text(text) : std::move(text));
    cells_.push_back(Cell(std::string_view(texts_.back())));
}
