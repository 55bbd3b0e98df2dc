#pragma once

// Reading the service's answers: each answer is parsed once, in place (the body is never copied),
// and only the fields that a listing names are kept, as views into the body.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_grammar.h"
#include "json/json_tokens.h"

// One value of an answer as the program reads it.
struct Field {
    enum class Kind : std::uint8_t { absent, null, boolean, number, text, list, map };
    Field() = default;
    Field(Kind kind, std::string_view raw, bool escaped = false) : kind(kind), escaped(escaped) { set_raw(raw); }

    Kind kind = Kind::absent;
    bool truth = false;    // boolean: its value
    bool empty = false;    // "", [] or {}
    bool escaped = false;  // text: the raw form holds backslash escapes
    // text: the characters between the quotes as received; number: its token; list and map: the
    // opening bracket, or for an item of a list the whole item as received. Kept as a pointer and
    // a 32-bit length (answers are below 4 GiB) so that a listing of many items stays small.
    std::uint32_t raw_size = 0;
    const char* raw_data = nullptr;

    std::string_view raw() const { return {raw_data, raw_size}; }
    void set_raw(std::string_view text) {
        raw_data = text.data();
        raw_size = static_cast<std::uint32_t>(text.size());
    }
    bool present() const { return kind != Kind::absent; }
    bool is_null() const { return kind == Kind::null; }
    bool is_text() const { return kind == Kind::text; }
    bool is_map() const { return kind == Kind::map; }
};

// An item of a list as a page gives it, from its whole text as received: its kind, and that text
// (a text item with its quotes).
Field item_field(std::string_view text);
// The text a text field stands for (escapes resolved; half a surrogate pair reads as U+FFFD).
std::string field_text(const Field& field);
// A number beyond the range of a double (1e400): the listings hold only its text.
bool is_beyond_double(const Field& field);
// The value as JSON text in the program's form (strings escaped, numbers as the writer writes them).
std::string field_json(const Field& field);
// The value as compact JSON without blanks and with text outside ASCII as it is: the form in which
// some diagnostics show a value.
std::string field_dump(const Field& field);
// The whole text of the checked list or map that starts at `start`.
std::string_view container_text(const char* start);
// A number field that reads as an integer of 64 bits ("-0" included; "1E5" and "1.0" not).
bool is_integer(const Field& field);

// The fields a listing reads of each item, as paths of keys such as "head/repo/full_name". The
// slot of paths[i] is i; the maps on the way get slots after them.
class FieldPlan {
public:
    // The most fields a plan names, the maps on the way included.
    static constexpr size_t kMostSlots = 64;
    explicit FieldPlan(std::vector<std::string> paths);

    struct Node {
        std::string key;
        int parent;  // -1: a key of the item itself
        std::vector<int> children;
        // Bit n set: a child's key is n bytes long (keys of 63 bytes or more set bit 63), so
        // that most keys of an answer are passed over without a comparison.
        std::uint64_t child_lengths = 0;
    };
    size_t slots() const { return nodes_.size(); }
    const Node& node(size_t slot) const { return nodes_[slot]; }
    const std::vector<int>& top() const { return top_; }
    std::uint64_t top_lengths() const { return top_lengths_; }
    static std::uint64_t length_bit(size_t length) { return std::uint64_t{1} << std::min<size_t>(length, 63); }

private:
    int add(const std::string& path);

    std::vector<Node> nodes_;
    std::vector<std::string> paths_;  // per node
    std::vector<int> top_;
    std::uint64_t top_lengths_ = 0;
};

struct ReadOptions;

