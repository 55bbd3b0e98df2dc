/*
 * Loads settings from YAML into ordered JSON, looks them up and writes them back. parse_yaml
 * checks the characters, counts the documents and lets yaml-cpp build the tree, which to_json
 * converts, resolving plain scalars by the YAML 1.1 patterns. yaml_text goes the other way through
 * emit; its quoting asks the same resolve_plain whether a text would be read back as something
 * else, so a change to the patterns affects both directions. ReadConfYaml joins a path with its
 * parsed value, and the conf_ functions at the end check the type of a looked-up value.
 */
#include "utils/read_conf_yaml.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "constants/config.h"
#include "utils/atomic_file.h"
#include "utils/common.h"
#include "utils/exception.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------- YAML 1.1 plain scalars

namespace {

// The characters YAML allows in a file as they are; everything else must be escaped.
bool yaml_printable(char32_t cp) {
    // Left out are most control characters, the surrogates, U+FFFE and U+FFFF. parse_yaml refuses
    // a file that holds one, and double_quoted escapes it on writing.
    return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
           (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}


// The last alternative is empty, so a plain scalar without any text is null too.
const std::regex kNull("^(?:~|null|Null|NULL|)$");
const std::regex kBool("^(?:yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF)$");
const std::regex kTrue("^(?:yes|Yes|YES|true|True|TRUE|on|On|ON)$");
// In order: binary, octal by a leading 0, decimal, hexadecimal, and base 60 with colons. "08" fits
// none of them and stays text.
const std::regex kInt(
    "^(?:[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)$");
// The dot is required, and so is the sign of an exponent: "1.5e+5" is a number, while "1e5" and
// "1.5e5" stay text.
const std::regex kFloat(
    "^(?:[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9][0-9_]*(?:[eE][-+][0-9]+)?"
    "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN))$");

std::string without_underscores(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != '_') out += c;
    return out;
}

// Splits a leading sign off; returns -1 or 1.
int take_sign(std::string& digits) {
    int sign = 1;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        if (digits[0] == '-') sign = -1;
        digits.erase(0, 1);
    }
    return sign;
}

// An integer beyond the range of long long, as the nearest double.
double wide_integer(const std::string& digits, int base) {
    // strtod rounds the decimal digits once, whereas the loop below may round at each step.
    if (base == 10) return std::strtod(digits.c_str(), nullptr);
    double value = 0;
    for (const char c : digits) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * base + digit;
    }
    return value;
}

Json integer_or_wide(double value) {
    // 2^63 itself does not fit: only values below it convert.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return Json(static_cast<long long>(value));
    return Json(value);
}

// Each part adds a base-60 place: "1:30:15" goes 1, 1*60+30 = 90, 90*60+15 = 5415. The sign was
// split off before, so it applies to the whole sum and "-1:30" is -90. Only the float pattern lets
// the last part carry a fraction.
Json sexagesimal(const std::string& digits, int sign, bool as_float) {
    double value = 0;
    std::stringstream parts(digits);
    std::string part;
    while (std::getline(parts, part, ':')) value = value * 60 + std::strtod(part.c_str(), nullptr);
    if (as_float) return Json(sign * value);
    return integer_or_wide(sign * value);
}

Json resolve_int(const std::string& text) {
    std::string digits = without_underscores(text);
    const int sign = take_sign(digits);
    if (digits.find(':') != std::string::npos) return sexagesimal(digits, sign, false);
    int base = 10;
    // The prefixes are tested before the bare leading zero, because they start with 0 as well.
    // "0x1F" gives 31 and "017" gives 15, while a lone "0" stays decimal.
    if (digits.starts_with("0b")) { base = 2; digits.erase(0, 2); }
    else if (digits.starts_with("0x")) { base = 16; digits.erase(0, 2); }
    else if (digits.size() > 1 && digits[0] == '0') { base = 8; digits.erase(0, 1); }
    // The patterns count underscores as digits, so "0x_" gets here with nothing left after its
    // prefix.
    if (digits.empty()) return Json(0);
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would send
    // a small number down the wide path.
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, base);
    if (errno == ERANGE) return Json(sign * wide_integer(digits, base));
    return Json(sign * value);
}

