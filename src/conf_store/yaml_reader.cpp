#include "conf_store/yaml_reader.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "text/utf8.h"
#include "conf_store/yaml_scalar.h"

namespace {

const std::string kTagPrefix = "tag:yaml.org,2002:";

std::string place(const YAML::Mark& mark) {
    return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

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
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// `tag` is "?" for a plain scalar, "!" for a quoted one, else the tag written in the file.
Json scalar_value(const std::string& tag, const std::string& raw, const YAML::Mark& mark) {
    const std::string text = decoded_text(raw);
    if (tag == "!") return Json(text);
    if (tag == "?" || tag.empty()) return resolve_plain(text);
    if (tag == kTagPrefix + "str") return Json(text);
    if (tag == kTagPrefix + "null") return Json();
    if (tag == kTagPrefix + "bool" || tag == kTagPrefix + "int" || tag == kTagPrefix + "float") {
        Json value = resolve_plain(text);
        const bool ok = (tag.ends_with("bool") && value.is_boolean()) ||
                        (tag.ends_with("int") && value.is_number_integer()) ||
                        (tag.ends_with("float") && value.is_number());
        // The place, not the text: the value may be a stored token.
        if (!ok) throw std::runtime_error("the value at " + place(mark) + " does not match its tag " + tag);
        return tag.ends_with("float") ? Json(value.get<double>()) : value;
    }
    throw std::runtime_error("the tag " + tag + " asks for something other than plain data");
}

void check_container_tag(const std::string& tag, const char* kind) {
    if (tag.empty() || tag == "?" || tag == "!" || tag == kTagPrefix + kind) return;
    throw std::runtime_error("the tag " + tag + " asks for something other than plain data");
}

// Builds plain data straight from the reader's events, in one pass and with a stack of the open
// maps and lists instead of recursion. Anchors and aliases are refused: an alias stands for a
// whole node, so a few hundred bytes of aliases to aliases expand to gigabytes, and a
// configuration file has no need of them.
class PlainDataBuilder : public YAML::EventHandler {
public:
    // The document's value; the empty map when there was none, or only an empty one.
    Json result() { return root_ ? std::move(*root_) : Json::object(); }

    void OnDocumentStart(const YAML::Mark&) override {
        // The reader yields endless empty documents after a stray "," outside a flow collection:
        // the second one stops it.
        if (++documents_ > 1) throw std::runtime_error("the file holds more than one YAML document");
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        begin_node(mark, anchor, false);
        if (open_.empty()) return;  // an empty document
        add(Json());
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { refuse(mark, "an alias (*)"); }
    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor, const std::string& value) override {
        begin_node(mark, anchor, true);
        if (awaits_key()) {
            open_.back().key = decoded_text(value);
            return;
        }
        add(scalar_value(tag, value, mark));
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        begin_node(mark, anchor, false);
        check_container_tag(tag, "seq");
        open_.push_back({Json::array(), {}, {}});
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
        begin_node(mark, anchor, false);
        check_container_tag(tag, "map");
        open_.push_back({Json::object(), {}, {}});
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        Json value;
        // Where each key of a map stands: finding it in the map itself would take time growing
        // with the square of a long map.
        std::unordered_map<std::string, size_t> places;
        std::optional<std::string> key;  // read, its value not yet
    };

    [[noreturn]] static void refuse(const YAML::Mark& mark, const std::string& what) {
        throw std::runtime_error("YAML anchors and aliases are not allowed; " + what + " stands at " + place(mark));
    }

    bool awaits_key() const { return !open_.empty() && open_.back().value.is_object() && !open_.back().key; }

    void begin_node(const YAML::Mark& mark, YAML::anchor_t anchor, bool scalar) {
        if (anchor != YAML::NullAnchor) refuse(mark, "an anchor (&)");
        if (++values_ > kMostConfigValues)
            throw std::runtime_error("the file holds more than " + std::to_string(kMostConfigValues) + " keys and values");
        if (!scalar && awaits_key()) throw std::runtime_error("the map key at " + place(mark) + " is not a plain value");
    }

    // Puts a finished value in the open map or list, or makes it the document's value. A key that
    // repeats keeps its first place and takes its last value.
    void add(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return;
        }
        Open& top = open_.back();
        if (top.value.is_array()) {
            top.value.push_back(std::move(value));
            return;
        }
        auto& entries = top.value.get_ref<Json::object_t&>();
        const auto [at, added] = top.places.try_emplace(*top.key, entries.size());
        if (added) entries.emplace_back(std::move(*top.key), std::move(value));
        else (entries.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(value);
        top.key.reset();
    }

    void close() {
        Open done = std::move(open_.back());
        open_.pop_back();
        add(std::move(done.value));
    }

    std::vector<Open> open_;
    std::optional<Json> root_;
    int documents_ = 0;
    size_t values_ = 0;
};

void check_characters(const std::string& text) {
    if (!is_valid_utf8(text)) throw std::runtime_error("the file is not UTF-8 text");
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (!yaml_printable(cp)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            throw std::runtime_error(std::string("the file holds the character ") + code + ", which YAML does not allow");
        }
    }
}

}  // namespace

Json parse_yaml(const std::string& text) {
    check_characters(text);
    PlainDataBuilder builder;
    try {
        std::istringstream input(text);
        YAML::Parser parser(input);
        while (parser.HandleNextDocument(builder)) {
        }
    } catch (const YAML::DeepRecursion& e) {
        throw std::runtime_error("invalid YAML: maps and lists nested too deeply, at " + place(e.mark));
    } catch (const YAML::Exception& e) {
        throw std::runtime_error(std::string("invalid YAML: ") + e.what());
    }
    return builder.result();
}
