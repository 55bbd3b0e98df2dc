#include "api/answer.h"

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
    const auto holder = [&](size_t at) {
        const size_t slot = at % sizes_;
        return slot > 0 && !plan->node(slot - 1).children.empty();
    };
    size_t size = 0;
    for (size_t at = 0; at < fields_.size(); ++at)
        size += needed_text(fields_[at], at % sizes_ == 0, holder(at)).size();
    kept_.reserve(size);
    for (size_t at = 0; at < fields_.size(); ++at) {
        Field& field = fields_[at];
        const std::string_view text = needed_text(field, at % sizes_ == 0, holder(at));
        if (text.empty() && field.is_map()) {
            field.set_raw("{}");  // still the start of a whole map, should it be described after all
            continue;
        }
        field.set_raw(std::string_view(kept_.data() + kept_.size(), text.size()));
        kept_.insert(kept_.end(), text.begin(), text.end());
    }
    fields_only_ = true;
}
