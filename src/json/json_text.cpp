#include "json/json_text.h"

#include "json/json_tokens.h"
#include "text/hex.h"
#include "text/utf8.h"

#include <unordered_map>

namespace {

void write_value(const Json& value, bool indented, int level, std::string& out);

void newline(std::string& out, int level) {
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
}

void write_scalar(const Json& value, std::string& out) {
    // nlohmann's scalar dump already gives the required escapes and the shortest round-trip numbers.
    out += value.dump(-1, ' ', true);
}

void write_array(const Json& value, bool indented, int level, std::string& out) {
    if (value.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : value) {
        if (!first) out += indented ? "," : ", ";
        first = false;
        if (indented) newline(out, level + 1);
        write_value(item, indented, level + 1, out);
    }
    if (indented) newline(out, level);
    out += ']';
}

void write_object(const Json& value, bool indented, int level, std::string& out) {
    if (value.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
        if (!first) out += indented ? "," : ", ";
        first = false;
        if (indented) newline(out, level + 1);
        write_scalar(Json(key), out);
        out += ": ";
        write_value(item, indented, level + 1, out);
    }
    if (indented) newline(out, level);
    out += '}';
}

void write_value(const Json& value, bool indented, int level, std::string& out) {
    if (value.is_array())
        write_array(value, indented, level, out);
    else if (value.is_object())
        write_object(value, indented, level, out);
    else
        write_scalar(value, out);
}

}  // namespace

std::string json_text(const Json& value, bool indented) {
    std::string out;
    write_value(value, indented, 0, out);
    return out;
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A code point as JSON text requires it here: short escapes, \u for controls and non-ASCII.
void append_code_point(std::string& out, char32_t cp) {
    switch (cp) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (cp >= 0x20 && cp < 0x7F) {
        out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
        append_u_escape(out, cp);
    } else {
        cp -= 0x10000;
        append_u_escape(out, 0xD800 + (cp >> 10));
        append_u_escape(out, 0xDC00 + (cp & 0x3FF));
    }
}

struct RepeatedKey {};

size_t string_end(std::string_view text, size_t pos) {
    while (text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
    return pos;
}

// How a map in which a key repeats is written: per key, its first spelling with its last value.
struct MapOrder {
    std::vector<std::pair<size_t, size_t>> members;  // where the key's quote and the value start
    size_t end = 0;                                  // just past the closing brace
};
using MapOrders = std::unordered_map<size_t, MapOrder>;  // by where the map's brace stands

// The maps of a checked text in which a key repeats, found in one pass.
MapOrders repeated_key_orders(std::string_view text) {
    struct Member {
        std::string key;
        size_t key_at;
        size_t value_at;
    };
    struct Open {
        size_t at;
        bool is_map;
        std::vector<Member> members;
    };
    MapOrders orders;
    std::vector<Open> open;
    bool expect_key = false;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            const size_t end = string_end(text, pos + 1);
            const std::string_view raw = text.substr(pos + 1, end - pos - 1);
            if (expect_key) open.back().members.push_back({raw.find('\\') == raw.npos ? std::string(raw) : key_text(raw), pos, 0});
            expect_key = false;
            pos = end;
        } else if (c == '{' || c == '[') {
            open.push_back({pos, c == '{', {}});
            expect_key = c == '{';
        } else if (c == ',') {
            expect_key = open.back().is_map;
        } else if (c == ':') {
            size_t value_at = pos + 1;
            while (is_json_space(text[value_at])) ++value_at;
            open.back().members.back().value_at = value_at;
        } else if (c == '}' || c == ']') {
            if (c == '}') {
                MapOrder order;
                order.end = pos + 1;
                std::unordered_map<std::string_view, size_t> first;
                for (const Member& member : open.back().members) {
                    const auto [seen, fresh] = first.emplace(member.key, order.members.size());
                    if (fresh) order.members.emplace_back(member.key_at, member.value_at);
                    else order.members[seen->second].second = member.value_at;
                }
                if (order.members.size() < open.back().members.size()) orders.emplace(open.back().at, std::move(order));
            }
            open.pop_back();
        }
    }
    return orders;
}

// Rewrites checked JSON text. Without `orders` a repeated key ends the fast way with RepeatedKey;
// with them, the maps they name are written in their order.
class CheckedWriter {
public:
    CheckedWriter(std::string_view text, bool indented, std::string& out, const MapOrders* orders = nullptr)
        : text_(text), indented_(indented), out_(out), orders_(orders) {}

