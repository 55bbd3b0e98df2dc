#include "api/answer.h"
#include "json/json_grammar.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "text/simdjson_library.h"
#include "json/json_text.h"
#include "json/json_tokens.h"
#include "api/token.h"

namespace od = simdjson::ondemand;
using json_tokens::Number;
using json_tokens::is_number;
using json_tokens::number_of;
using json_tokens::unescape;

namespace {

// Deeper answers are refused: the reader recurses, and no service nests its records this deep.
constexpr int kMaxDepth = 1024;

struct NotJson {};
// A value nested deeper than kMaxDepth: reading it further would risk the stack.
struct TooDeep {};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
    return text;
}

// Walks one answer, checks every value and keeps what the plan names.
class Walker {
public:
    Walker(const FieldPlan& plan, std::vector<Field>& fields, std::string_view body)
        : plan_(plan), fields_(fields), body_end_(body.data() + body.size()) {}

    // `self` describes the value; `node` is the plan node whose children are read inside it (-1:
    // the top keys of the plan, -2: none).
    void walk(od::value value, int node, Field& self, size_t base, int depth) {
        if (depth > kMaxDepth) throw TooDeep();
        od::json_type type;
        if (value.type().get(type)) throw NotJson();
        switch (type) {
            case od::json_type::object:
                self.set_raw(value.raw_json_token().substr(0, 1));
                return walk_map(value, node, self, base, depth);
            case od::json_type::array:
                self.set_raw(value.raw_json_token().substr(0, 1));
                return walk_list(value, self, depth);
            default: return scalar(value.raw_json_token(), self);
        }
    }

    static void scalar(std::string_view token, Field& self) {
        token = trim_right(token);
        if (token.empty()) throw NotJson();
        if (token[0] == '"') {
            if (token.size() < 2 || token.back() != '"') throw NotJson();
            self.kind = Field::Kind::text;
            const std::string_view raw = token.substr(1, token.size() - 2);
            self.set_raw(raw);
            self.escaped = raw.find('\\') != std::string_view::npos;
            if (self.escaped && !unescape(raw, nullptr)) throw NotJson();
            self.empty = raw.empty();
        } else if (token == "true" || token == "false") {
            self.kind = Field::Kind::boolean;
            self.truth = token[0] == 't';
        } else if (token == "null") {
            self.kind = Field::Kind::null;
        } else {
            bool integer = false;
            if (!is_number(token, integer)) throw NotJson();
            self.kind = Field::Kind::number;
            self.set_raw(token);
        }
    }

private:
    void walk_list(od::value value, Field& self, int depth) {
        od::array list;
        if (value.get_array().get(list)) throw NotJson();
        self.kind = Field::Kind::list;
        self.empty = true;
        for (auto element : list) {
            od::value inner;
            if (std::move(element).get(inner)) throw NotJson();
            self.empty = false;
            Field ignored;
            walk(inner, -2, ignored, 0, depth + 1);
        }
    }

    void walk_map(od::value value, int node, Field& self, size_t base, int depth) {
        od::object map;
        if (value.get_object().get(map)) throw NotJson();
        self.kind = Field::Kind::map;
        self.empty = true;
        const std::vector<int>* children = node == -1 ? &plan_.top() : node >= 0 ? &plan_.node(node).children : nullptr;
        for (auto member : map) {
            od::field entry;
            if (std::move(member).get(entry)) throw NotJson();
            self.empty = false;
            const int child = match(entry.key(), children && !children->empty() ? children : nullptr);
            od::value inner = entry.value();
            Field ignored;
            if (child < 0) {
                walk(inner, -2, ignored, 0, depth + 1);
                continue;
            }
            // A repeated key: the last value counts, so what the first one left is cleared.
            clear(child, base);
            walk(inner, child, fields_[base + 1 + child], base, depth + 1);
        }
    }

    void clear(int node, size_t base) {
        fields_[base + 1 + node] = Field();
        for (const int child : plan_.node(node).children) clear(child, base);
    }

    // The plan node among `children` named by the key, or -2; every key's escapes are checked.
    int match(od::raw_json_string key, const std::vector<int>* children) {
        const char* start = reinterpret_cast<const char*>(key.raw());
        const char* end = start;
        while (true) {
            end = static_cast<const char*>(std::memchr(end, '"', static_cast<size_t>(body_end_ - end)));
            if (!end) throw NotJson();
            size_t slashes = 0;
            while (end - slashes > start && end[-1 - static_cast<std::ptrdiff_t>(slashes)] == '\\') ++slashes;
            if (slashes % 2 == 0) break;
            ++end;
        }
        const std::string_view raw(start, static_cast<size_t>(end - start));
        const bool escaped = raw.find('\\') != std::string_view::npos;
        if (!escaped) return children ? find(raw, *children) : -2;
        std::string decoded;
        if (!unescape(raw, &decoded)) throw NotJson();
        return children ? find(decoded, *children) : -2;
    }

