/*
 * Turns fields of a parsed answer into text and flags, and throws std::runtime_error when their
 * shape is wrong. _field does the checked lookup by walking up the plan's parents, and
 * _text_field, _state_cell and _flag_field build on it. _nested_text skips those checks and yields
 * an empty string, while _login_of makes its own on a page used without an Item.
 */
#include "show/field_readers.h"

#include <stdexcept>

#include "json/json_tokens.h"
#include "text/described.h"

const std::string& diagnostic_owner() {
    static const std::string owner = "an item of the service's answer";
    return owner;
}

const Field& FieldReaders::_field(const Items::Item& item, size_t slot) {
    // The maps on the way are checked from the item down, so that the first one missing is named.
    const FieldPlan::Node& node = item.page->plan->node(slot);
    // The recursion ends at a node with a negative parent, held by the item itself; an absent
    // parent throws inside the recursive call, before this level is looked at.
    const Field& holder = node.parent < 0 ? item.self() : _field(item, static_cast<size_t>(node.parent));
    if (!holder.is_map()) throw std::runtime_error(diagnostic_owner() + " is not a map: " + described(field_json(holder)));
    const Field& value = item.at(slot);
    // A null that is there passes, so that _state_cell and _flag_field can give it a meaning.
    if (!value.present()) throw std::runtime_error(diagnostic_owner() + " has no '" + node.key + "'");
    return value;
}

std::string FieldReaders::_text_field(const Items::Item& item, size_t slot) {
    const Field& value = _field(item, slot);
    if (!value.is_text())
        throw std::runtime_error("the '" + item.page->plan->node(slot).key + "' of " + diagnostic_owner() +
                                 " is not text: " + described(field_json(value)));
    return field_text(value);
}

std::string FieldReaders::_nested_text(const Items::Item& item, size_t slot) {
    // Every map on the path was read when it was there, so a missing level leaves the slot absent.
    const Field& value = item.at(slot);
    return value.is_text() ? field_text(value) : "";
}

std::string FieldReaders::_state_cell(const Items::Item& item, size_t slot) {
    // Null is tested first because _text_field throws on it.
    const bool none = _field(item, slot).is_null();
    return "[" + (none ? std::string("None") : _text_field(item, slot)) + "]";
}

std::string FieldReaders::_login_of(const Page& user) {
    const Field& record = user.item(0);
    if (!record.is_map()) throw std::runtime_error(diagnostic_owner() + " is not a map: " + described(field_json(record)));
    // The page's plan must have the login at slot 0.
    const Field& login = user.field(0, 0);
    if (!login.present()) throw std::runtime_error(diagnostic_owner() + " has no 'login'");
    if (!login.is_text())
        throw std::runtime_error("the 'login' of " + diagnostic_owner() + " is not text: " + described(field_json(login)));
    return field_text(login);
}

bool FieldReaders::_flag_field(const Items::Item& item, size_t slot) {
    const Field& value = _field(item, slot);
    if (value.kind == Field::Kind::boolean) return value.truth;
    if (value.is_null()) return false;
    if (is_integer(value)) {
        std::string text;
        append_number(text, value.raw());
        // Any integer other than 0 counts as true, 2 as well as 1.
        return text != "0";
    }
    throw std::runtime_error("the '" + item.page->plan->node(slot).key +
                             "' of a repository is not a truth value: " + described(field_dump(value)));
}

bool FieldReaders::_owned_by(const std::string& full_name, const std::string& login) {
    // The strict size test keeps the index in range, and the slash stops a mere prefix from
    // matching: for login "ann", "anna/tool" has 'a' at index 3 and fails, "ann/tool" passes.
    return full_name.size() > login.size() && full_name.starts_with(login) && full_name[login.size()] == '/';
}
