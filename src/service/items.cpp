/*
 * Stores a listing as whole pages and finds an item by its number, counted over all pages in the
 * order they came. Filtering, cutting and reordering change only the list of numbers; the pages
 * stay where they are, so a number already given keeps pointing at the same item.
 */
#include "service/items.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

Items::Item Items::item_at(size_t number) const {
    // Empty pages share their first number with the page after them, and upper_bound passes them
    // by: with firsts 0, 100, 100 and number 100 it gives 3, so page 2, index 0.
    const size_t page = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), number) - firsts_.begin()) - 1;
    return {pages_[page].get(), number - firsts_[page]};
}

std::uint32_t Items::number_of(size_t index) const {
    return ordered_ ? order_[index] : static_cast<std::uint32_t>(index);
}

void Items::set_order(std::vector<std::uint32_t> order) {
    order_ = std::move(order);
    ordered_ = true;
}

void Items::append(Page page) {
    const size_t count = page.size();
    if (total_ + count > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("a listing of more than 4294967295 items");
    pages_.push_back(std::make_shared<const Page>(std::move(page)));
    firsts_.push_back(total_);
    if (ordered_)
        for (size_t i = 0; i < count; ++i) order_.push_back(static_cast<std::uint32_t>(total_ + i));
    total_ += count;
}

void Items::append(Items other) {
    if (other.pages_.empty()) return;
    if (total_ + other.total_ > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("a listing of more than 4294967295 items");
    if (ordered_ || other.ordered_) {
        // The page order used so far must be written out first, or the items already here would
        // drop out of the listing.
        if (!ordered_) {
            std::vector<std::uint32_t> all(total_);
            std::iota(all.begin(), all.end(), 0u);
            set_order(std::move(all));
        }
        // Needs total_ as it was: at 100, the other listing's numbers 3, 0 become 103, 100.
        for (size_t i = 0; i < other.size(); ++i)
            order_.push_back(static_cast<std::uint32_t>(total_ + other.number_of(i)));
    }
    for (size_t page = 0; page < other.pages_.size(); ++page) {
        pages_.push_back(std::move(other.pages_[page]));
        firsts_.push_back(total_ + other.firsts_[page]);
    }
    total_ += other.total_;
}

void Items::keep_first(size_t count) {
    if (count >= size()) return;
    if (ordered_) return order_.resize(count);
    std::vector<std::uint32_t> first(count);
    std::iota(first.begin(), first.end(), 0u);
    set_order(std::move(first));
}

void Items::reorder(const std::vector<size_t>& order) {
    // Built apart, since number_of still reads the old order_.
    std::vector<std::uint32_t> ordered;
    ordered.reserve(order.size());
    for (const size_t index : order) ordered.push_back(number_of(index));
    set_order(std::move(ordered));
}
