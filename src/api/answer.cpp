#include "api/answer.h"
#include "json/json_grammar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "json/json_scan.h"
#include "json/json_text.h"
#include "json/json_tokens.h"
#include "api/token.h"

using json_tokens::Number;
using json_tokens::is_number;
using json_tokens::number_of;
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
        return value(at, child, fields_[base + 1 + child], base);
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
        fields_[base + 1 + node] = Field();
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

FieldPlan::FieldPlan(std::vector<std::string> paths) {
    // The named paths first, so that slot i is paths[i]; the maps on the way follow.
    for (const std::string& path : paths) nodes_.push_back({path, -1, {}});
    paths_ = paths;
    for (size_t i = 0; i < paths.size(); ++i) {
        const size_t slash = paths[i].rfind('/');
        const int parent = slash == std::string::npos ? -1 : add(paths[i].substr(0, slash));
        nodes_[i].key = paths[i].substr(slash == std::string::npos ? 0 : slash + 1);
        nodes_[i].parent = parent;
        (parent < 0 ? top_ : nodes_[parent].children).push_back(static_cast<int>(i));
    }
    for (const Node& node : nodes_)
        (node.parent < 0 ? top_lengths_ : nodes_[node.parent].child_lengths) |= length_bit(node.key.size());
}

int FieldPlan::add(const std::string& path) {
    for (size_t node = 0; node < paths_.size(); ++node)
        if (paths_[node] == path) return static_cast<int>(node);
    const size_t slash = path.rfind('/');
    const int parent = slash == std::string::npos ? -1 : add(path.substr(0, slash));
    nodes_.push_back({path.substr(slash == std::string::npos ? 0 : slash + 1), parent, {}});
    paths_.push_back(path);
    const int node = static_cast<int>(nodes_.size() - 1);
    (parent < 0 ? top_ : nodes_[parent].children).push_back(node);
    return node;
}

namespace {

// The items of a list count from 1, as does the whole of any other answer.
void refuse_deeper(size_t deepest, bool is_list, const std::string& shown_address) {
    if (deepest + (is_list ? 0 : 1) > kMaxDepth)
        throw UnreadableAnswer("the answer of " + shown_address +
                               " is nested more than " + std::to_string(kMaxDepth) + " levels deep");
}

}  // namespace

CheckedAnswer check_answer(std::string body, const std::string& shown_address, bool maps_only) {
    // Views of the items point into the body: a short body would live inside the string itself,
    // where moving the answer would leave them behind.
    if (body.capacity() < 32) body.reserve(32);
    CheckedAnswer answer;
    answer.body = std::move(body);
    size_t deepest = 0;
    if (!is_json_text(answer.body, &answer.list, &deepest, maps_only) || answer.body.starts_with("\xEF\xBB\xBF"))  // no BOM in an answer
        throw UnreadableAnswer("the answer of " + shown_address + " is not JSON");
    answer.is_list = answer.body[answer.body.find_first_not_of(" \t\r\n")] == '[';
    refuse_deeper(deepest, answer.is_list, shown_address);
    return answer;
}

void check_nesting(std::string_view body, const std::string& shown_address) {
    size_t deepest = 0;
    if (!is_json_text(body, nullptr, &deepest)) return;
    refuse_deeper(deepest, body[body.find_first_not_of(" \t\r\n")] == '[', shown_address);
}

Page read_page(std::string body, const std::string& shown_address, const FieldPlan& plan) {
    return read_page(check_answer(std::move(body), shown_address), plan);
}

Page read_page(CheckedAnswer answer, const FieldPlan& plan) {
    Page page;
    page.plan = &plan;
    page.body_ = std::move(answer.body);
    page.sizes_ = 1 + plan.slots();
    const char* const end = page.body_.data() + page.body_.size();
    PlanReader reader(plan, page.fields_, end);
    if (!answer.is_list) {
        reader.value(skip_space(page.body_.data(), end), -2, page.root, 0);
        return page;
    }
    page.root.kind = Field::Kind::list;
    const ListShape& list = answer.list;
    page.root.empty = list.items.empty();
    page.fields_.resize(list.items.size() * page.sizes_);
    for (size_t i = 0; i < list.items.size(); ++i) {
        const size_t base = i * page.sizes_;
        const std::string_view item = list.items[i];
        if (item[0] == '{') {
            reader.item_map(item.data(), page.body_.data(), list.names.data() + list.first_name[i],
                            list.names.data() + list.first_name[i + 1],
                            page.fields_[base], base);
        } else {
            reader.value(item.data(), -1, page.fields_[base], base);
        }
        page.fields_[base].set_raw(item);
    }
    return page;
}

std::string field_text(const Field& field) {
    if (!field.escaped) return std::string(field.raw());
    std::string text;
    unescape(field.raw(), &text);
    return text;
}

bool is_beyond_double(const Field& field) {
    bool integer = false;
    return field.kind == Field::Kind::number && is_number(field.raw(), integer) &&
           !std::isfinite(number_of(field.raw(), integer).d);
}

bool is_integer(const Field& field) {
    bool integer = false;
    return field.kind == Field::Kind::number && is_number(field.raw(), integer) && integer &&
           number_of(field.raw(), true).kind != Number::real;
}

// The whole text of the checked list or map that starts at `start`.
std::string_view container_text(const char* start) {
    const char* end = start;
    int depth = 0;
    do {
        if (*end == '"') {
            for (++end; *end != '"'; ++end)
                if (*end == '\\') ++end;
        } else if (*end == '[' || *end == '{') {
            ++depth;
        } else if (*end == ']' || *end == '}') {
            --depth;
        }
        ++end;
    } while (depth > 0);
    return std::string_view(start, static_cast<size_t>(end - start));
}

std::string field_dump(const Field& field) {
    switch (field.kind) {
        case Field::Kind::absent: return "";
        case Field::Kind::text: return Json(field_text(field)).dump();
        case Field::Kind::list:
        case Field::Kind::map: {
            // The JSON library reads neither half a surrogate pair nor a number beyond a double.
            const Json value = Json::parse(container_text(field.raw_data), nullptr, false);
            return value.is_discarded() ? field_json(field) : value.dump();
        }
        case Field::Kind::number: {
            if (is_beyond_double(field)) return std::string(field.raw());
            return Json::parse(field.raw_size == 0 ? field_json(field) : std::string(field.raw())).dump();
        }
        default: return field_json(field);
    }
}

namespace {

// The text of the quoted token at the start of `raw` (escapes resolved where they can be read).
std::string quoted_token_text(std::string_view raw) {
    size_t end = 1;
    while (end < raw.size() && raw[end] != '"') end += raw[end] == '\\' ? 2 : 1;
    const std::string_view inner = raw.substr(1, std::min(end, raw.size()) - 1);
    std::string text;
    return unescape(inner, &text) ? text : std::string(raw.substr(0, std::min(end + 1, raw.size())));
}

}  // namespace

std::string field_json(const Field& field) {
    switch (field.kind) {
        case Field::Kind::null: return "null";
        case Field::Kind::boolean: return field.truth ? "true" : "false";
        case Field::Kind::number: {
            std::string out;
            append_number(out, field.raw());
            return out;
        }
        case Field::Kind::text:
            // An item of a list is kept as its whole token, quotes included.
            if (field.raw().starts_with('"')) return json_text(Json(quoted_token_text(field.raw())));
            return json_text(Json(field_text(field)));
        case Field::Kind::list: return "a list";
        case Field::Kind::map: return "a map";
        case Field::Kind::absent: break;
    }
    return "";
}
