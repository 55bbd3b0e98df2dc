/*
 * Keeps one constant rules object per service and hands out references that stay valid for the
 * whole run; the list of names is built from the same objects, and the membership check searches
 * that list.
 */
#include "conf_store/service_rules.h"

#include <algorithm>

#include "constants/vocabulary.h"

namespace {

// 32 characters, each 0-9 or a-f.
bool gitee_token(std::string_view text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

constexpr ServiceRules kGitee{GITEE, GITEE_CONF_YAML, TokenPlace::body, "closed", "open", "", gitee_token, "refs/pull/{}/head"};
constexpr ServiceRules kGitcode{GITCODE, GITCODE_CONF_YAML, TokenPlace::query, "close", "reopen", "_at", nullptr, "refs/merge-requests/{}/head"};

}  // namespace

const ServiceRules& rules_for(std::string_view api_type) { return api_type == GITEE ? kGitee : kGitcode; }

std::vector<std::string> api_type_names() { return {std::string(kGitee.name), std::string(kGitcode.name)}; }

// Stricter than rules_for: "" and "Gitee" give false here, though rules_for answers both with the
// gitcode rules.
bool is_api_type(std::string_view api_type) {
    const std::vector<std::string> names = api_type_names();
    return std::find(names.begin(), names.end(), api_type) != names.end();
}
