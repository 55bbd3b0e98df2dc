#pragma once

// The maps of a checked JSON text in which a key repeats, found in one pass, each with the members
// it is written with: per key its first spelling with its last value, in the order the keys first
// appear. Keys that differ in their spelling only (escapes) are the same key.
//
// Its memory stays a small multiple of the text however small the members are: offsets into the
// text are 32 bits (answers are below 4 GiB); the pass holds 4 bytes per member of the maps open
// at a time and a table of at most 12 bytes per member of the map it closes, and keeps 8 bytes per
// key of each map in which a key repeats.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class RepeatedKeys {
public:
    struct Member {
        std::uint32_t key_at;   // the opening quote of the key's first spelling
        std::uint32_t last_at;  // the opening quote of its last spelling, whose value it takes
    };
    struct Map {
        std::uint32_t at;     // its opening brace
        std::uint32_t end;    // just past its closing brace
        std::uint32_t first;  // its members, in the order it is written
        std::uint32_t count;
    };

    explicit RepeatedKeys(std::string_view text);

    // The map whose opening brace stands at `at`, or nullptr when no key repeats in it.
    const Map* find(size_t at) const;
    std::span<const Member> members(const Map& map) const { return {members_.data() + map.first, map.count}; }

private:
    class KeyTable;
    void close_map(std::uint32_t at, std::uint32_t end, std::span<const std::uint32_t> keys, KeyTable& table);

    std::string_view text_;
    std::vector<Map> maps_;  // by where they begin
    std::vector<Member> members_;
};
