#include "show/pull_requests.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "constants/vocabulary.h"
#include "show/listing_rules.h"
#include "show/created_at.h"
#include "text/described.h"
#include "text/percent.h"
#include "exception.h"
#include "failure.h"

namespace {

const std::vector<std::string> kTitles(PULL_REQUEST_COLUMNS.begin(), PULL_REQUEST_COLUMNS.end());

// The fields read of the user's repositories (and of a fork's parent).
enum RepoSlot { kRepoFullName, kFork, kParent, kParentFullName, kRepoPath, kParentPath };
const FieldPlan kRepoPlan({"full_name", "fork", "parent", "parent/full_name", "namespace/path",
                           "parent/namespace/path"});

// The fields read of a pull request.
enum PullSlot {
    kCreatedAt, kState, kMergeable, kTitle, kHtmlUrl, kHead, kHeadRepo, kHeadLabel, kHeadFullName, kBase,
    kBaseRepo, kBaseLabel, kBaseFullName, kBasePath, kNumber
};
const FieldPlan kPullPlan({"created_at", "state", "mergeable", "title", "html_url", "head", "head/repo", "head/label",
                           "head/repo/full_name", "base", "base/repo", "base/label", "base/repo/full_name",
                           "base/repo/namespace/path", "number"});


// A full name from the service goes into the path of a request: it must be an owner and a name
// that are one path segment each, so that no answer can steer the request (and its token)
// elsewhere.
bool is_plain_full_name(const std::string& full_name) {
    const size_t slash = full_name.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == full_name.size()) return false;
    if (full_name.find('/', slash + 1) != std::string::npos || full_name.find("..") != std::string::npos) return false;
    return std::none_of(full_name.begin(), full_name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '?' || c == '#' || c == '%';
    });
}

std::string mergeable_text(const Field& mergeable) {
    if (mergeable.is_null()) return "None";
    if (mergeable.kind != Field::Kind::boolean)
        throw std::runtime_error("the 'mergeable' of a pull request is not a truth value");
    return mergeable.truth ? "True" : "False";
}

// "<repository full name>:<label>" of the pull request's head or base.
std::string branch_text(const Items::Item& pull, size_t repo_slot, size_t label_slot, size_t full_name_slot) {
    const Field& repo = BaseShow::_field(pull, repo_slot);
    const Field& label = BaseShow::_field(pull, label_slot);
    const bool deleted = repo.is_null() || (repo.is_map() && repo.empty);
    std::string text = deleted ? "Has been deleted" : BaseShow::_text_field(pull, full_name_slot);
    return text + ":" + (label.is_null() ? std::string("None") : BaseShow::_text_field(pull, label_slot));
}

}  // namespace

PullRequests::PullRequests(const ShowPullRequestOptions& options, Context& ctx)
    : BaseShow(options, ctx),
      category(options.category),
      repo_name(options.repo_name.value_or("")),
      kestrune(options.kestrune),
      state(options.state) {
    default_columns = PULL_REQUEST_TITLES.size();
}

void PullRequests::run() {
    // The current user and the first pages of the user's repositories travel together: neither
    // needs the other's answer.
    std::vector<PageLoop> first = {_user_loop()};
    if (repo_name.empty()) first.push_back(PageLoop{"user_repos", {}, "", &kRepoPlan, nullptr, ""});
    Items user, repos;
    _run_page_loops(first, [&](LoopResult& result) { (user.empty() ? user : repos) = std::move(result.items); });
    const std::string login = _login_of(*user[0].page);
    Items pulls = repo_name.empty() ? _get_all_pr(login, std::move(repos)) : _gather({_get_repo_pr(repo_name, login)});
    _sort_pr(pulls);
    _show_pr(pulls);
    // The refusals are on standard error already; the status tells a script that the list is short.
    if (refused_) throw BaseCustomException("", FailureKind::refused_request);
}


Items PullRequests::_get_my_create_project(Items repos, const std::string& login) const {
    repos.keep_if([&login](const Items::Item& repo) { return _owned_by(_text_field(repo, kRepoFullName), login); });
    return repos;
}