Json resolve_float(const std::string& text) {
    std::string digits = without_underscores(text);
    const int sign = take_sign(digits);
    std::string lower = digits;
    // kFloat has already limited the spellings to forms such as .inf, .Inf and .INF; lowering the
    // case just saves comparing each of them.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".inf") return Json(sign * INFINITY);
    if (lower == ".nan") return Json(NAN);
    if (digits.find(':') != std::string::npos) return sexagesimal(digits, sign, true);
    // Beyond the range of a double the value is infinite, as in other YAML readers.
    return Json(sign * std::strtod(digits.c_str(), nullptr));
}

// The value a YAML 1.1 reader gives a plain scalar.
Json resolve_plain(const std::string& text) {
    if (std::regex_match(text, kNull)) return Json();
    // kBool decides that the text is a boolean, kTrue which one: "off" matches the first but not
    // the second and becomes false.
    if (std::regex_match(text, kBool)) return Json(std::regex_match(text, kTrue));
    if (std::regex_match(text, kInt)) return resolve_int(text);
    if (std::regex_match(text, kFloat)) return resolve_float(text);
    return Json(text);
}

// The shorthand "!!" stands for this prefix, so a value marked !!int arrives here with the full
// tag.
const std::string kTagPrefix = "tag:yaml.org,2002:";

// The YAML reader decodes the escapes \N and \_ of a double-quoted text to the single bytes 0x85
// and 0xA0 instead of the UTF-8 of U+0085 and U+00A0. The file itself was checked to be UTF-8, so
// a byte where a character should start can only come from them; it is given back as its character.
std::string decoded_text(const std::string& text) {
    if (is_valid_utf8(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x85 || byte == 0xA0) {
            out += static_cast<char>(0xC2);
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // The first byte tells how long the character is, and stepping over all of it keeps its
        // later bytes from being tested above. U+00E0 is C3 A0: its A0 is copied along with C3 and
        // not taken for a decoded \_.
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// An explicit tag outranks the look of the text: "!!str 12" stays the text "12", "!!int 12" is a
// number, and "!!int yes" is an error because it resolves to a boolean. A !!null tag gives null
// whatever the text.
Json scalar_value(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    const std::string text = decoded_text(node.Scalar());
    if (tag == "!") return Json(text);  // quoted
    if (tag == "?" || tag.empty()) return resolve_plain(text);
    if (tag == kTagPrefix + "str") return Json(text);
    if (tag == kTagPrefix + "null") return Json();
    if (tag == kTagPrefix + "bool" || tag == kTagPrefix + "int" || tag == kTagPrefix + "float") {
        Json value = resolve_plain(text);
        const bool ok = (tag.ends_with("bool") && value.is_boolean()) ||
                        (tag.ends_with("int") && value.is_number_integer()) ||
                        (tag.ends_with("float") && value.is_number());
        // The place, not the text: the value may be a stored token.
        if (!ok)
            throw std::runtime_error("the value at line " + std::to_string(node.Mark().line + 1) + ", column " +
                                     std::to_string(node.Mark().column + 1) + " does not match its tag " + tag);
        // A whole number passes as !!float and is converted here, so "!!float 3" is stored as 3.0
        // and not as an integer.
        return tag.ends_with("float") ? Json(value.get<double>()) : value;
    }
    throw std::runtime_error("the tag " + tag + " asks for something other than plain data");
}

// Accepts a container that is untagged or tagged as its own kind; another tag, such as !!set on a
// map, is refused instead of being dropped silently.
void check_container_tag(const YAML::Node& node, const char* kind) {
    const std::string& tag = node.Tag();
    if (tag.empty() || tag == "?" || tag == "!" || tag == kTagPrefix + kind) return;
    throw std::runtime_error("the tag " + tag + " asks for something other than plain data");
}

Json to_json(const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Null:
        // A null that carries an explicit tag goes to scalar_value, where the tag decides the type
        // or is refused.
        if (!node.Tag().empty() && node.Tag() != "?" && node.Tag() != "!" && node.Tag() != kTagPrefix + "null")
            return scalar_value(node);
        return Json();
    case YAML::NodeType::Scalar:
        return scalar_value(node);
    case YAML::NodeType::Sequence: {
        check_container_tag(node, "seq");
        Json list = Json::array();
        for (const auto& item : node) list.push_back(to_json(item));
        return list;
    }
    case YAML::NodeType::Map: {
        check_container_tag(node, "map");
        Json map = Json::object();
        for (const auto& entry : node) {
            // Lists, maps and nulls are refused as keys, since a Json object has only text keys.
            if (!entry.first.IsScalar()) throw std::runtime_error("a map key is not a plain value");
            // Keys are not resolved, so on: and 12: become the keys "on" and "12". If a key comes
            // twice, the later value replaces the earlier one, in the place of the first.
            map[decoded_text(entry.first.Scalar())] = to_json(entry.second);
        }
        return map;
    }
    case YAML::NodeType::Undefined:
        break;
    }
    return Json();
}

}  // namespace

namespace {

// Reads the events of a text only to count its documents; a second document is refused.
class DocumentCounter : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {
        // This is no YAML::Exception, so it passes the handler in parse_yaml and reaches the
        // caller without the "invalid YAML" prefix.
        if (++documents_ > 1) throw std::runtime_error("the file holds more than one YAML document");
    }
    // The base class leaves these handlers pure virtual, so they must exist; being empty, they
    // keep the counting pass from building anything.
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}

private:
    int documents_ = 0;
};

}  // namespace

