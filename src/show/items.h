#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/answer.h"

// The items of a listing: the pages as received, and the items in listing order.
class Items {
public:
    struct Item {
        const Page* page;
        size_t index;
        const Field& self() const { return page->item(index); }
        const Field& at(size_t slot) const { return page->field(index, slot); }
    };

    // Appends the page's items in their order.
    void append(Page page);
    void append(Items other);
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Item& operator[](size_t index) const { return items_[index]; }
    std::vector<Item>::const_iterator begin() const { return items_.begin(); }
    std::vector<Item>::const_iterator end() const { return items_.end(); }
    // Keeps, in order, the items for which keep(item) holds.
    template <typename Keep>
    void keep_if(Keep keep) {
        std::erase_if(items_, [&keep](const Item& item) { return !keep(item); });
    }
    // Keeps the first `count` items.
    void keep_first(size_t count) {
        if (count < items_.size()) items_.resize(count);
    }
    // Puts the items in the order of `order` (indices into the current order).
    void reorder(const std::vector<size_t>& order);
    // The body of the last page appended (empty when there is none).
    std::string_view last_body() const {
        if (pages_.empty()) return {};
        return pages_.back()->fields_only() ? std::string_view(last_kept_body_) : pages_.back()->body();
    }

private:
    // A page that keeps only its fields hands its body over: the last one is kept, for the next
    // page to be compared with, and the one before is freed, so that the next answer reuses its
    // memory.
    std::string last_kept_body_;
    std::vector<std::shared_ptr<const Page>> pages_;
    std::vector<Item> items_;
};