    int find(std::string_view name, const std::vector<int>& children) const {
        for (const int child : children)
            if (plan_.node(child).key == name) return child;
        return -2;
    }

    const FieldPlan& plan_;
    std::vector<Field>& fields_;
    const char* body_end_;
};

// Nothing but white space may follow the answer's value.
void at_end(od::document& document) {
    const char* location = nullptr;
    if (document.current_location().get(location) != simdjson::OUT_OF_BOUNDS) throw NotJson();
}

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

CheckedAnswer check_answer(std::string body, const std::string& address, std::string_view token) {
    load_simdjson();
    // The parser reads a little past the end; the transport's buffer normally has that room. The
    // room also keeps the body out of the string's inner buffer, so that moving the answer keeps
    // the views of its items valid.
    if (body.capacity() < body.size() + simdjson::SIMDJSON_PADDING) body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    CheckedAnswer answer;
    answer.body = std::move(body);
    // On Demand reads what it is asked for and does not check every separator between values;
    // a pass over the grammar (no document built) keeps malformed answers out. It also finds
    // the items of a list, which are then parsed one at a time: the parser's buffers stay at
    // the size of the largest item, not of the whole answer.
    if (!is_json_text(answer.body, &answer.items) || answer.body.starts_with("\xEF\xBB\xBF"))  // no BOM in an answer
        throw UnreadableAnswer("the answer of " + hide_token(address, token, Holding::address) + " is not JSON");
    answer.is_list = answer.body[answer.body.find_first_not_of(" \t\r\n")] == '[';
    return answer;
}

Page read_page(std::string body, const std::string& address, const FieldPlan& plan, std::string_view token) {
    return read_page(check_answer(std::move(body), address, token), address, plan, token);
}

Page read_page(CheckedAnswer answer, const std::string& address, const FieldPlan& plan, std::string_view token) {
    Page page;
    page.plan = &plan;
    page.body_ = std::move(answer.body);
    page.sizes_ = 1 + plan.slots();
    const std::vector<std::string_view>& items = answer.items;
    try {
        // One parser for every page of a run, so that its buffers are allocated once.
        static thread_local od::parser parser;
        Walker walker(plan, page.fields_, page.body_);
        if (answer.is_list) {
            page.root.kind = Field::Kind::list;
            page.root.empty = items.empty();
            page.fields_.reserve(items.size() * page.sizes_);
            const char* const room_end = page.body_.data() + page.body_.capacity();
            for (const std::string_view item : items) {
                const size_t base = page.fields_.size();
                page.fields_.resize(base + page.sizes_);
                if (item[0] == '{' || item[0] == '[') {
                    // Room for items up to twice the largest so far: growing by each slightly
                    // larger item would allocate anew every few items.
                    if (parser.capacity() < item.size() &&
                        parser.allocate(std::max({item.size(), 2 * parser.capacity(), size_t{1} << 16}),
                                        parser.max_depth()) != simdjson::SUCCESS)
                        throw std::bad_alloc();
                    od::document document;
                    od::value value;
                    if (parser.iterate(item.data(), item.size(), static_cast<size_t>(room_end - item.data()))
                            .get(document) ||
                        document.get_value().get(value))
                        throw NotJson();
                    walker.walk(value, -1, page.fields_[base], base, 1);
                } else {
                    Walker::scalar(item, page.fields_[base]);
                }
                page.fields_[base].set_raw(item);
            }
            return page;
        }
        od::document document;
        if (parser.iterate(page.body_.data(), page.body_.size(), page.body_.capacity()).get(document)) throw NotJson();
        od::json_type type;
        if (document.type().get(type)) throw NotJson();
        if (type == od::json_type::object) {
            od::value value;
            if (document.get_value().get(value)) throw NotJson();
            walker.walk(value, -2, page.root, 0, 1);
        } else {
            // A scalar answer's token runs to the next value, if there is one.
            std::string_view token;
            if (document.raw_json_token().get(token)) throw NotJson();
            if (token.data() + token.size() != page.body_.data() + page.body_.size()) throw NotJson();
            Walker::scalar(token, page.root);
            return page;
        }
        at_end(document);
    } catch (const NotJson&) {
        throw UnreadableAnswer("the answer of " + hide_token(address, token, Holding::address) + " is not JSON");
    } catch (const TooDeep&) {
        throw UnreadableAnswer("the answer of " + hide_token(address, token, Holding::address) +
                               " is nested more than " + std::to_string(kMaxDepth) + " levels deep");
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