    void value(int level) {
        space();
        const char c = text_[pos_];
        if (c == '{') return map(level);
        if (c == '[') return list(level);
        if (c == '"') return string();
        const size_t start = pos_;
        while (pos_ < text_.size() && !is_json_space(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != ']' &&
               text_[pos_] != '}')
            ++pos_;
        const std::string_view token = text_.substr(start, pos_ - start);
        if (c == '-' || (c >= '0' && c <= '9')) append_number(out_, token);
        else out_ += token;
    }

private:
    void space() {
        while (pos_ < text_.size() && is_json_space(text_[pos_])) ++pos_;
    }

    void separator(bool first, int level) {
        if (!first) out_ += indented_ ? "," : ", ";
        if (indented_) newline(level);
    }

    void newline(int level) {
        out_ += '\n';
        out_.append(static_cast<size_t>(level) * 2, ' ');
    }

    // At "[" or "{": true, past the closing bracket, when the container is empty.
    bool empty_container(char close) {
        ++pos_;
        space();
        if (text_[pos_] != close) return false;
        ++pos_;
        out_ += close == ']' ? "[]" : "{}";
        return true;
    }

    void list(int level) {
        if (empty_container(']')) return;
        out_ += '[';
        for (bool first = true;; first = false) {
            separator(first, level + 1);
            value(level + 1);
            space();
            if (text_[pos_++] == ']') break;
        }
        if (indented_) newline(level);
        out_ += ']';
    }

    void map(int level) {
        if (orders_ != nullptr) {
            const auto found = orders_->find(pos_);
            if (found != orders_->end()) return ordered_map(found->second, level);
        }
        if (empty_container('}')) return;
        if (keys_.size() <= static_cast<size_t>(level)) keys_.resize(level + 1);
        keys_[level].clear();
        out_ += '{';
        for (bool first = true;; first = false) {
            separator(first, level + 1);
            space();
            if (orders_ == nullptr) note_key(level);
            string();
            space();
            ++pos_;  // ":"
            out_ += ": ";
            value(level + 1);
            space();
            if (text_[pos_++] == '}') break;
        }
        if (indented_) newline(level);
        out_ += '}';
    }

    void ordered_map(const MapOrder& order, int level) {
        out_ += '{';
        for (size_t i = 0; i < order.members.size(); ++i) {
            separator(i == 0, level + 1);
            pos_ = order.members[i].first;
            string();
            out_ += ": ";
            pos_ = order.members[i].second;
            value(level + 1);
        }
        if (indented_) newline(level);
        out_ += '}';
        pos_ = order.end;
    }

    // Remembers the key at pos_ (its opening quote) among the map's keys; a repeat ends the fast way.
    void note_key(int level) {
        const size_t end = string_end(text_, pos_ + 1);
        std::string_view key = text_.substr(pos_ + 1, end - pos_ - 1);
        std::string decoded;
        if (key.find('\\') != std::string_view::npos) {
            decoded = key_text(key);
            key = decoded;
        }
        const auto hash = std::hash<std::string_view>()(key);
        for (const size_t seen : keys_[level])
            if (seen == hash) throw RepeatedKey();
        keys_[level].push_back(hash);
    }

    // At the opening quote: writes the string and moves past its closing quote.
    void string() {
        out_ += '"';
        ++pos_;
        while (true) {
            size_t run = pos_;
            while (true) {
                const auto c = static_cast<unsigned char>(text_[run]);
                if (c == '"' || c == '\\' || c >= 0x7F) break;
                ++run;
            }
            out_.append(text_.data() + pos_, run - pos_);
            pos_ = run;
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') break;
            append_code_point(out_, c == '\\' ? escaped() : utf8());
        }
        ++pos_;
        out_ += '"';
    }

    // The text was checked: every escape is one that JSON allows, every character well formed.
    char32_t escaped() {
        char32_t cp = 0;
        json_tokens::read_escape(text_, pos_, cp);
        return cp;
    }

    char32_t utf8() { return next_code_point(text_, pos_); }

    std::string_view text_;
    bool indented_;
    std::string& out_;
    size_t pos_ = 0;
    std::vector<std::vector<size_t>> keys_;  // per nesting level: hashes of the open map's keys
    const MapOrders* orders_;
};

}  // namespace

void append_json_text(std::string& out, std::string_view checked, bool indented, int level) {
    const size_t mark = out.size();
    try {
        CheckedWriter(checked, indented, out).value(level);
    } catch (const RepeatedKey&) {
        // Rare: a second pass finds which value each repeated key keeps.
        out.resize(mark);
        const MapOrders orders = repeated_key_orders(checked);
        CheckedWriter(checked, indented, out, &orders).value(level);
    }
}
