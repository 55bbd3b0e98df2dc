#include "json/key_hashes.h"

#include "json/json_tokens.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Keys are short and many: eight bytes at a time, mixed at the end so that the low bits the table
// indexes by depend on every byte. A collision costs only the exact way.
size_t text_hash(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + at, text.size() - at);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 29;
    hash *= 0xFF51AFD7ED558CCDULL;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

}  // namespace

size_t key_hash(std::string_view raw, bool escaped) {
    if (!escaped) return text_hash(raw);
    return text_hash(key_text(raw));
}

void KeyHashes::clear() {
    count_ = 0;
    table_.clear();
}

bool KeyHashes::insert(size_t hash) {
    if (hash == 0) hash = 1;  // 0 marks a free slot; the rare false repeat this makes is settled exactly
    if (table_.empty()) {
        for (size_t i = 0; i < count_; ++i)
            if (listed_[i] == hash) return false;
        if (count_ < kListed) {
            listed_[count_++] = hash;
            return true;
        }
        table_.assign(kListed * 4, 0);
        for (const size_t listed : listed_) place(listed);
    } else if ((count_ + 1) * 4 > table_.size() * 3) {
        grow();
    }
    if (!place(hash)) return false;
    ++count_;
    return true;
}

bool KeyHashes::place(size_t hash) {
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (table_[i] == hash) return false;
        if (table_[i] == 0) {
            table_[i] = hash;
            return true;
        }
    }
}

void KeyHashes::grow() {
    std::vector<size_t> old(table_.size() * 2, 0);
    old.swap(table_);
    for (const size_t hash : old)
        if (hash != 0) place(hash);
}
