#include "show/items.h"

void Items::append(Page page) {
    std::string body = page.fields_only() ? page.take_body() : std::string();
    auto shared = std::make_shared<const Page>(std::move(page));
    // No exact reserve here: growing to the exact size page after page would copy the whole
    // list again for each page.
    for (size_t i = 0; i < shared->size(); ++i) items_.push_back({shared.get(), i});
    pages_.push_back(std::move(shared));
    last_kept_body_ = std::move(body);
}

void Items::append(Items other) {
    if (other.pages_.empty()) return;
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    for (auto& page : other.pages_) pages_.push_back(std::move(page));
    last_kept_body_ = std::move(other.last_kept_body_);
}

void Items::reorder(const std::vector<size_t>& order) {
    std::vector<Item> ordered;
    ordered.reserve(order.size());
    for (const size_t index : order) ordered.push_back(items_[index]);
    items_ = std::move(ordered);
}
