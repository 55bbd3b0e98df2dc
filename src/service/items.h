#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/answer.h"

// The items of a listing: the pages as received, and the items in listing order. Until a listing
// filters or orders them, the order is that of the pages and costs nothing per item; after, it is
// kept as one 32-bit number per item.
class Items {
public:
    struct Item {
        const Page* page;
        size_t index;
        Field self() const { return page->item(index); }
        const Field& at(size_t slot) const { return page->field(index, slot); }
    };

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;
        Iterator(const Items* items, size_t at) : items_(items), at_(at) {}
        Item operator*() const { return (*items_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const Items* items_;
        size_t at_;
    };

    // Appends the page's items in their order.
    void append(Page page);
    void append(Items other);
    size_t size() const { return ordered_ ? order_.size() : total_; }
    bool empty() const { return size() == 0; }
    Item operator[](size_t index) const { return item_at(ordered_ ? order_[index] : index); }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    // Keeps, in order, the items for which keep(item) holds.
    template <typename Keep>
    void keep_if(Keep keep) {
        std::vector<std::uint32_t> kept;
        for (size_t i = 0; i < size(); ++i)
            if (keep((*this)[i])) kept.push_back(number_of(i));
        set_order(std::move(kept));
    }
    // Keeps the first `count` items.
    void keep_first(size_t count);
    // Puts the items in the order of `order` (indices into the current order).
    void reorder(const std::vector<size_t>& order);

private:
    // The item numbered `number` among all the pages' items.
    Item item_at(size_t number) const;
    // The number among all the pages' items of the item at `index` in the current order.
    std::uint32_t number_of(size_t index) const;
    void set_order(std::vector<std::uint32_t> order);

    std::vector<std::shared_ptr<const Page>> pages_;
    std::vector<size_t> firsts_;  // per page: the number of its first item
    size_t total_ = 0;            // the items of all pages
    bool ordered_ = false;        // the listing order is order_, not that of the pages
    std::vector<std::uint32_t> order_;
};