// The UTF-8 check comes first because the loop after it decodes code points. The messages name no
// file; the ReadConfYaml constructor puts the path in front.
Json parse_yaml(const std::string& text) {
    if (!is_valid_utf8(text)) throw std::runtime_error("the file is not UTF-8 text");
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (!yaml_printable(cp)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            throw std::runtime_error(std::string("the file holds the character ") + code + ", which YAML does not allow");
        }
    }
    YAML::Node document;
    try {
        // Counting the documents first also guards against the reader's endless stream of empty
        // documents after a stray "," outside a flow collection: the second one stops it.
        std::istringstream input(text);
        YAML::Parser parser(input);
        DocumentCounter counter;
        while (parser.HandleNextDocument(counter)) {
        }
        // The counter kept no content, so the text is parsed a second time, now known to hold at
        // most one document.
        document = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        throw std::runtime_error(std::string("invalid YAML: ") + e.what());
    }
    // An empty file, or one with nothing but comments, counts as settings without entries. Lookups
    // then report a missing key rather than a null they cannot search.
    if (document.IsNull()) return Json::object();
    return to_json(document);
}

// ---------------------------------------------------------------- writing

namespace {

// resolve_plain keeps "2024-01-31" as text, but other YAML 1.1 readers make a date of it, so such
// texts are quoted on writing.
const std::regex kTimestampLike("^[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?.*");

// Finds texts that need escapes, which only the double-quoted form has. The test below 0x20 is not
// covered by yaml_printable, which allows tab, line feed and carriage return.
bool needs_double_quotes(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        // U+0085, U+2028, U+2029 and U+FEFF are line breaks or invisible to a YAML reader.
        if (cp < 0x20 || !yaml_printable(cp) || cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF)
            return true;
    }
    return false;
}

