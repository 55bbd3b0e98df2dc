// Reading an answer: the grammar check hands over each item of a list as soon as it has passed,
// and the plan's fields of an item that is a map are read at once, from the names the check found.

#include <algorithm>
#include <string>

#include "api/answer.h"
#include "json/json_grammar.h"
#include "json/json_scan.h"
#include "json/json_tokens.h"

using json_tokens::unescape;
using json_scan::skip_space;
using json_scan::skip_value;
using json_scan::string_end;

namespace {

// Deeper answers are refused: no service nests its records this deep, and what reads an answer's
// values (the JSON library among them) may recurse.
constexpr size_t kMaxDepth = 1024;

// Reads the fields a plan names out of text that passed the grammar check: only the maps on the
// way to a named field are entered, everything else is passed over.
class PlanReader {
public:
    PlanReader(const FieldPlan& plan, std::vector<Field>& fields, const char* end)
        : plan_(plan), fields_(fields), end_(end) {}

    // `self` describes the value at `at`; `node` is the plan node whose children are read inside it
    // (-1: the top keys of the plan, -2: none). Returns the end of the value.
    const char* value(const char* at, int node, Field& self, size_t base) {
        switch (*at) {
            case '{': return map(at, node, self, base);
            case '[': {
                self.kind = Field::Kind::list;
                self.set_raw(std::string_view(at, 1));
                self.empty = *skip_space(at + 1, end_) == ']';
                return skip_value(at, end_);
            }
            case '"': {
                bool escaped = false;
                const char* close = string_end(at + 1, end_, escaped);
                self.kind = Field::Kind::text;
                self.set_raw(std::string_view(at + 1, static_cast<size_t>(close - at - 1)));
                self.escaped = escaped;
                self.empty = close == at + 1;
                return close + 1;
            }
            case 't':
            case 'f':
                self.kind = Field::Kind::boolean;
                self.truth = *at == 't';
                return at + (self.truth ? 4 : 5);
            case 'n': self.kind = Field::Kind::null; return at + 4;
            default: {
                bool integer = false;
                const size_t length = json_tokens::number_length(std::string_view(at, static_cast<size_t>(end_ - at)), integer);
                self.kind = Field::Kind::number;
                self.set_raw(std::string_view(at, length));
                return at + length;
            }
        }
    }

    // An item that is a map, whose member names the check has found (`names` up to `names_end`,
    // each at its opening quote): only the values of the keys the plan names are looked at.
    // `text` is where the offsets of the names count from.
    void item_map(const char* at, const char* text, const std::uint32_t* names, const std::uint32_t* names_end,
                  Field& self, size_t base) {
        self.kind = Field::Kind::map;
        self.set_raw(std::string_view(at, 1));
        self.empty = names == names_end;
        const Children top{&plan_.top(), plan_.top_lengths()};
        for (; names != names_end; ++names) {
            const char* const name = text + *names;
            const char* stop = json_scan::string_stop(name + 1, end_);
            if (*stop != '"') {  // a name with escapes
                member(name, top, base, false);
                continue;
            }
            // Most names differ in length from every key the plan reads: those are passed over
            // without a look at their value.
            const std::string_view key(name + 1, static_cast<size_t>(stop - name - 1));
            if (!(top.lengths & FieldPlan::length_bit(key.size()))) continue;
            const int child = find(key, *top.nodes);
            if (child >= 0) read_member(child, skip_space(skip_space(stop + 1, end_) + 1, end_), base);
        }
    }

private:
    struct Children {
        const std::vector<int>* nodes;
        std::uint64_t lengths;  // as FieldPlan::Node::child_lengths
    };

    // The member whose name opens at `at`: its value is read when the plan names its key. Returns
    // the end of the value, or with `to_end` unset, where the value starts when it is not read.
    const char* member(const char* at, const Children& children, size_t base, bool to_end) {
        bool escaped = false;
        const char* close = string_end(at + 1, end_, escaped);
        const std::string_view key(at + 1, static_cast<size_t>(close - at - 1));
        const int child = escaped || (children.lengths & FieldPlan::length_bit(key.size()))
                              ? match(key, escaped, *children.nodes)
                              : -1;
        at = skip_space(skip_space(close + 1, end_) + 1, end_);  // past the colon
        if (child < 0) return to_end ? skip_value(at, end_) : at;
        return read_member(child, at, base);
    }

    // The value at `at` of the member the plan names `child`.
    const char* read_member(int child, const char* at, size_t base) {
        // A repeated key: the last value counts, so what the first one left is cleared.
        clear(child, base);
        return value(at, child, fields_[base + child], base);
    }

