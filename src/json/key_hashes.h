#pragma once

// Spotting a key that repeats in a map while the map is written, in time linear in its keys.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

// The hash of a key (its raw characters, without the quotes) by what it means: a key spelled with
// escapes hashes as its plain spelling does.
size_t key_hash(std::string_view raw, bool escaped);

// The hashes of the keys of one map. A hash that comes again is taken for a repeated key: two keys
// with one hash are then settled exactly by the caller's slower way.
class KeyHashes {
public:
    void clear();
    // False when the hash is there already.
    bool insert(size_t hash);

private:
    bool place(size_t hash);
    void grow();

    // Most maps have a few keys: a scan of a short list beats a table there, and needs no memory.
    static constexpr size_t kListed = 16;
    std::array<size_t, kListed> listed_{};
    size_t count_ = 0;
    std::vector<size_t> table_;  // beyond kListed keys: open addressing, 0 for a free slot
};