bool needs_quotes(const std::string& text) {
    if (text.empty()) return true;
    // Texts such as "yes", "012" or "1:30" would come back as a boolean or a number if written
    // plain.
    if (!resolve_plain(text).is_string()) return true;
    // These have a special meaning in YAML 1.1, although resolve_plain reads them as text.
    static const std::regex kYesNoLetters("^(?:y|Y|n|N|=|<<)$");
    if (std::regex_match(text, kYesNoLetters) || std::regex_match(text, kTimestampLike)) return true;
    static const std::string kIndicators = ",[]{}#&*!|>'\"%@`";
    if (kIndicators.find(text.front()) != std::string::npos) return true;
    // "-", "?" and ":" start a plain text only when a non-blank follows them.
    if ((text.front() == '-' || text.front() == '?' || text.front() == ':') &&
        (text.size() == 1 || text[1] == ' ' || text[1] == '\t'))
        return true;
    // Three dashes or three dots at a line start can mark the start or end of a document.
    if (text.starts_with("---")) return true;
    // Blanks at either end of a plain text are lost on reading, and a colon at its end would make
    // it a key.
    if (text.front() == ' ' || text.back() == ' ' || text.back() == ':') return true;
    if (text.starts_with("...")) return true;
    // A colon with a blank after it separates key and value, and "#" after a blank opens a
    // comment. "a:b" and "a#b" hold neither and may stay plain.
    if (text.find(": ") != std::string::npos || text.find(" #") != std::string::npos) return true;
    return false;
}

std::string double_quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t cp = next_code_point(text, i);
        char buf[16];
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) {
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
                out += buf;
            } else if (cp < 0x20 || !yaml_printable(cp)) {
                std::snprintf(buf, sizeof buf, cp <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
                out += buf;
            } else {
                // next_code_point has moved `i` past the character, so this copies exactly its
                // bytes.
                out.append(text, start, i - start);
            }
        }
    }
    return out + "\"";
}

// Doubling the quote is the only escape in this style: it's becomes 'it''s'.
std::string single_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Double quotes are tried first, since single quotes cannot carry an escape. needs_quotes
// therefore sees only texts without control characters or line breaks.
std::string text_scalar(const std::string& text) {
    if (needs_double_quotes(text)) return double_quoted(text);
    if (needs_quotes(text)) return single_quoted(text);
    return text;
}

std::string float_scalar(double value) {
    // dump writes NaN and the infinities as null, so they must be handled before it is called.
    if (std::isnan(value)) return ".nan";
    if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
    std::string text = Json(value).dump();
    // A YAML 1.1 float needs a dot: 1e+16 must be written 1.0e+16.
    if (text.find('.') == std::string::npos) {
        // The ".0" goes in front of the exponent if there is one, otherwise at the end.
        const size_t e = text.find('e');
        text.insert(e == std::string::npos ? text.size() : e, ".0");
    }
    return text;
}

std::string scalar(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // is_number is true for floats as well, so this test has to come first or a float would miss
    // the dot that float_scalar ensures. Callers must keep lists and maps away from here, as the
    // last line expects a text.
    if (value.is_number_float()) return float_scalar(value.get<double>());
    if (value.is_number()) return value.dump();
    return text_scalar(value.get<std::string>());
}

// Block style has no way to show an empty container, so these count as inline and are written as
// {} or [].
bool is_block(const Json& value) { return (value.is_object() || value.is_array()) && !value.empty(); }

// A key may stand before its colon only up to 1024 characters; a longer one is written in the
// explicit form "? key", with its value after ": " on the next line.
constexpr size_t kLongestImplicitKey = 1000;

void emit(const Json& value, int indent, std::string& out);