Items PullRequests::_get_all_pr(const std::string& login, Items user_repos) const {
    const Items repos = _get_my_create_project(std::move(user_repos), login);
    // Which repositories are visited depends on the list alone, so their page loops are all known
    // before the first is sent and can run side by side.
    std::unordered_set<std::string> visited;
    std::vector<PageLoop> loops;
    const auto visit = [&](const std::string& full_name, const std::string& path) {
        std::optional<PageLoop> loop = _get_and_filter_kestrune_pr(full_name, path, login);
        if (loop) loops.push_back(std::move(*loop));
    };
    try {
        for (const Items::Item& repo : repos) {
            std::string full_name = _text_field(repo, kRepoFullName);
            if (visited.insert(full_name).second) visit(full_name, _nested_text(repo, kRepoPath));
            if (!_flag_field(repo, kFork)) continue;
            // gitcode's repository list leaves `parent` out; that reads like a null parent.
            const Field& parent = repo.at(kParent);
            if (!parent.present() || parent.is_null()) continue;
            std::string parent_name = _text_field(repo, kParentFullName);
            if (visited.insert(parent_name).second) visit(parent_name, _nested_text(repo, kParentPath));
        }
    } catch (...) {
        // A repository that cannot be read ends the run after the repositories before it.
        loops.push_back(PageLoop{"", {}, "", nullptr, std::current_exception(), ""});
    }
    return _gather(loops);
}

std::optional<BaseShow::PageLoop> PullRequests::_get_and_filter_kestrune_pr(const std::string& full_name,
                                                                            const std::string& path,
                                                                            const std::string& login) const {
    if (kestrune && !is_community(path, NameCase::exact)) return std::nullopt;
    if (!is_plain_full_name(full_name))
        return PageLoop{"", {}, "", nullptr, nullptr,
                        "refused repository \"" + described(full_name) +
                            "\": its owner and name must be one path segment each"};
    return _get_repo_pr(full_name, login);
}

BaseShow::PageLoop PullRequests::_get_repo_pr(const std::string& full_name, const std::string& user) const {
    std::string tail = "&state=" + state;
    if (category != PRCategory::ALL) tail += "&" + category + "=" + percent_encoded(user);
    return PageLoop{"repos_pulls", {full_name}, tail, &kPullPlan, nullptr, ""};
}

Items PullRequests::_gather(const std::vector<PageLoop>& loops) const {
    Items pulls;
    _run_page_loops(loops, [this, &pulls](LoopResult& result) {
        // One repository that cannot be read must not cost the whole listing.
        if (!result.refusal.empty()) {
            ctx_.output.err(Output::shown(ctx_.service.hide(result.refusal)) + "\n");
            refused_ = true;
        }
        pulls.append(_filter_kestrune_enterprise_pr(std::move(result.items)));
    }, "repositories", _goes_on_past);
    return pulls;
}

bool PullRequests::_goes_on_past(const BaseCustomException& refusal) {
    return failure_row(refusal.kind).pull_request_listing_goes_on;
}

Items PullRequests::_filter_kestrune_enterprise_pr(Items pulls) const {
    if (kestrune) pulls.keep_if([](const Items::Item& pull) { return is_community(_nested_text(pull, kBasePath), NameCase::exact); });
    return pulls;
}

PullRequests::CreatedKey PullRequests::_created_at_key(const std::string& created_at) {
    return created_at_instant(created_at);
}

void PullRequests::_sort_pr(Items& pulls) {
    std::vector<CreatedKey> keys;
    keys.reserve(pulls.size());
    for (const Items::Item& pull : pulls) keys.push_back(_created_at_key(_text_field(pull, kCreatedAt)));
    std::vector<size_t> order(pulls.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] > keys[b]; });
    pulls.reorder(order);
}

void PullRequests::_show_pr(const Items& pulls) const {
    _show_items(pulls, kTitles, [](const Items::Item& pull, DisplayRows& rows) {
        const char* colour = state_colour(_field(pull, kState), StateWords::pull_request);
        std::string state_text = _state_cell(pull, kState);
        std::string mergeable = mergeable_text(_field(pull, kMergeable));
        const Field& title = _field(pull, kTitle);
        const Field& html_url = _field(pull, kHtmlUrl);
        std::string head = branch_text(pull, kHeadRepo, kHeadLabel, kHeadFullName);
        std::string base = branch_text(pull, kBaseRepo, kBaseLabel, kBaseFullName);
        rows.row(colour);
        rows.cell(std::move(state_text));
        rows.cell(std::move(mergeable));
        rows.cell(title, "title");
        rows.cell(html_url, "html_url");
        rows.cell(std::move(head));
        rows.cell(std::move(base));
        optional_cell(pull.at(kNumber), "number", rows);
        optional_cell(pull.at(kBaseFullName), "base/repo/full_name", rows);
    });
}
