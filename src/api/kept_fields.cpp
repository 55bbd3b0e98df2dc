#include "api/answer.h"

#include <utility>
#include <vector>

namespace {

// What a field needs of the text to be read and described later, as a view into the body.
std::string_view needed_text(const Field& field, bool item, bool holder) {
    switch (field.kind) {
        case Field::Kind::list:
        case Field::Kind::map:
            // A map on the way to a field is only asked whether it is a map; a map item is written
            // only by the JSON output, which keeps its pages whole.
            if (field.is_map() && (holder || item)) return {};
            return item ? field.raw() : container_text(field.raw_data);
        default: return field.raw();
    }
}

}  // namespace

void Page::keep_fields_only() {
    if (fields_only_) return;
    // Per slot of an item: whether it is the item itself, or a map on the way to other fields.
    std::vector<std::pair<bool, bool>> slots(sizes_);
    for (size_t slot = 0; slot < sizes_; ++slot)
        slots[slot] = {slot == 0, slot > 0 && !plan->node(slot - 1).children.empty()};
    const auto each_field = [&](auto&& take) {
        for (size_t base = 0; base < fields_.size(); base += sizes_)
            for (size_t slot = 0; slot < sizes_; ++slot) take(fields_[base + slot], slots[slot].first, slots[slot].second);
    };
    size_t size = 0;
    each_field([&](const Field& field, bool item, bool holder) { size += needed_text(field, item, holder).size(); });
    kept_.reserve(size);
    each_field([&](Field& field, bool item, bool holder) {
        const std::string_view text = needed_text(field, item, holder);
        if (text.empty() && field.is_map()) {
            field.set_raw("{}");  // still the start of a whole map, should it be described after all
            return;
        }
        field.set_raw(std::string_view(kept_.data() + kept_.size(), text.size()));
        kept_.insert(kept_.end(), text.begin(), text.end());
    });
    fields_only_ = true;
}