void emit_explicit_entry(const std::string& key, const Json& item, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    out += pad + "? " + key + "\n" + pad + ": ";
    if (is_block(item)) {
        // The first line of the value sits right after the colon, the rest below it.
        std::string nested;
        emit(item, indent + 2, nested);
        // The nested text starts with indent + 2 blanks. Cutting them off lets its first line
        // follow the two characters ": ", and the later lines already stand in the same column.
        out += nested.substr(static_cast<size_t>(indent) + 2);
    } else {
        out += (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
    }
}

void emit_map(const Json& map, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& [key, item] : map.items()) {
        const std::string written_key = text_scalar(key);
        // The size is in bytes and includes quotes and escapes, so it is never less than the
        // number of characters the YAML limit counts.
        if (written_key.size() > kLongestImplicitKey) {
            emit_explicit_entry(written_key, item, indent, out);
            continue;
        }
        out += pad + written_key + ":";
        if (is_block(item)) {
            out += '\n';
            // YAML allows the dashes of a list in the column of its key, so only a nested map
            // moves two blanks in.
            emit(item, item.is_object() ? indent + 2 : indent, out);
        } else {
            out += ' ' + (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
        }
    }
}

void emit_list(const Json& list, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& item : list) {
        if (is_block(item)) {
            // The first line of a nested block sits right after the dash.
            std::string nested;
            // For [["a", "b"]] the inner list is written two blanks in; without the first two
            // blanks it follows the dash, giving "- - a" and below it "  - b".
            emit(item, indent + 2, nested);
            out += pad + "- " + nested.substr(static_cast<size_t>(indent) + 2);
        } else {
            out += pad + "- " + (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
        }
    }
}

// The other writers call this only for non-empty containers, so the last branch serves a top-level
// value that is a scalar or empty. Empty settings become "{}", which parse_yaml reads back as an
// empty object.
void emit(const Json& value, int indent, std::string& out) {
    if (value.is_object() && !value.empty()) emit_map(value, indent, out);
    else if (value.is_array() && !value.empty()) emit_list(value, indent, out);
    else out += std::string(static_cast<size_t>(indent), ' ') +
                (value.is_object() ? std::string("{}") : value.is_array() ? std::string("[]") : scalar(value)) + '\n';
}

}  // namespace

std::string yaml_text(const Json& value) {
    std::string out;
    emit(value, 0, out);
    return out;
}

// ---------------------------------------------------------------- the store

namespace {

std::string read_file(const fs::path& path) {
    // Cleared so that the message does not show the error of an earlier call; if the stream leaves
    // errno at 0, the fixed text is used.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(errno != 0 ? std::strerror(errno) : "cannot be read");
    std::ostringstream text;
    // With an empty file this insertion fails on `text`, not on `in`, and the result is an empty
    // string.
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error(errno != 0 ? std::strerror(errno) : "cannot be read");
    return text.str();
}

// Used for the error message in get, which asks only about values that are not objects; whatever
// passes the other tests is called a number.
std::string kind_of(const Json& value) {
    if (value.is_array()) return "list";
    if (value.is_string()) return "text";
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean";
    return "number";
}

}  // namespace

ReadConfYaml::ReadConfYaml(fs::path config_path) : config_path_(std::move(config_path)), conf_(Json::object()) {
    std::error_code ec;
    const bool exists = fs::exists(config_path_, ec);
    try {
        // For a missing file exists returns false with `ec` clear, so an error here means that the
        // state of the path could not be determined.
        if (ec) throw std::runtime_error(ec.message());
        if (!exists) {
            // A link to nothing is no absent file: writing would replace the link the user made.
            if (fs::is_symlink(fs::symlink_status(config_path_, ec)))
                throw std::runtime_error("it is a symbolic link to a file that does not exist");
            // An absent file is no error: conf_ stays the empty object set above.
            return;
        }
        if (fs::is_directory(config_path_, ec)) throw std::runtime_error("it is a directory, not a file");
        conf_ = parse_yaml(read_file(config_path_));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("cannot load " + config_path_.string() + ": " + e.what());
    }
}

// Reads nothing from the disk; the given content reaches the file only through write_yaml.
ReadConfYaml::ReadConfYaml(fs::path config_path, Json content)
    : config_path_(std::move(config_path)), conf_(std::move(content)) {}

