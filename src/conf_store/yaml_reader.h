#pragma once

#include <cstddef>
#include <string>

#include "json/json_text.h"

// The most keys and values a configuration file may hold; a service profile holds a few dozen.
inline constexpr size_t kMostConfigValues = 100000;

// Parses one YAML document (YAML 1.1 plain scalars) into plain data: maps in file order, lists,
// texts, numbers, booleans and null. An empty document is the empty map. Refused with
// std::runtime_error: text that is not UTF-8 or not allowed in YAML, invalid YAML, a second
// document, anchors and aliases, tags that ask for other kinds of data, and more than
// kMostConfigValues keys and values.
Json parse_yaml(const std::string& text);
