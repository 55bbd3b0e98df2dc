#pragma once

#include <string>
#include <vector>

#include "conf_store/read_conf_yaml.h"

// Fills the "{}" placeholders in order; surplus values are unused, missing ones are an error.
std::string fill_template(const std::string& url_template, const std::vector<std::string>& values);

// api_url, then the profile's api/<key> template filled with `values`, then `query` as it is.
std::string build_address(const ReadConfYaml& conf, const std::string& api_url, const std::string& key,
                          const std::vector<std::string>& values = {}, const std::string& query = "");

// The text an option value takes in an address: its text, or "None" when it was not given.
std::string address_value(const Json& value);