// One answer: its body and, when it is a list, per item where it begins and, for an item that is a
// map, the plan's fields. An item costs a few bytes beside its fields, so that a page of tiny items
// takes memory in proportion to its text; the item itself is read again from the text when asked for.
class Page {
public:
    const FieldPlan* plan = nullptr;
    Field root;  // the whole answer
    size_t size() const { return count_; }
    // The item itself: its kind and, while the page keeps its body, its whole text as received.
    Field item(size_t index) const;
    // A field of the plan; absent for an item that is not a map.
    const Field& field(size_t index, size_t slot) const {
        static const Field kAbsent;
        if (slots_ == 0 || (!all_maps_ && !is_map(index))) return kAbsent;
        const size_t map = all_maps_ ? index : map_rank(index);
        const size_t end = map + 1 < firsts_.size() ? firsts_[map + 1] : fields_.size();
        for (size_t at = firsts_[map]; at < end; ++at)
            if (field_slots_[at] == slot) return fields_[at];
        return kAbsent;
    }
    std::string_view body() const { return fields_only_ ? std::string_view() : std::string_view(body_); }
    // Read with `maps_only`: the text from the first item that is not a map on; empty when every
    // item is a map. No item is read from there on.
    std::string_view not_a_map() const {
        if (not_a_map_ == nullptr) return {};
        return std::string_view(not_a_map_, static_cast<size_t>(body_.data() + body_.size() - not_a_map_));
    }
    // Read with `fields_only`: only what the plan's fields hold (and any item that is not a map) is
    // kept, at the front of the body, whose other memory goes back to the system while the page is
    // read, for the next answer to take instead of new. The items themselves are no longer kept as
    // text: an item that is a map reads as an empty one.
    bool fields_only() const { return fields_only_; }

private:
    friend class PageReader;
    friend Page read_page(std::string body, const std::string& shown_address, const FieldPlan& plan,
                          const ReadOptions& options);
    // Moves what item `index`, whose text is `item`, needs to the end of the kept text, and gives
    // back the body's memory that the reading has passed.
    void keep_item(size_t index, std::string_view item);
    // Once every item is kept: the body is cut to the kept text and its memory past it given back.
    void keep_fields_only();
    bool is_map(size_t index) const { return (maps_[index / 64] >> (index % 64)) & 1; }
    // Just past the text of item `index`.
    const char* item_end(size_t index) const;
    // The maps among the items before `index`: where the item's fields stand.
    size_t map_rank(size_t index) const {
        const std::uint64_t below = maps_[index / 64] & ((std::uint64_t{1} << (index % 64)) - 1);
        return ranks_[index / 64] + static_cast<size_t>(__builtin_popcountll(below));
    }

    std::string body_;
    size_t count_ = 0;
    size_t slots_ = 0;
    bool all_maps_ = true;
    bool fields_only_ = false;
    const char* not_a_map_ = nullptr;
    size_t list_end_ = 0;  // where the list's closing bracket stands
    size_t kept_ = 0;      // fields only: the bytes kept at the front of the body
    size_t released_ = 0;  // fields only: the bytes of the body given back to the system
    std::vector<std::uint32_t> starts_;  // per item: where it begins in the body (all but fields only)
    std::vector<std::uint64_t> maps_;    // per item a bit: the item is a map, and has fields
    std::vector<std::uint32_t> ranks_;   // per 64 items: the maps before them
    // The fields present in the maps, in the order of the maps, each with its slot: a map costs its
    // first field's number beside them, however many fields the plan names.
    std::vector<std::uint32_t> firsts_;
    std::vector<Field> fields_;
    std::vector<std::uint8_t> field_slots_;
    std::vector<Field> others_;          // once only fields are kept: each item that is not a map
};

// An answer of the service that cannot be read: not UTF-8, not JSON, not of the form asked for.
class UnreadableAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReadOptions {
    bool maps_only = false;      // items are read only while every item is a map (Page::not_a_map)
    bool fields_only = false;    // only the plan's fields are kept (Page::fields_only)
    size_t expected_items = 0;   // about how many items the list holds, when known
};
// Parses an answer's body (UTF-8 already checked), checking it and reading each item as the check
// passes it. Not JSON, the empty body included, or values nested deeper than a listing reads, is an
// UnreadableAnswer naming `shown_address`, the address as messages show it
// (RequestsApi::shown_address).
Page read_page(std::string body, const std::string& shown_address, const FieldPlan& plan, const ReadOptions& options = {});

// One record (a map, or any single value) read as the one item of a page, so that its fields are
// read as a page's items are; not JSON is read_page's UnreadableAnswer.
Page read_record(std::string_view body, const std::string& shown_address, const FieldPlan& plan);

// An answer that passed the grammar check, for a command that reads it whole.
struct CheckedAnswer {
    std::string body;
    bool is_list = false;
};

// The grammar check of an answer's body (UTF-8 already checked), with the errors of read_page.
CheckedAnswer check_answer(std::string body, const std::string& shown_address);
// The same bound for an answer read whole (by the JSON library, then written back): JSON text
// nested deeper than a listing reads is an UnreadableAnswer; anything else is left to the reader.
void check_nesting(std::string_view body, const std::string& shown_address);
