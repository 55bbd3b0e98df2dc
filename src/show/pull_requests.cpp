#include "show/pull_requests.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "constants/config.h"
#include "terminal/streams.h"
#include "text/described.h"
#include "text/percent.h"
#include "text/visible_text.h"
#include "exception.h"

namespace {

const std::vector<std::string> kTitles(PULL_REQUEST_TITLES.begin(), PULL_REQUEST_TITLES.end());

// The fields read of the user's repositories (and of a fork's parent).
enum RepoSlot { kRepoFullName, kFork, kParent, kParentFullName, kRepoPath, kParentPath };
const FieldPlan kRepoPlan({"full_name", "fork", "parent", "parent/full_name", "namespace/path",
                           "parent/namespace/path"});

// The fields read of a pull request.
enum PullSlot {
    kCreatedAt, kState, kMergeable, kTitle, kHtmlUrl, kHead, kHeadRepo, kHeadLabel, kHeadFullName, kBase,
    kBaseRepo, kBaseLabel, kBaseFullName, kBasePath
};
const FieldPlan kPullPlan({"created_at", "state", "mergeable", "title", "html_url", "head", "head/repo", "head/label",
                           "head/repo/full_name", "base", "base/repo", "base/label", "base/repo/full_name",
                           "base/repo/namespace/path"});

bool is_community(const std::string& path) { return path == KESTRUNE || path == SRC_KESTRUNE; }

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

const char* state_colour(const Field& state) {
    if (!state.is_text()) return GRAY;
    const std::string text = field_text(state);
    if (text == "open") return GREEN;
    if (text == "closed") return RED;
    if (text == "merged") return BLUE;
    return GRAY;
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

// Reads exactly `count` digits at `pos` into `value`, within [low, high].
bool read_number(const std::string& text, size_t& pos, size_t count, int low, int high, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (size_t k = 0; k < count; ++k, ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return false;
        value = value * 10 + (text[pos] - '0');
    }
    return value >= low && value <= high;
}

bool read_char(const std::string& text, size_t& pos, char expected) {
    return pos < text.size() && text[pos++] == expected;
}

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An RFC 3339 time: "%Y-%m-%dT%H:%M:%S", optional fractional seconds, then "Z" or an offset
// (+hh:mm, or +hhmm as some services write it), as its instant.
std::optional<PullRequests::CreatedKey> read_rfc3339(const std::string& text) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!(read_number(text, pos, 4, 0, 9999, year) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 12, month) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 31, day) && pos < text.size() && (text[pos] == 'T' || text[pos] == 't') &&
          read_number(text, ++pos, 2, 0, 23, hour) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 59, minute) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 60, second)))
        return std::nullopt;
    if (day > days_in_month(year, month)) return std::nullopt;
    long nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        const size_t first = ++pos;
        for (long scale = 100000000; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
            nanos += (text[pos] - '0') * scale;
        if (pos == first) return std::nullopt;
    }
    long long offset = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos++] == '-' ? -1 : 1;
        int offset_hours, offset_minutes;
        if (!read_number(text, pos, 2, 0, 23, offset_hours)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!read_number(text, pos, 2, 0, 59, offset_minutes)) return std::nullopt;
        offset = sign * (offset_hours * 3600LL + offset_minutes * 60LL);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return PullRequests::CreatedKey{static_cast<long long>(timegm(&tm)) - offset, nanos};
}

}  // namespace

PullRequests::PullRequests(const ShowPullRequestOptions& options, Context& ctx)
    : BaseShow(options, ctx),
      category(options.category),
      repo_name(options.repo_name.value_or("")),
      kestrune(options.kestrune),
      state(options.state) {}

void PullRequests::run() {
    const std::string login = _login_of(_get_user_info());
    Items pulls = repo_name.empty() ? _get_all_pr(login) : _gather({_get_repo_pr(repo_name, login)});
    _sort_pr(pulls);
    _show_pr(pulls);
}

Items PullRequests::_get_user_repos() const { return _get_pages("user_repos", {}, "", kRepoPlan); }

Items PullRequests::_get_my_create_project(Items repos, const std::string& login) const {
    repos.keep_if([&login](const Items::Item& repo) { return _owned_by(_text_field(repo, kRepoFullName), login); });
    return repos;
}

Items PullRequests::_get_all_pr(const std::string& login) const {
    const Items repos = _get_my_create_project(_get_user_repos(), login);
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
    if (kestrune && !is_community(path)) return std::nullopt;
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
    _run_page_loops(loops, true, [this, &pulls](LoopResult& result) {
        // One repository that cannot be read must not cost the whole listing.
        if (!result.refusal.empty())
            write_to_stream(visible_text(ctx_.requests_api.hide(result.refusal)) + "\n", Stream::err);
        pulls.append(_filter_kestrune_enterprise_pr(std::move(result.items)));
    }, "repositories");
    return pulls;
}

Items PullRequests::_filter_kestrune_enterprise_pr(Items pulls) const {
    if (kestrune) pulls.keep_if([](const Items::Item& pull) { return is_community(_nested_text(pull, kBasePath)); });
    return pulls;
}

PullRequests::CreatedKey PullRequests::_created_at_key(const std::string& created_at) {
    const std::optional<CreatedKey> key = read_rfc3339(created_at);
    if (!key)
        throw std::runtime_error("created_at \"" + described(created_at) +
                                 "\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm");
    return *key;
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
        const char* colour = state_colour(_field(pull, kState));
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
    });
}
