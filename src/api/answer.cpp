/*
 * Plans which fields of an answer are read, and turns the fields found into text. A plan is a tree
 * of keys built once from slash-separated paths; its slot numbers identify the fields afterwards.
 * The text functions work on views into the answer's body, so the body must outlive the fields,
 * and they tell apart plain text, compact JSON and the program's own JSON form.
 */
#include "api/answer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "json/json_text.h"
#include "json/json_tokens.h"

using json_tokens::Number;
using json_tokens::is_number;
using json_tokens::number_of;
using json_tokens::unescape;

FieldPlan::FieldPlan(std::vector<std::string> paths) {
    // The named paths first, so that slot i is paths[i]; the maps on the way follow.
    for (const std::string& path : paths) nodes_.push_back({path, -1, {}});
    paths_ = paths;
    // Runs over the argument, not paths_, because add() appends to paths_. For
    // "head/repo/full_name" alone, full_name has slot 0, then add() gives head slot 1 and repo
    // slot 2.
    for (size_t i = 0; i < paths.size(); ++i) {
        const size_t slash = paths[i].rfind('/');
        const int parent = slash == std::string::npos ? -1 : add(paths[i].substr(0, slash));
        nodes_[i].key = paths[i].substr(slash == std::string::npos ? 0 : slash + 1);
        // Nodes are reached by index throughout, since add() may grow nodes_ and move them.
        nodes_[i].parent = parent;
        (parent < 0 ? top_ : nodes_[parent].children).push_back(static_cast<int>(i));
    }
    // Done last, when every key has been cut to its final segment and every map on the way exists.
    for (const Node& node : nodes_)
        (node.parent < 0 ? top_lengths_ : nodes_[node.parent].child_lengths) |= length_bit(node.key.size());
    if (nodes_.size() > kMostSlots) throw std::logic_error("a field plan of more than 64 fields");
}

int FieldPlan::add(const std::string& path) {
    // A map already named or added is reused, so paths with a common prefix share one node.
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

std::string field_text(const Field& field) {
    if (!field.escaped) return std::string(field.raw());
    std::string text;
    unescape(field.raw(), &text);
    return text;
}

bool is_beyond_double(const Field& field) {
    bool integer = false;
    // is_number must run first: it sets the flag that number_of takes.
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
    // There is no bounds check: the text must have passed the grammar check, so that each bracket
    // and quote is closed.
    const char* end = start;
    int depth = 0;
    do {
        // Brackets inside strings must not count, and a backslash takes the next character with
        // it. In {"a":"}"} the quoted brace is skipped and the view covers all 9 characters.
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
            // Parsing does not throw here; a refused container is shown by field_json as "a list"
            // or "a map".
            return value.is_discarded() ? field_json(field) : value.dump();
        }
        case Field::Kind::number: {
            bool integer = false;
            // Integers and numbers beyond a double keep the writer's form; other numbers pass
            // through the library, so 1.50 becomes 1.5.
            if (is_beyond_double(field) || (is_number(field.raw(), integer) && integer)) return field_json(field);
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
    // An escape at the very end can push `end` past the text, hence the bound.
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
