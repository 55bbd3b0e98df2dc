#include "api/answer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "json/json_scan.h"

namespace {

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

// Gives the whole memory pages of the body past its first `kept` bytes back to the system; the
// string keeps its buffer, which reads as zeros there. Small bodies are left alone.
void release_past(std::string& body, size_t kept) {
    static constexpr size_t kWorthIt = size_t{1} << 20;
    if (body.capacity() - kept < kWorthIt) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto data = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t from = (data + kept + 1 + page - 1) & ~(page - 1);  // past the terminating NUL
    const std::uintptr_t to = (data + body.capacity()) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

void Page::keep_fields_only() {
    if (fields_only_) return;
    std::vector<bool> holders(slots_);
    for (size_t slot = 0; slot < slots_; ++slot) holders[slot] = !plan->node(slot).children.empty();
    // The texts kept move to the front of the body in the order in which they stand, so that each
    // lands at or before where it stood, and nothing not yet moved is overwritten.
    char* const data = body_.data();
    char* kept = data;
    const auto keep = [&kept](Field& field, std::string_view text) {
        std::memmove(kept, text.data(), text.size());
        field.set_raw(std::string_view(kept, text.size()));
        kept += text.size();
    };
    std::vector<std::pair<std::string_view, Field*>> texts;
    for (size_t index = 0; index < count_; ++index) {
        if (!all_maps_ && !is_map(index)) {
            Field item = this->item(index);
            keep(item, item.raw());
            others_.push_back(item);
            continue;
        }
        texts.clear();
        Field* const fields = slots_ > 0 ? &fields_[(all_maps_ ? index : map_rank(index)) * slots_] : nullptr;
        for (size_t slot = 0; slot < slots_; ++slot) {
            Field& field = fields[slot];
            const std::string_view text = needed_text(field, holders[slot]);
            if (text.empty() && field.is_map()) field.set_raw("{}");  // still the start of a whole map
            else texts.emplace_back(text, &field);
        }
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first.data() < b.first.data(); });
        for (auto& [text, field] : texts) keep(*field, text);
    }
    body_.resize(static_cast<size_t>(kept - data));
    release_past(body_, body_.size());
    std::vector<std::uint32_t>().swap(starts_);
    root.set_raw(root.kind == Field::Kind::list ? "[" : "");
    not_a_map_ = nullptr;
    fields_only_ = true;
}