    const char* map(const char* at, int node, Field& self, size_t base) {
        self.kind = Field::Kind::map;
        self.set_raw(std::string_view(at, 1));
        const Children children = node == -1  ? Children{&plan_.top(), plan_.top_lengths()}
                                  : node >= 0 ? Children{&plan_.node(node).children, plan_.node(node).child_lengths}
                                              : Children{nullptr, 0};
        const char* const open = at;
        at = skip_space(at + 1, end_);
        self.empty = *at == '}';
        if (children.nodes == nullptr || children.nodes->empty()) return skip_value(open, end_);
        if (self.empty) return at + 1;
        for (;;) {
            at = skip_space(member(at, children, base, true), end_);
            if (*at == '}') return at + 1;
            at = skip_space(at + 1, end_);  // past the comma
        }
    }

    void clear(int node, size_t base) {
        fields_[base + node] = Field();
        for (const int child : plan_.node(node).children) clear(child, base);
    }

    // The plan node among `children` named by the key's raw characters, or -1.
    int match(std::string_view raw, bool escaped, const std::vector<int>& children) const {
        if (!escaped) return find(raw, children);
        std::string decoded;
        unescape(raw, &decoded);
        return find(decoded, children);
    }

    int find(std::string_view name, const std::vector<int>& children) const {
        for (const int child : children) {
            const std::string& key = plan_.node(child).key;
            if (key.size() == name.size() && (name.empty() || (key[0] == name[0] && key == name))) return child;
        }
        return -1;
    }

    const FieldPlan& plan_;
    std::vector<Field>& fields_;
    const char* end_;
};

}  // namespace

// Reads each item of a list as the check hands it over: where it begins, whether it is a map, and
// a map's fields; a page that keeps only its fields moves them to the front of the body at once.
class PageReader final : public ListReader {
public:
    PageReader(Page& page, const FieldPlan& plan, const ReadOptions& options)
        : page_(page), item_fields_(plan.slots()),
          reader_(plan, item_fields_, page.body_.data() + page.body_.size()), options_(options) {
        page_.slots_ = plan.slots();
        // A count from outside is only a hint: it never reserves more than the text could hold (a
        // field takes at least 8 bytes of it).
        const size_t expected = std::min(options.expected_items, page.body_.size() / 2);
        if (!options.fields_only) page_.starts_.reserve(expected);
        if (page_.slots_ > 0) {
            page_.firsts_.reserve(expected);
            const size_t fields = std::min(expected * page_.slots_, page.body_.size() / 8);
            page_.fields_.reserve(fields);
            page_.field_slots_.reserve(fields);
        }
    }

    void item(std::string_view item, const std::vector<std::uint32_t>& names) override {
        const size_t index = page_.count_++;
        if (!options_.fields_only) page_.starts_.push_back(static_cast<std::uint32_t>(item.data() - page_.body_.data()));
        if (index % 64 == 0) {
            page_.maps_.push_back(0);
            page_.ranks_.push_back(static_cast<std::uint32_t>(maps_));
        }
        if (item[0] == '{') {
            page_.maps_.back() |= std::uint64_t{1} << (index % 64);
            ++maps_;
            if (page_.slots_ > 0) read_fields(item, names);
        } else {
            page_.all_maps_ = false;
        }
        if (options_.fields_only) page_.keep_item(index, item);
    }

    // The plan's fields of a map that stands alone: the reader of an answer that is not a list.
    void whole(const char* at, Field& root) { reader_.value(at, -2, root, 0); }

private:
    // A map's fields are read into a slot each, and only those present are kept.
    void read_fields(std::string_view item, const std::vector<std::uint32_t>& names) {
        page_.firsts_.push_back(static_cast<std::uint32_t>(page_.fields_.size()));
        Field self;
        reader_.item_map(item.data(), page_.body_.data(), names.data(), names.data() + names.size(), self, 0);
        for (size_t slot = 0; slot < item_fields_.size(); ++slot) {
            if (!item_fields_[slot].present()) continue;
            page_.fields_.push_back(item_fields_[slot]);
            page_.field_slots_.push_back(static_cast<std::uint8_t>(slot));
            item_fields_[slot] = Field();
        }
    }

    Page& page_;
    std::vector<Field> item_fields_;  // the fields of the map being read, one per slot
    PlanReader reader_;
    const ReadOptions& options_;
    size_t maps_ = 0;
};

