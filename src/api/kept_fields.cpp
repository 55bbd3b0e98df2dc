#include "api/answer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// The body's memory is given back in steps of at least this much, as the reading passes it.
constexpr size_t kReleaseStep = size_t{4} << 20;

// What a field needs of the text to be read and described later, as a view into the body.
std::string_view needed_text(const Field& field, bool holder) {
    switch (field.kind) {
        case Field::Kind::list: return container_text(field.raw_data);
        case Field::Kind::map:
            // A map on the way to a field is only asked whether it is a map.
            return holder ? std::string_view() : container_text(field.raw_data);
        default: return field.raw();
    }
}

// Gives the whole memory pages of [from, to) of the body back to the system; the string keeps its
// buffer, which reads as zeros there. Returns the end of what was given back, or `from`.
size_t release(std::string& body, size_t from, size_t to) {
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto data = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (data + from + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (data + to) & ~(kPage - 1);
    if (last <= first) return from;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return static_cast<size_t>(last - data);
}

}  // namespace

void Page::keep_item(size_t index, std::string_view item) {
    // The kept texts move to the front of the body in the order in which they stand, each to the
    // end of what is kept, which lies before the item: nothing not yet read is overwritten.
    char* const data = body_.data();
    const auto keep = [this, data](Field& field, std::string_view text) {
        if (!text.empty()) std::memmove(data + kept_, text.data(), text.size());
        field.set_raw(std::string_view(data + kept_, text.size()));
        kept_ += text.size();
    };
    if (!all_maps_ && !is_map(index)) {
        Field other = item_field(item);
        keep(other, item);
        others_.push_back(other);
    } else if (slots_ > 0) {
        // The texts of one map, in the order in which they stand.
        std::array<std::pair<std::string_view, Field*>, FieldPlan::kMostSlots> texts;
        size_t count = 0;
        const size_t map = all_maps_ ? index : map_rank(index);
        for (size_t at = firsts_[map]; at < fields_.size(); ++at) {
            Field& field = fields_[at];
            const std::string_view text = needed_text(field, !plan->node(field_slots_[at]).children.empty());
            if (text.empty() && field.is_map()) field.set_raw("{}");  // still the start of a whole map
            else texts[count++] = {text, &field};
        }
        std::sort(texts.begin(), texts.begin() + count,
                  [](const auto& a, const auto& b) { return std::less<>()(a.first.data(), b.first.data()); });
        for (size_t i = 0; i < count; ++i) keep(*texts[i].second, texts[i].first);
    }
    const size_t passed = static_cast<size_t>(item.data() + item.size() - data);
    const size_t from = std::max(released_, kept_);
    if (passed - std::min(passed, from) >= kReleaseStep) released_ = release(body_, from, passed);
}

void Page::keep_fields_only() {
    body_.resize(kept_);
    if (body_.capacity() - kept_ >= kReleaseStep) release(body_, kept_ + 1, body_.capacity());  // past the closing NUL
    std::vector<std::uint32_t>().swap(starts_);
    fields_only_ = true;
}
