#pragma once

#include <string>
#include <string_view>

// What an option value becomes in a request address: one path segment (a user, a repository, a
// number), a repository's full name (owner/name, two segments), or a path below the API's base
// address with an optional query (the `api` command's PATH).
enum class PathValue { segment, full_name, api_path };

// Why `value` cannot stand in an address path as `kind`, naming the character that would leave its
// place; empty when it can. Such a value could reach another address than the one the command means.
std::string path_value_fault(std::string_view value, PathValue kind);
