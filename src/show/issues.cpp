#include "show/issues.h"

#include <stdexcept>

#include "constants/vocabulary.h"
#include "show/listing_rules.h"
#include "show/joined_issues.h"

namespace {

const std::vector<std::string> kTitles(ISSUE_COLUMNS.begin(), ISSUE_COLUMNS.end());

// The fields an issue row, the community filter and the joining of the passes read.
enum Slot {
    kState, kNumber, kTitle, kLogin, kHtmlUrl, kUser, kAssignee, kAssigneeLogin, kRepository, kEnterprise,
    kNamespace, kEnterpriseName, kNamespaceName, kId, kUrl, kRepositoryFullName, kCreatedAt, kUpdatedAt
};
const FieldPlan kPlan({"state", "number", "title", "user/login", "html_url", "user", "assignee", "assignee/login",
                       "repository", "repository/enterprise", "repository/namespace", "repository/enterprise/name",
                       "repository/namespace/name", "id", "url", "repository/full_name", "created_at",
                       "updated_at"});


// "", [] and {}: a value that holds nothing. Whether null may stand for "nothing" is the caller's choice.
bool holds_nothing(const Field& value) {
    return (value.is_text() || value.kind == Field::Kind::list || value.is_map()) && value.empty;
}

// Whether the map that the community filter reads at `slot` holds something: absent, "", [] and {}
// count as the empty map, and so does null when `null_is_empty`; a present null otherwise, or any
// other value that is not a map, is a diagnostic. `owner` names the record that holds it.
bool holds_map(const Items::Item& issue, size_t slot, bool null_is_empty, const char* owner) {
    const Field& value = issue.at(slot);
    if (!value.present() || holds_nothing(value) || (null_is_empty && value.is_null())) return false;
    const std::string key = kPlan.node(slot).key;
    if (value.is_null()) throw std::runtime_error("the '" + key + "' of " + owner + " is null");
    if (!value.is_map()) throw std::runtime_error("the '" + key + "' of " + owner + " is not a map");
    return true;
}

// A login field equal to `login`: text, and the same text.
bool same_login(const Field& field, const std::string& login) { return field.is_text() && field_text(field) == login; }

}  // namespace

Issues::Issues(const ShowIssuesOptions& options, Context& ctx)
    : BaseShow(options, ctx),
      filter(options.filter),
      sort(options.sort),
      direction(options.direction),
      kestrune(options.kestrune),
      state(options.state) {
    default_columns = ISSUE_TITLES.size();
}

void Issues::run() { _show_issues(_get_issues()); }

Items Issues::_get_issues() const {
    const std::string sort_word = sort + std::string(rules().sort_suffix);
    const std::string tail = "&state=" + state + "&sort=" + sort_word + "&direction=" + direction;
    // The current user travels with the passes, which do not need its answer.
    std::vector<PageLoop> passes = {_user_loop()};
    if (filter == IssueFilter::ALL || filter == IssueFilter::ASSIGNED)
        passes.push_back(_get_issues_by_filter(tail, IssueFilter::ASSIGNED));
    if (filter == IssueFilter::ALL || filter == IssueFilter::CREATED)
        passes.push_back(_get_issues_by_filter(tail, IssueFilter::CREATED));
    Items user;
    std::vector<Items> issues;
    _run_page_loops(passes, [&user, &issues](LoopResult& pass) {
        if (user.empty()) user = std::move(pass.items);
        else issues.push_back(std::move(pass.items));
    });
    const IssueSlots slots{kId, kHtmlUrl, kUrl, kRepositoryFullName, kNumber,
                           sort == Sort::UPDATED ? kUpdatedAt : kCreatedAt};
    Items joined = joined_issues(std::move(issues), slots, direction != Sort::ASC);
    return _filter_kestrune_enterprise_issue(std::move(joined), _login_of(*user[0].page));
}

BaseShow::PageLoop Issues::_get_issues_by_filter(const std::string& tail, const std::string& filter_word) const {
    // -kestrune keeps only some of the issues: then every page is needed.
    return PageLoop{"user_issues", {}, tail + "&filter=" + filter_word, &kPlan, nullptr, "", false, kestrune ? 0 : limit};
}

Items Issues::_filter_kestrune_enterprise_issue(Items issues, const std::string& login) const {
    if (!kestrune) return issues;
    issues.keep_if([this, &login](const Items::Item& issue) { return _is_kestrune_issue(issue, login); });
    return issues;
}

bool Issues::_is_kestrune_issue(const Items::Item& issue, const std::string& login) const {
    if (filter == IssueFilter::ALL) {
        // An author that is not a map with a login matches nothing.
        const bool by_author = holds_map(issue, kUser, false, "an issue") && same_login(issue.at(kLogin), login);
        // Anything but a map that holds something stands for the empty login.
        const Field& assignee = issue.at(kAssignee);
        const bool has_assignee = assignee.is_map() && !assignee.empty;
        const bool assigned = has_assignee ? same_login(issue.at(kAssigneeLogin), login) : login.empty();
        if (!by_author && !assigned) return false;
    }
    if (!holds_map(issue, kRepository, false, "an issue")) return false;
    const Field& enterprise = issue.at(kEnterprise);
    const bool by_enterprise = enterprise.present() && !enterprise.is_null() && !holds_nothing(enterprise);
    const size_t org = by_enterprise ? kEnterprise : kNamespace;
    if (!holds_map(issue, org, true, "an issue's repository")) return false;
    const Field& name = issue.at(by_enterprise ? kEnterpriseName : kNamespaceName);
    if (!name.present()) return false;
    if (!name.is_text()) throw std::runtime_error("the organisation name of an issue is not text");
    return is_community(field_text(name), NameCase::any);
}

void Issues::_show_issues(const Items& issues) const {
    _show_items(issues, kTitles, [](const Items::Item& issue, DisplayRows& rows) {
        const Field& state = _field(issue, kState);
        std::string state_text = _state_cell(issue, kState);
        const Field& number = _field(issue, kNumber);
        const Field& title = _field(issue, kTitle);
        const Field& login = _field(issue, kLogin);
        const Field& html_url = _field(issue, kHtmlUrl);
        rows.row(state_colour(state, StateWords::issue));
        rows.cell(std::move(state_text));
        number_cell(number, rows);
        rows.cell(title, "title");
        rows.cell(login, "login");
        rows.cell(html_url, "html_url");
        optional_cell(issue.at(kRepositoryFullName), "repository/full_name", rows);
    });
}
