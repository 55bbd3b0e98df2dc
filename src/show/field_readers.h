#pragma once

#include <string>

#include "api/answer.h"
#include "service/items.h"

// How a diagnostic about a field of the service's answer names what holds it.
const std::string& diagnostic_owner();

// Reading the fields of the service's answers: a missing field or a field of the wrong kind is a
// diagnostic. `slot` names a field of the item's plan; the maps on its path must be there too.
struct FieldReaders {
    static const Field& _field(const Items::Item& item, size_t slot);
    static std::string _text_field(const Items::Item& item, size_t slot);
    // The text at the end of the slot's path; a missing level, or one of another kind, gives "".
    static std::string _nested_text(const Items::Item& item, size_t slot);
    // "[<state>]", with "None" for a null state.
    static std::string _state_cell(const Items::Item& item, size_t slot);
    // The user's login from the current-user record.
    static std::string _login_of(const Page& user);
    // Whether a repository's full name ("<owner>/<name>") has `login` as its owner.
    static bool _owned_by(const std::string& full_name, const std::string& login);
    // A yes/no field: true or false, null as false, and gitcode's integer flags (0 or 1) alike.
    static bool _flag_field(const Items::Item& item, size_t slot);
};
