#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "api/answer.h"

// A display cell, as it is shown: text, or null (no data; printed empty).
struct Cell {
    Cell() = default;
    Cell(std::nullptr_t) {}
    Cell(const char* text) : text(text) {}
    Cell(std::string_view text) : text(text) {}
    bool is_null() const { return text.data() == nullptr; }
    std::string_view text;
};

// A display row for building rows by hand: the colour escape, then one cell per title.
struct DisplayRow {
    const char* colour;
    std::vector<Cell> cells;
};

// The display rows of a listing: per row the colour escape and one cell per title, in one table.
// Texts that are not views into an answer (visible forms, joined texts) are kept here.
class DisplayRows {
public:
    explicit DisplayRows(size_t width) : width_(width) {}
    DisplayRows(size_t width, const std::vector<DisplayRow>& rows);

    void reserve(size_t rows);
    // Starts a row; exactly one cell per title follows.
    void row(const char* colour) { colours_.push_back(colour); }
    void cell(Cell cell) { cells_.push_back(cell); }
    void cell(const char* text) { cells_.push_back(Cell(text)); }
    // A field from the service: text (in its visible form) or null; anything else is a diagnostic,
    // which names the field's `key` when one is given.
    void cell(const Field& field, std::string_view key = {});
    // A text made by the listing, shown in its visible form.
    void cell(std::string text);

    size_t size() const { return colours_.size(); }
    size_t width() const { return width_; }
    // A cell that was neither text nor null is reported when the rows are printed.
    void check_cells() const;
    const char* colour(size_t row) const { return colours_[row]; }
    const Cell& at(size_t row, size_t column) const { return cells_[row * width_ + column]; }

private:
    size_t width_;
    std::vector<const char*> colours_;
    std::vector<Cell> cells_;
    std::deque<std::string> texts_;
    std::string fault_;  // the diagnostic of the first cell that was neither text nor null
};
