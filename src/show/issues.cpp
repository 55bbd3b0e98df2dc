#include "show/issues.h"

#include <stdexcept>

#include "constants/config.h"

namespace {

const std::vector<std::string> kTitles = {"state", "number", "title", "login", "url"};

const char* state_colour(const Json& state) {
    if (state == "open") return GREEN;
    if (state == "closed") return RED;
    if (state == "processing") return BLUE;
    if (state == "rejected") return YELLOW;
    return GRAY;
}

// gitee sends the number as text, gitcode as an integer: both are shown as text.
Json number_cell(const Json& number) {
    if (number.is_number_integer()) return number.dump();
    return number;
}

// "", [] and {}: a value that holds nothing. Whether null may stand for "nothing" is the caller's choice.
bool holds_nothing(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    return (value.is_array() || value.is_object()) && value.empty();
}

// The map that the community filter reads under `key`: absent, "", [] and {} count as the empty map,
// and so does null when `null_is_empty`; a present null otherwise, or any other value that is not a
// map, is a diagnostic. `owner` names the record that holds `key` in the diagnostic.
const Json& map_or_empty(const Json& item, const char* key, bool null_is_empty, const char* owner) {
    static const Json empty = Json::object();
    const auto it = item.find(key);
    if (it == item.end() || holds_nothing(*it) || (null_is_empty && it->is_null())) return empty;
    if (it->is_null()) throw std::runtime_error(std::string("the '") + key + "' of " + owner + " is null");
    if (!it->is_object()) throw std::runtime_error(std::string("the '") + key + "' of " + owner + " is not a map");
    return *it;
}

bool is_community(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == KESTRUNE || name == SRC_KESTRUNE;
}

}  // namespace

Issues::Issues(const Json& kwargs, Context& ctx)
    : BaseShow(kwargs, ctx),
      filter(kwarg_text(kwargs, "filter")),
      sort(kwarg_text(kwargs, "sort")),
      direction(kwarg_text(kwargs, "direction")),
      kestrune(kwarg_flag(kwargs, "kestrune")),
      state(kwarg_text(kwargs, "state")) {}

void Issues::run() { _show_issues(_get_issues()); }

Json Issues::_get_issues() const {
    const Json user = _get_user_info();
    const std::string sort_word = api_type == GITEE ? sort : sort + "_at";
    const std::string tail = "&state=" + state + "&sort=" + sort_word + "&direction=" + direction;
    std::vector<PageLoop> passes;
    if (filter == IssueFilter::ALL || filter == IssueFilter::ASSIGNED)
        passes.push_back(_get_issues_by_filter(tail, IssueFilter::ASSIGNED));
    if (filter == IssueFilter::ALL || filter == IssueFilter::CREATED)
        passes.push_back(_get_issues_by_filter(tail, IssueFilter::CREATED));
    Json issues = Json::array();
    _run_page_loops(passes, false, [&issues](LoopResult& pass) {
        for (Json& issue : pass.items) issues.push_back(std::move(issue));
    });
    return _filter_kestrune_enterprise_issue(std::move(issues), _login_of(user));
}

BaseShow::PageLoop Issues::_get_issues_by_filter(const std::string& tail, const std::string& filter_word) const {
    return PageLoop{"user_issues", {}, tail + "&filter=" + filter_word, nullptr};
}

Json Issues::_filter_kestrune_enterprise_issue(Json issues, const std::string& login) const {
    if (!kestrune) return issues;
    Json kept = Json::array();
    for (Json& issue : issues)
        if (_is_kestrune_issue(issue, login)) kept.push_back(std::move(issue));
    return kept;
}

bool Issues::_is_kestrune_issue(const Json& issue, const std::string& login) const {
    if (filter == IssueFilter::ALL) {
        const Json& author = map_or_empty(issue, "user", false, "an issue");
        // Anything but a map that holds something stands for the empty login.
        const auto assignee = issue.find("assignee");
        const bool has_assignee = assignee != issue.end() && assignee->is_object() && !assignee->empty();
        const bool assigned = has_assignee ? assignee->value("login", Json()) == login : login.empty();
        if (author.value("login", Json()) != login && !assigned) return false;
    }
    const Json& repository = map_or_empty(issue, "repository", false, "an issue");
    const auto enterprise = repository.find("enterprise");
    const bool by_enterprise = enterprise != repository.end() && !enterprise->is_null() && !holds_nothing(*enterprise);
    const Json& org =
        map_or_empty(repository, by_enterprise ? "enterprise" : "namespace", true, "an issue's repository");
    if (org.empty()) return false;
    const auto name = org.find("name");
    if (name == org.end()) return false;
    if (!name->is_string()) throw std::runtime_error("the organisation name of an issue is not text");
    return is_community(name->get<std::string>());
}

void Issues::_show_issues(const Json& issues) const {
    _show_items(issues, kTitles, [](const Json& issue) -> DisplayRow {
        return {state_colour(_field(issue, "state")),
                {_state_cell(issue), number_cell(_field(issue, "number")), _field(issue, "title"),
                 _field(_field(issue, "user"), "login"), _field(issue, "html_url")}};
    });
}