Json ReadConfYaml::get(const std::string& primary_parameter, const std::string& secondary_parameter,
                       const std::string& tertiary_parameter, bool raise_exception) const {
    const Json* result = nullptr;
    const Json* level = &conf_;
    for (const std::string* key : {&primary_parameter, &secondary_parameter, &tertiary_parameter}) {
        // An empty second or third key is skipped, not looked up, so ("a", "", "c") finds c
        // directly below a. The first key is looked up even when empty.
        if (key != &primary_parameter && key->empty()) continue;
        std::string error;
        if (!level->is_object())
            error = "cannot look up '" + *key + "' in a " + kind_of(*level);
        else if (!level->contains(*key))
            error = "'" + *key + "'";
        if (!error.empty()) {
            if (raise_exception) throw BaseCustomException("read config failed: " + error);
            // Without an exception the caller gets the deepest value found so far, or an empty
            // text if the first key failed. With {"a": {"b": 1}}, asking for a and x returns {"b":
            // 1}.
            return result ? *result : Json("");
        }
        result = &level->at(*key);
        level = result;
    }
    // Not null here: the first key is never skipped, so it has either set `result` or left the
    // function.
    return *result;
}

void ReadConfYaml::write_yaml() const {
    // The folder is made and narrowed before the file goes into it. 0700 and 0600 give rights to
    // the owner alone.
    create_directories_with_mode(config_path_.parent_path(), 0700);
    // A folder made earlier with wider rights is narrowed too: it holds the token.
    restrict_mode(config_path_.parent_path(), 0700);
    write_file_atomically(config_path_, yaml_text(conf_), 0600);
}

fs::path package_dir() {
    std::error_code ec;
    // This Linux link names the running program, and canonical resolves further links. A program
    // at /opt/x/bin/tool gives /opt/x/share/vantle, wherever it was started from.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program's own location: " + ec.message());
    return fs::absolute(exe.parent_path() / ".." / "share" / "vantle").lexically_normal();
}

ReadConfYaml get_conf(const std::string& conf_name) {
    const fs::path path = package_dir() / conf_name;
    std::error_code ec;
    // The constructor takes a missing file for empty settings, so a packaged file, which has to
    // exist, is checked here.
    if (!fs::exists(path, ec))
        throw BaseCustomException("read config failed, config file " + path.string() + " not exists");
    return ReadConfYaml(path);
}

namespace {
fs::path home_dir() {
    // An unset or empty HOME falls through to the user's entry in the password database.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw std::runtime_error("cannot find the home directory");
}
}  // namespace

ReadConfYaml get_user_conf() { return ReadConfYaml(home_dir() / DOT_VANTLE / CONF_YAML); }

std::pair<ReadConfYaml, ReadConfYaml> init_user_conf() {
    // Outside the try block on purpose of control flow: a user file that cannot be loaded stops
    // the call here, while a failed lookup below only falls back to an empty api_type.
    ReadConfYaml user_conf = get_user_conf();
    Json api_type;
    try {
        api_type = user_conf.get("api_type", "", "", false);
    } catch (const std::exception&) {
        api_type = "";
    }
    // A missing api_type, one that is not text, or an unknown name selects the GITCODE_CONF_YAML
    // file. The result holds the user's settings first and the packaged ones second.
    const bool gitee = api_type.is_string() && api_type.get<std::string>() == GITEE;
    ReadConfYaml conf = get_conf(gitee ? GITEE_CONF_YAML : GITCODE_CONF_YAML);
    return {std::move(user_conf), std::move(conf)};
}

std::string conf_text(const Json& value, const std::string& key) {
    if (value.is_string()) return value.get<std::string>();
    // An unquoted 12345 in the file was resolved to a number, yet it may serve as text and is
    // given back as "12345". Null, lists and maps are refused.
    if (value.is_number() || value.is_boolean()) return value.dump();
    throw std::runtime_error("the setting '" + key + "' is not text");
}

long long conf_int(const Json& value, const std::string& key) {
    // A float is refused even when it is whole, so 3.0 does not pass as 3.
    if (value.is_number_integer()) return value.get<long long>();
    throw std::runtime_error("the setting '" + key + "' is not an integer");
}

double conf_number(const Json& value, const std::string& key) {
    // Integers are accepted too and converted, so 3 gives 3.0.
    if (value.is_number()) return value.get<double>();
    throw std::runtime_error("the setting '" + key + "' is not a number");
}
