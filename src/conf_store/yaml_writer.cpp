#include "conf_store/yaml_writer.h"

#include "conf_store/yaml_scalar.h"

namespace {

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
        out += nested.substr(static_cast<size_t>(indent) + 2);
    } else {
        out += (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
    }
}

void emit_map(const Json& map, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& [key, item] : map.items()) {
        const std::string written_key = text_scalar(key);
        if (written_key.size() > kLongestImplicitKey) {
            emit_explicit_entry(written_key, item, indent, out);
            continue;
        }
        out += pad + written_key + ":";
        if (is_block(item)) {
            out += '\n';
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
            emit(item, indent + 2, nested);
            out += pad + "- " + nested.substr(static_cast<size_t>(indent) + 2);
        } else {
            out += pad + "- " + (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
        }
    }
}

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