namespace {

// The items of a list count from 1, as does the whole of any other answer.
void refuse_deeper(size_t deepest, bool is_list, const std::string& shown_address) {
    if (deepest + (is_list ? 0 : 1) > kMaxDepth)
        throw UnreadableAnswer("the answer of " + shown_address +
                               " is nested more than " + std::to_string(kMaxDepth) + " levels deep");
}

// Views into the body point into its own buffer: a short body would live inside the string itself,
// where moving the page would leave them behind.
std::string& own_buffer(std::string& body) {
    if (body.capacity() < 32) body.reserve(32);
    return body;
}

bool is_list(std::string_view body) {
    const size_t first = body.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && body[first] == '[';
}

// `json`: the check's word on the text, which allows a byte order mark that no answer may carry.
void refuse_if_not_json(bool json, std::string_view body, const std::string& shown_address) {
    if (!json || body.starts_with("\xEF\xBB\xBF"))
        throw UnreadableAnswer("the answer of " + shown_address + " is not JSON");
}

}  // namespace

CheckedAnswer check_answer(std::string body, const std::string& shown_address) {
    size_t deepest = 0;
    const bool json = is_json_text(body, nullptr, &deepest);
    refuse_if_not_json(json, body, shown_address);
    CheckedAnswer answer{std::move(body), false};
    answer.is_list = is_list(answer.body);
    refuse_deeper(deepest, answer.is_list, shown_address);
    return answer;
}

void check_nesting(std::string_view body, const std::string& shown_address) {
    size_t deepest = 0;
    if (!is_json_text(body, nullptr, &deepest)) return;
    refuse_deeper(deepest, is_list(body), shown_address);
}

Page read_page(std::string body, const std::string& shown_address, const FieldPlan& plan, const ReadOptions& options) {
    Page page;
    page.plan = &plan;
    page.body_ = std::move(own_buffer(body));
    // What the start of the text says is settled first: a page that keeps only its fields writes
    // them over it while it is read.
    const std::string_view text = page.body_;
    const std::string start(text.substr(0, 3));
    const bool list = is_list(text);
    PageReader reader(page, plan, options);
    size_t deepest = 0;
    const bool json = is_json_text(text, &reader, &deepest, options.maps_only);
    refuse_if_not_json(json, start, shown_address);
    refuse_deeper(deepest, list, shown_address);
    page.not_a_map_ = reader.not_a_map;
    if (!list) {
        reader.whole(skip_space(text.data(), text.data() + text.size()), page.root);
        return page;
    }
    page.root.kind = Field::Kind::list;
    page.root.set_raw("[");
    page.list_end_ = text.find_last_not_of(" \t\r\n");
    page.root.empty = page.count_ == 0;
    // A refused page keeps its text from the item that is not a map on, for the diagnostic.
    if (options.fields_only && page.not_a_map_ == nullptr) page.keep_fields_only();
    return page;
}

Field Page::item(size_t index) const {
    if (fields_only_) {
        if (!all_maps_ && !is_map(index)) return others_[index - map_rank(index)];
        return Field(Field::Kind::map, "{}");
    }
    const char* const at = body_.data() + starts_[index];
    return item_field(std::string_view(at, static_cast<size_t>(item_end(index) - at)));
}

const char* Page::item_end(size_t index) const {
    const char* const at = body_.data() + starts_[index];
    // Every item was handed over: an item ends where the blanks and the comma before the next one
    // (or the blanks before the list's closing bracket) begin, which spares a pass over it.
    if (not_a_map_ != nullptr) return skip_value(at, body_.data() + body_.size());
    const bool last = index + 1 == count_;
    // From the next item's first byte, or from the closing bracket, back over the blanks.
    const auto back_over_blanks = [](const char* after) {
        while (json_scan::is_space(after[-1])) --after;
        return after;
    };
    const char* const end = back_over_blanks(body_.data() + (last ? list_end_ : starts_[index + 1]));
    return last ? end : back_over_blanks(end - 1);  // the comma, then the blanks before it
}

Field item_field(std::string_view text) {
    Field item;
    item.set_raw(text);
    switch (text[0]) {
        case '{':
        case '[':
            item.kind = text[0] == '{' ? Field::Kind::map : Field::Kind::list;
            item.empty = text.find_first_not_of(" \t\r\n", 1) == text.size() - 1;
            break;
        case '"':
            item.kind = Field::Kind::text;
            item.empty = text.size() == 2;
            item.escaped = text.find('\\') != std::string_view::npos;
            break;
        case 't':
        case 'f':
            item.kind = Field::Kind::boolean;
            item.truth = text[0] == 't';
            break;
        case 'n': item.kind = Field::Kind::null; break;
        default: item.kind = Field::Kind::number; break;
    }
    return item;
}

Page read_record(std::string_view body, const std::string& shown_address, const FieldPlan& plan) {
    std::string list;
    list.reserve(body.size() + 2);
    list.append(1, '[').append(body).append(1, ']');
    return read_page(std::move(list), shown_address, plan);
}
