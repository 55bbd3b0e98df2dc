#include "show/pull_requests.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "constants/config.h"
#include "utils/common.h"
#include "utils/exception.h"

namespace {

const std::vector<std::string> kTitles = {"state", "mergeable", "title", "url", "head", "base"};

bool is_community(const std::string& path) { return path == KESTRUNE || path == SRC_KESTRUNE; }

// The text at the end of a chain of maps; a missing or null level gives the empty text.
std::string nested_text(const Json& item, std::initializer_list<const char*> keys) {
    const Json* value = &item;
    for (const char* key : keys) {
        if (!value->is_object()) return "";
        const auto it = value->find(key);
        if (it == value->end()) return "";
        value = &*it;
    }
    return value->is_string() ? value->get<std::string>() : "";
}

const char* state_colour(const Json& state) {
    if (state == "open") return GREEN;
    if (state == "closed") return RED;
    if (state == "merged") return BLUE;
    return GRAY;
}

std::string mergeable_text(const Json& mergeable) {
    if (mergeable.is_null()) return "None";
    if (!mergeable.is_boolean()) throw std::runtime_error("the 'mergeable' of a pull request is not a truth value");
    return mergeable.get<bool>() ? "True" : "False";
}

// "<repository full name>:<label>" of the pull request's head or base.
std::string branch_text(const Json& branch) {
    const Json& repo = BaseShow::_field(branch, "repo");
    const Json& label = BaseShow::_field(branch, "label");
    const bool deleted = repo.is_null() || (repo.is_object() && repo.empty());
    std::string text = deleted ? "Has been deleted" : BaseShow::_text_field(repo, "full_name");
    return text + ":" + (label.is_null() ? std::string("None") : BaseShow::_text_field(branch, "label"));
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

// "%Y-%m-%dT%H:%M:%S", optionally followed by "." and digits (gitcode sends milliseconds).
bool parse_date_time(const std::string& text, std::tm& tm) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!(read_number(text, pos, 4, 0, 9999, year) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 12, month) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 31, day) && read_char(text, pos, 'T') &&
          read_number(text, pos, 2, 0, 23, hour) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 59, minute) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 61, second)))
        return false;
    if (day > days_in_month(year, month)) return false;
    if (pos < text.size()) {
        if (text[pos++] != '.' || pos == text.size()) return false;
        for (; pos < text.size(); ++pos)
            if (text[pos] < '0' || text[pos] > '9') return false;
    }
    tm = std::tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return true;
}

// The text without its last `count` characters (code points, not bytes).
std::string without_last_chars(const std::string& text, size_t count) {
    size_t end = text.size();
    for (; count > 0 && end > 0; --count) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    return text.substr(0, end);
}

}  // namespace

PullRequests::PullRequests(const Json& kwargs, Context& ctx)
    : BaseShow(kwargs, ctx),
      category(kwarg_text(kwargs, "category")),
      repo_name(kwargs.contains("repo_name") ? kwargs.at("repo_name") : Json()),
      kestrune(kwarg_flag(kwargs, "kestrune")),
      state(kwarg_text(kwargs, "state")) {}

void PullRequests::run() {
    const std::string login = _login_of(_get_user_info());
    const bool named = repo_name.is_string() && !repo_name.get_ref<const std::string&>().empty();
    Json pulls = named ? _gather({_get_repo_pr(repo_name.get<std::string>(), login)}) : _get_all_pr(login);
    _show_pr(_sort_pr(std::move(pulls)));
}

Json PullRequests::_get_user_repos() const { return _get_pages("user_repos", {}, ""); }

Json PullRequests::_get_my_create_project(Json repos, const std::string& login) const {
    Json kept = Json::array();
    for (Json& repo : repos)
        if (_text_field(repo, "full_name").starts_with(login)) kept.push_back(std::move(repo));
    return kept;
}

Json PullRequests::_get_all_pr(const std::string& login) const {
    const Json repos = _get_my_create_project(_get_user_repos(), login);
    // Which repositories are visited depends on the list alone, so their page loops are all known
    // before the first is sent and can run side by side.
    std::unordered_set<std::string> visited;
    std::vector<PageLoop> loops;
    const auto visit = [&](const Json& repo) {
        std::optional<PageLoop> loop = _get_and_filter_kestrune_pr(repo, login);
        if (loop) loops.push_back(std::move(*loop));
    };
    try {
        for (const Json& repo : repos) {
            if (visited.insert(_text_field(repo, "full_name")).second) visit(repo);
            if (!_flag_field(repo, "fork")) continue;
            // gitcode's repository list leaves `parent` out; that reads like a null parent.
            const auto parent = repo.find("parent");
            if (parent == repo.end() || parent->is_null()) continue;
            if (visited.insert(_text_field(*parent, "full_name")).second) visit(*parent);
        }
    } catch (...) {
        // A repository that cannot be read ends the run after the repositories before it.
        loops.push_back(PageLoop{"", {}, "", std::current_exception()});
    }
    return _gather(loops);
}

std::optional<BaseShow::PageLoop> PullRequests::_get_and_filter_kestrune_pr(const Json& repo,
                                                                            const std::string& login) const {
    const std::string full_name = _text_field(repo, "full_name");
    if (kestrune && !is_community(nested_text(repo, {"namespace", "path"}))) return std::nullopt;
    return _get_repo_pr(full_name, login);
}

BaseShow::PageLoop PullRequests::_get_repo_pr(const std::string& full_name, const std::string& user) const {
    std::string tail = "&state=" + state;
    if (category != PRCategory::ALL) tail += "&" + category + "=" + user;
    return PageLoop{"repos_pulls", {full_name}, tail, nullptr};
}

Json PullRequests::_gather(const std::vector<PageLoop>& loops) const {
    Json pulls = Json::array();
    _run_page_loops(loops, true, [this, &pulls](LoopResult& result) {
        // One repository that cannot be read must not cost the whole listing.
        if (!result.refusal.empty()) write_to_stream(visible_text(hide_secrets(result.refusal)) + "\n", Stream::err);
        for (Json& pull : _filter_kestrune_enterprise_pr(std::move(result.items))) pulls.push_back(std::move(pull));
    }, "repositories");
    return pulls;
}

Json PullRequests::_filter_kestrune_enterprise_pr(Json pulls) const {
    if (!kestrune) return pulls;
    Json kept = Json::array();
    for (Json& pull : pulls)
        if (is_community(nested_text(pull, {"base", "repo", "namespace", "path"}))) kept.push_back(std::move(pull));
    return kept;
}

std::time_t PullRequests::_created_at_key(const std::string& created_at) {
    std::tm tm;
    if (!parse_date_time(without_last_chars(created_at, 6), tm))
        throw std::runtime_error("created_at \"" + created_at + "\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm");
    return std::mktime(&tm);
}

Json PullRequests::_sort_pr(Json pulls) {
    std::vector<std::time_t> keys;
    keys.reserve(pulls.size());
    for (const Json& pull : pulls) keys.push_back(_created_at_key(_text_field(pull, "created_at")));
    std::vector<size_t> order(pulls.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] > keys[b]; });
    Json sorted = Json::array();
    for (size_t index : order) sorted.push_back(std::move(pulls[index]));
    return sorted;
}

void PullRequests::_show_pr(const Json& pulls) const {
    _show_items(pulls, kTitles, [](const Json& pull) -> DisplayRow {
        return {state_colour(_field(pull, "state")),
                {_state_cell(pull), mergeable_text(_field(pull, "mergeable")), _field(pull, "title"),
                 _field(pull, "html_url"), branch_text(_field(pull, "head")), branch_text(_field(pull, "base"))}};
    });
}
