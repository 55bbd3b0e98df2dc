#include "json/json_text.h"

#include "json/json_scan.h"
#include "json/json_tokens.h"
#include "json/key_hashes.h"
#include "json/repeated_keys.h"
#include "text/hex.h"
#include "text/utf8.h"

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
    if (cp >= 0x20 && cp < 0x7F) out += static_cast<char>(cp);
    else append_u_escape(out, cp);
}

struct RepeatedKey {};

// Rewrites checked JSON text. Without `repeated` a repeated key ends the fast way with RepeatedKey;
// with it, the maps it names are written with their members.
class CheckedWriter {
public:
    CheckedWriter(std::string_view text, bool indented, NumberForm numbers, std::string& out,
                  const RepeatedKeys* repeated = nullptr)
        : text_(text), indented_(indented), numbers_(numbers), out_(out), repeated_(repeated) {}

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
        if ((c == '-' || (c >= '0' && c <= '9')) && numbers_ == NumberForm::shortest) append_number(out_, token);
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
        if (repeated_ != nullptr) {
            if (const RepeatedKeys::Map* found = repeated_->find(pos_)) return repeated_map(*found, level);
        }
        if (empty_container('}')) return;
        if (keys_.size() <= static_cast<size_t>(level)) keys_.resize(level + 1);
        keys_[level].clear();
        out_ += '{';
        for (bool first = true;; first = false) {
            separator(first, level + 1);
            space();
            if (repeated_ == nullptr) note_key(level);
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

    void repeated_map(const RepeatedKeys::Map& map, int level) {
        out_ += '{';
        bool first = true;
        for (const RepeatedKeys::Member& member : repeated_->members(map)) {
            separator(first, level + 1);
            first = false;
            pos_ = member.key_at;
            string();
            out_ += ": ";
            pos_ = member.last_at;
            bool escaped = false;
            pos_ += raw_string(escaped).size() + 2;
            space();
            ++pos_;  // ":"
            value(level + 1);
        }
        if (indented_) newline(level);
        out_ += '}';
        pos_ = map.end;
    }

    // The characters between the quotes of the string whose opening quote is at pos_.
    std::string_view raw_string(bool& escaped) const {
        const char* const begin = text_.data() + pos_ + 1;
        const char* const close = json_scan::string_end(begin, text_.data() + text_.size(), escaped);
        return {begin, static_cast<size_t>(close - begin)};
    }

    // Remembers the key at pos_ (its opening quote) among the map's keys; a repeat ends the fast way.
    void note_key(int level) {
        bool escaped = false;
        const std::string_view key = raw_string(escaped);
        if (!keys_[level].insert(key_hash(key, escaped))) throw RepeatedKey();
    }

    // At the opening quote: writes the string and moves past its closing quote.
    void string() {
        out_ += '"';
        ++pos_;
        while (true) {
            size_t run = pos_;
#if defined(__SSE2__)
            // Most of a string is plain ASCII, copied as it is: 16 bytes are passed at a time.
            while (text_.size() - run >= 16) {
                const unsigned stops = json_scan::writer_stops16(text_.data() + run);
                if (stops != 0) {
                    run += static_cast<size_t>(__builtin_ctz(stops));
                    break;
                }
                run += 16;
            }
#endif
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
    NumberForm numbers_;
    std::string& out_;
    size_t pos_ = 0;
    std::vector<KeyHashes> keys_;  // per nesting level: the open map's keys
    const RepeatedKeys* repeated_;
};

}  // namespace

void append_json_text(std::string& out, std::string_view checked, bool indented, int level, NumberForm numbers) {
    const size_t mark = out.size();
    try {
        CheckedWriter(checked, indented, numbers, out).value(level);
    } catch (const RepeatedKey&) {
        // Rare: a second pass finds which value each repeated key keeps.
        out.resize(mark);
        const RepeatedKeys repeated(checked);
        CheckedWriter(checked, indented, numbers, out, &repeated).value(level);
    }
}
