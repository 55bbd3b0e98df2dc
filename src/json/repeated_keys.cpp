#include "json/repeated_keys.h"

#include "json/json_scan.h"
#include "json/json_tokens.h"
#include "json/key_hashes.h"

#include <algorithm>
#include <bit>

namespace {

// A key as it stands in the text: its characters between the quotes, and whether they hold escapes.
struct RawKey {
    std::string_view raw;
    bool escaped = false;
};

RawKey raw_key(std::string_view text, size_t quote_at) {
    RawKey key;
    const char* const begin = text.data() + quote_at + 1;
    const char* const close = json_scan::string_end(begin, text.data() + text.size(), key.escaped);
    key.raw = {begin, static_cast<size_t>(close - begin)};
    return key;
}

bool same_key(const RawKey& a, const RawKey& b) {
    if (a.raw == b.raw) return true;
    if (!a.escaped && !b.escaped) return false;
    return key_text(a.raw) == key_text(b.raw);
}

}  // namespace

// An open-addressing index of one map's keys by their hashes. A slot holds the number of a key of
// a first spelling (plus one; 0 is a free slot) in its low bits, and more bits of the key's hash in
// the bits the number leaves, so that keys that meet in a run of slots are mostly told apart
// without reading their text again.
class RepeatedKeys::KeyTable {
public:
    void reset(size_t keys) {
        const size_t size = std::bit_ceil(keys + keys / 2 + 1);
        bits_ = std::countr_zero(size);
        mask_ = static_cast<std::uint32_t>(size - 1);
        slots_.assign(size, 0);
    }

    // The slot of the key with this hash for which `same(number)` holds, else the free slot where
    // it goes.
    template <class Same>
    std::uint32_t& slot(size_t hash, const Same& same) {
        const std::uint32_t tag = this->tag(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            std::uint32_t& slot = slots_[i];
            if (slot == 0 || ((slot & ~mask_) == tag && same(number(slot)))) return slot;
        }
    }
    std::uint32_t entry(size_t hash, std::uint32_t number) const { return tag(hash) | (number + 1); }
    std::uint32_t number(std::uint32_t entry) const { return (entry & mask_) - 1; }

private:
    std::uint32_t tag(size_t hash) const { return static_cast<std::uint32_t>((hash >> 32) << bits_); }

    std::vector<std::uint32_t> slots_;
    int bits_ = 0;
    std::uint32_t mask_ = 0;
};

RepeatedKeys::RepeatedKeys(std::string_view text) : text_(text) {
    struct Open {
        std::uint32_t at;
        std::uint32_t first_key;
        bool is_map;
    };
    std::vector<Open> open;
    std::vector<std::uint32_t> keys;  // where the keys of the open maps stand, the innermost map's last
    KeyTable table;
    bool expect_key = false;
    const char* const end = text.data() + text.size();
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            if (expect_key) keys.push_back(static_cast<std::uint32_t>(pos));
            expect_key = false;
            bool escaped = false;
            pos = static_cast<size_t>(json_scan::string_end(text.data() + pos + 1, end, escaped) - text.data());
        } else if (c == '{' || c == '[') {
            open.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(keys.size()), c == '{'});
            expect_key = c == '{';
        } else if (c == ',') {
            expect_key = open.back().is_map;
        } else if (c == '}' || c == ']') {
            const Open closed = open.back();
            open.pop_back();
            const std::span<const std::uint32_t> closed_keys = std::span(keys).subspan(closed.first_key);
            if (closed.is_map) close_map(closed.at, static_cast<std::uint32_t>(pos + 1), closed_keys, table);
            keys.resize(closed.first_key);
        }
    }
    std::sort(maps_.begin(), maps_.end(), [](const Map& a, const Map& b) { return a.at < b.at; });
}

const RepeatedKeys::Map* RepeatedKeys::find(size_t at) const {
    const auto found =
        std::lower_bound(maps_.begin(), maps_.end(), at, [](const Map& map, size_t at) { return map.at < at; });
    return found != maps_.end() && found->at == at ? &*found : nullptr;
}

// Keeps the members of the closed map when a key repeats in it. Until the first repeat, the map's
// n-th key is also its n-th key of a first spelling, so nothing is kept for a map without one.
void RepeatedKeys::close_map(std::uint32_t at, std::uint32_t end, std::span<const std::uint32_t> keys,
                             KeyTable& table) {
    if (keys.size() < 2) return;
    table.reset(keys.size());
    const size_t base = members_.size();
    std::uint32_t firsts = 0;
    bool repeated = false;
    for (const std::uint32_t key_at : keys) {
        const RawKey key = raw_key(text_, key_at);
        const size_t hash = key_hash(key.raw, key.escaped);
        std::uint32_t& slot = table.slot(hash, [&](std::uint32_t number) {
            return same_key(key, raw_key(text_, repeated ? members_[base + number].key_at : keys[number]));
        });
        if (slot == 0) {
            slot = table.entry(hash, firsts++);
            if (repeated) members_.push_back({key_at, key_at});
            continue;
        }
        if (!repeated) {
            repeated = true;
            // Grown by at least half so that many small maps with repeats cost linear time.
            if (members_.capacity() < base + keys.size())
                members_.reserve(std::max(base + keys.size(), members_.capacity() + members_.capacity() / 2));
            for (std::uint32_t n = 0; n < firsts; ++n) members_.push_back({keys[n], keys[n]});
        }
        members_[base + table.number(slot)].last_at = key_at;
    }
    if (repeated) maps_.push_back({at, end, static_cast<std::uint32_t>(base), firsts});
}
