#include "json/key_hashes.h"

#include "json/json_tokens.h"

#include <string>

size_t key_hash(std::string_view raw, bool escaped) {
    if (!escaped) return std::hash<std::string_view>()(raw);
    const std::string text = key_text(raw);
    return std::hash<std::string_view>()(text);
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
