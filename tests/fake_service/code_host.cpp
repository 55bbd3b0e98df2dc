/*
 * Answers a code-hosting REST API over HTTP from an in-memory data set. install() maps route
 * patterns to member functions, and guarded() wraps them so that a request first passes the token
 * check and then runs under the one mutex. List handlers filter the records, order them and cut a
 * page with page_of(); single-item handlers find a record by the captures of the path and return
 * it as JSON. Writers change the same records in place, so the lock has to cover a handler from
 * lookup to reply. The capture indexes used in the handlers follow the parenthesised groups of the
 * patterns in install().
 */
#include "code_host.h"

#include "totals.h"

#include <algorithm>
#include <chrono>

namespace {

// A non-capturing group, so matches[1] is the first path part whether or not the request carries
// the prefix.
const std::string kPrefix = "(?:/api/v5)?";
// Captures one path segment. It excludes the slash, so "/pulls/3/files" cannot be taken for a pull
// request numbered "3/files".
const std::string kPart = "([^/]+)";

// Sets status and body together, so a handler has only to return after it.
void reply(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json;charset=utf-8");
}

// Returns void so that handlers, which are void too, can refuse a request in one statement: return
// message(...).
void message(httplib::Response& response, int status, const std::string& text) {
    reply(response, status, Json{{"message", text}});
}

// Parsing runs with exceptions off, so malformed or empty text gives a discarded value, which is
// not an object. That case and a top-level array or number all become {}, and callers can use
// contains() without further checks.
Json body_of(const httplib::Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    return body.is_object() ? body : Json::object();
}

// Looks in the query first and parses the body only when that has no token. An empty token counts
// as none in either place, and a body token that is not a string is ignored.
bool authorised(const httplib::Request& request) {
    if (!request.get_param_value("access_token").empty()) return true;
    const Json body = body_of(request);
    return body.contains("access_token") && body["access_token"].is_string() &&
           !body["access_token"].get<std::string>().empty();
}

// std::stoll throws on text without leading digits and on values out of range; both end in the
// fallback. Trailing text is ignored, so "12abc" reads as 12.
long long number_param(const httplib::Request& request, const char* name, long long fallback) {
    try {
        return request.has_param(name) ? std::stoll(request.get_param_value(name)) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// One page of `items`, as the services page their lists (per_page at most 100), with the totals
// announced in the headers.
Json page_of(const std::vector<Json>& items, const httplib::Request& request, httplib::Response& response) {
    const long long page = std::max(1LL, number_param(request, "page", 1));
    // The lower bound matters as much as the upper one: per_page=0 becomes 1, and per_page=500
    // becomes 100.
    const long long per_page = std::clamp(number_param(request, "per_page", 20), 1LL, 100LL);
    // Takes the size of the whole list, before the page is cut from it.
    announce_totals(response, static_cast<long long>(items.size()), per_page);
    Json out = Json::array();
    // Capped at the list size, so a page past the end is an empty array and not an error. With 45
    // items and 20 a page, page 3 runs from 40 to 45, and page 4 starts at min(60, 45) = 45 and
    // holds nothing.
    const auto first = static_cast<size_t>(std::min<long long>((page - 1) * per_page, static_cast<long long>(items.size())));
    const auto last = std::min(items.size(), first + static_cast<size_t>(per_page));
    for (size_t i = first; i < last; ++i) out.push_back(items[i]);
    return out;
}

// Orders by the "sort" parameter (created or updated, with or without "_at") and "direction".
std::vector<Json> sorted(std::vector<Dated> items, const httplib::Request& request, const std::string& fallback_sort) {
    // The list comes in by value, so the records can be moved out below without touching the data
    // set.
    std::string sort = request.has_param("sort") ? request.get_param_value("sort") : fallback_sort;
    const bool ascending = request.get_param_value("direction") == "asc";
    // A prefix test, which accepts "updated" and "updated_at" alike. Any other word sorts by
    // creation time.
    const bool by_updated = sort.rfind("updated", 0) == 0;
    // Stable, so records with equal times keep their input order and pages cut by separate
    // requests fit together. Newest comes first unless the direction is exactly "asc".
    std::stable_sort(items.begin(), items.end(), [&](const Dated& a, const Dated& b) {
        const long long ka = by_updated ? a.updated : a.created;
        const long long kb = by_updated ? b.updated : b.created;
        // Both comparisons are strict, as std::stable_sort requires; using <= here would break its
        // ordering contract.
        return ascending ? ka < kb : ka > kb;
    });
    // Only the records go on to the reply; the numeric times served for sorting alone.
    std::vector<Json> out;
    for (auto& item : items) out.push_back(std::move(item.record));
    return out;
}

// A null user, such as the assignee of an unassigned issue, gives "", which matches no real login.
// The contains() test has to come first, because indexing a const object by a key it lacks is
// undefined.
std::string login_of(const Json& user) {
    return user.is_object() && user.contains("login") ? user["login"].get<std::string>() : "";
}

// Expects an array of user objects; an empty array gives false, so a pull request without testers
// fails a tester filter.
bool has_login(const Json& users, const std::string& login) {
    return std::any_of(users.begin(), users.end(), [&](const Json& user) { return login_of(user) == login; });
}

// Absent, null and non-string fields all read as "", which lets callers test for a missing value
// with one empty().
std::string text_field(const Json& body, const char* name) {
    return body.contains(name) && body[name].is_string() ? body[name].get<std::string>() : "";
}

// Seconds since the epoch, the unit timestamp() takes and the one Dated holds for sorting.
long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// GitCode's state verbs and Gitee's words, as the state they lead to.
std::string state_word(const std::string& state) {
    // Words not listed here pass through unchanged, "progressing" as well as "". The update
    // handlers rely on the empty string staying empty to mean that no state was sent.
    if (state == "close") return "closed";
    if (state == "reopen" || state == "opened") return "open";
    return state;
}

}  // namespace

CodeHost::CodeHost(DataSet data) : data_(std::move(data)) {}

// The returned closure keeps the this pointer, so the CodeHost must outlive the server it was
// installed on, and must not be moved or copied in its place.
httplib::Server::Handler CodeHost::guarded(Handler handler) {
    return [this, handler](const httplib::Request& request, httplib::Response& response) {
        // Reads nothing but the request, so it can run before the lock is taken.
        if (!authorised(request)) return message(response, 401, "401 Unauthorized");
        // Held until the handler returns. Handlers keep pointers into the vectors of data_, which
        // a push_back from a concurrent request could invalidate. The mutex is not recursive, so
        // no handler may lock it again.
        std::lock_guard lock(mutex_);
        (this->*handler)(request, response);
    };
}

void CodeHost::install(httplib::Server& server) {
    // Gives captures 1 and 2, owner and repository name. For "/repos/bob/lattice-ports/pulls/3"
    // they are "bob" and "lattice-ports", and the number is capture 3.
    const std::string repo = kPrefix + "/repos/" + kPart + "/" + kPart;
    server.Get(kPrefix + "/user", guarded(&CodeHost::get_user));
    server.Get(kPrefix + "/user/repos", guarded(&CodeHost::get_user_repos));
    server.Get(kPrefix + "/user/issues", guarded(&CodeHost::get_user_issues));
    server.Get(kPrefix + "/orgs/" + kPart + "/repos", guarded(&CodeHost::get_org_repos));
    server.Get(repo + "/pulls", guarded(&CodeHost::get_pulls));
    server.Get(repo + "/pulls/" + kPart, guarded(&CodeHost::get_pull));
    server.Get(repo + "/pulls/" + kPart + "/files", guarded(&CodeHost::get_pull_files));
    server.Get(repo + "/issues/" + kPart, guarded(&CodeHost::get_issue));
    // The kind is a capturing group here, which moves the number to capture 4. The POST route for
    // comments has the same shape.
    server.Get(repo + "/(issues|pulls)/" + kPart + "/comments", guarded(&CodeHost::get_comments));
    server.Post(repo + "/forks", guarded(&CodeHost::create_fork));
    // Creating and updating an issue name only the owner in the path; the repository comes in the
    // body as "repo". In the PATCH route below, capture 2 is therefore the issue number.
    server.Post(kPrefix + "/repos/" + kPart + "/issues", guarded(&CodeHost::create_issue));
    server.Patch(kPrefix + "/repos/" + kPart + "/issues/" + kPart, guarded(&CodeHost::update_issue));
    server.Post(repo + "/pulls", guarded(&CodeHost::create_pull));
    server.Patch(repo + "/pulls/" + kPart, guarded(&CodeHost::update_pull));
    // Non-capturing, so the number stays capture 3, where no_content() reads it.
    server.Post(repo + "/pulls/" + kPart + "/(?:review|test)", guarded(&CodeHost::no_content));
    server.Patch(repo + "/pulls/" + kPart + "/(?:assignees|testers)", guarded(&CodeHost::no_content));
    server.Put(repo + "/pulls/" + kPart + "/merge", guarded(&CodeHost::merge_pull));
    server.Post(repo + "/(issues|pulls)/" + kPart + "/comments", guarded(&CodeHost::create_comment));
    // Runs for error statuses, including those the handlers set themselves. The test for an empty
    // body keeps their messages, while a path that no route matched gets a JSON body with its
    // status unchanged.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) reply(response, response.status, Json{{"error", "404 Not Found"}});
    });
}

void CodeHost::get_user(const httplib::Request&, httplib::Response& response) { reply(response, 200, data_.user); }

// Sorting by name and sorting by date have opposite defaults: names ascend unless the direction is
// "desc", dates descend unless it is "asc".
void CodeHost::get_user_repos(const httplib::Request& request, httplib::Response& response) {
    const std::string sort = request.has_param("sort") ? request.get_param_value("sort") : "full_name";
    std::vector<Json> repos;
    if (sort == "full_name") {
        for (const auto& repo : data_.user_repos) repos.push_back(repo.record);
        std::sort(repos.begin(), repos.end(), [](const Json& a, const Json& b) { return a["full_name"] < b["full_name"]; });
        if (request.get_param_value("direction") == "desc") std::reverse(repos.begin(), repos.end());
    } else {
        // Reached only when the request has a "sort" parameter other than full_name, so sorted()
        // reads that parameter and not the fallback.
        repos = sorted(data_.user_repos, request, "created");
    }
    reply(response, 200, page_of(repos, request, response));
}

void CodeHost::get_org_repos(const httplib::Request& request, httplib::Response& response) {
    // find() and not operator[], which would add an empty organisation for each unknown name and
    // turn the 404 into an empty list.
    const auto org = data_.org_repos.find(request.matches[1]);
    if (org == data_.org_repos.end()) return message(response, 404, "Not Found Organization");
    reply(response, 200, page_of(org->second, request, response));
}

// Without parameters this lists the open issues assigned to the user. A filter other than
// "assigned" or "created" applies no test on people.
void CodeHost::get_user_issues(const httplib::Request& request, httplib::Response& response) {
    const std::string filter = request.has_param("filter") ? request.get_param_value("filter") : "assigned";
    const std::string state = request.has_param("state") ? request.get_param_value("state") : "open";
    std::vector<Dated> chosen;
    for (const auto& issue : data_.issues) {
        const Json& record = issue.record;
        // Compares the exact word, so "open" leaves out issues that are "progressing" or
        // "processing"; "all" skips the test.
        if (state != "all" && record["state"] != state) continue;
        if (filter == "assigned" && login_of(record["assignee"]) != kLogin) continue;
        if (filter == "created" && login_of(record["user"]) != kLogin) continue;
        chosen.push_back(issue);
    }
    reply(response, 200, page_of(sorted(chosen, request, "created"), request, response));
}

void CodeHost::get_pulls(const httplib::Request& request, httplib::Response& response) {
    const std::string name = std::string(request.matches[1]) + "/" + std::string(request.matches[2]);
    // Must come before the lookup in data_.pulls, where operator[] makes an empty list for a new
    // name. A known repository without pull requests thus gives an empty page, and an unknown one
    // a 404.
    if (!data_.repos_by_name.count(name)) return message(response, 404, "Not Found Project");
    const std::string state = request.has_param("state") ? request.get_param_value("state") : "open";
    std::vector<Dated> chosen;
    for (const auto& pull : data_.pulls[name]) {
        const Json& record = pull.record;
        if (state != "all" && record["state"] != state) continue;
        // The people filters add up: a pull request has to pass each one that the request carries.
        if (request.has_param("author") && login_of(record["user"]) != request.get_param_value("author")) continue;
        if (request.has_param("assignee") && !has_login(record["assignees"], request.get_param_value("assignee")))
            continue;
        if (request.has_param("tester") && !has_login(record["testers"], request.get_param_value("tester"))) continue;
        chosen.push_back(pull);
    }
    reply(response, 200, page_of(sorted(chosen, request, "created"), request, response));
}

// The pointer leads into the vector of that repository and is good only until the next push_back
// there, so use it under the lock. Numbers are compared as text: "07" does not find number 7. An
// unknown repository gives nullptr as well.
Dated* CodeHost::find_pull(const std::string& repo_name, const std::string& number) {
    for (auto& pull : data_.pulls[repo_name])
        if (std::to_string(pull.record["number"].get<int>()) == number) return &pull;
    return nullptr;
}

// Looks at owner and number only, not at the repository name; get_issue() and create_comment()
// compare the name themselves. Issue numbers are strings and are matched case-sensitively.
Dated* CodeHost::find_issue(const std::string& owner, const std::string& number) {
    for (auto& issue : data_.issues)
        if (issue.record["number"] == number && issue.record["repository"]["namespace"]["path"] == owner) return &issue;
    return nullptr;
}

void CodeHost::get_pull(const httplib::Request& request, httplib::Response& response) {
    const Dated* pull = find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), request.matches[3]);
    if (pull == nullptr) return message(response, 404, "Not Found");
    reply(response, 200, pull->record);
}

// Every pull request changes the same two files, one in each form the services give a patch in: the
// hunks as a text (the API's description), and an object holding them (what gitee sends).
void CodeHost::get_pull_files(const httplib::Request& request, httplib::Response& response) {
    const Dated* pull = find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), request.matches[3]);
    if (pull == nullptr) return message(response, 404, "Not Found");
    // The two entries differ in more than the patch: the first has a status and numeric counts,
    // the second a null status and counts as strings. The counts agree with the hunks: in the
    // first, two added lines and one removed turn 3 old lines into 4 new ones.
    const std::vector<Json> files = {
        Json{{"filename", "src/paths.c"}, {"status", "modified"}, {"additions", 2}, {"deletions", 1},
             {"patch", "@@ -10,3 +10,4 @@ int open_path(const char *path)\n {\n-    return open(path);\n"
                       "+    char quoted[PATH_MAX];\n+    return open(quote(path, quoted));\n }\n"}},
        Json{{"filename", "tests/paths_test.c"}, {"status", nullptr}, {"additions", "3"}, {"deletions", "0"},
             {"patch", Json{{"diff", "@@ -0,0 +1,3 @@\n+#include \"paths.h\"\n+\n+int main(void) { return 0; }\n"},
                            {"old_path", "tests/paths_test.c"}, {"new_path", "tests/paths_test.c"},
                            {"new_file", true}, {"deleted_file", false}, {"renamed_file", false}, {"too_large", false}}}},
    };
    reply(response, 200, page_of(files, request, response));
}

void CodeHost::get_issue(const httplib::Request& request, httplib::Response& response) {
    const Dated* issue = find_issue(request.matches[1], request.matches[3]);
    // An issue found by owner and number but asked for under another repository of that owner is a
    // 404.
    if (issue == nullptr || issue->record["repository"]["path"] != std::string(request.matches[2]))
        return message(response, 404, "Not Found");
    reply(response, 200, issue->record);
}

// Every issue and pull request has the same number of comments, generated when asked for.
void CodeHost::get_comments(const httplib::Request& request, httplib::Response& response) {
    const std::string number = request.matches[4];
    const bool issue = std::string(request.matches[3]) == "issues";
    const bool found = issue ? find_issue(request.matches[1], number) != nullptr
                             : find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), number) != nullptr;
    if (!found) return message(response, 404, "Not Found");
    // The seed depends on the number alone, so requests for successive pages cut them from the
    // same generated list. The remainder keeps it below 100000.
    const long long seed = static_cast<long long>(std::hash<std::string>{}(number) % 100000);
    reply(response, 200, page_of(item_comments(data_.comments_per_item, seed), request, response));
}

// The name comes from "path" or else from the parent, the owner from "organization" or else from
// the user. In the generated data, forking src-kestrune/openssl with an empty body is a 400,
// because the user already has a fork of that name.
void CodeHost::create_fork(const httplib::Request& request, httplib::Response& response) {
    const auto parent = data_.repos_by_name.find(std::string(request.matches[1]) + "/" + std::string(request.matches[2]));
    if (parent == data_.repos_by_name.end()) return message(response, 404, "Not Found Project");
    const Json body = body_of(request);
    std::string name = text_field(body, "path");
    if (name.empty()) name = parent->second["path"];
    const std::string owner = text_field(body, "organization").empty() ? kLogin : text_field(body, "organization");
    if (data_.repos_by_name.count(owner + "/" + name)) return message(response, 400, "已经存在同名的仓库: " + owner + "/" + name);
    Json fork = repository(owner, name, true, now_seconds());
    // repository() builds a plain repository, so the fork mark and a copy of the parent are set
    // afterwards, before the record is copied into the data set.
    fork["fork"] = true;
    fork["parent"] = parent->second;
    data_.repos_by_name[owner + "/" + name] = fork;
    // get_user_repos() reads user_repos and not the index by name, so a fork of the user's own has
    // to go into both.
    if (owner == kLogin) data_.user_repos.push_back(Dated{fork, now_seconds(), now_seconds()});
    reply(response, 201, fork);
}

void CodeHost::create_issue(const httplib::Request& request, httplib::Response& response) {
    const Json body = body_of(request);
    const std::string repo_name = std::string(request.matches[1]) + "/" + text_field(body, "repo");
    // Checked before the repository, so a request that lacks a title gets 400 even when the
    // repository is unknown too.
    if (text_field(body, "title").empty()) return message(response, 400, "title is missing");
    const auto repo = data_.repos_by_name.find(repo_name);
    if (repo == data_.repos_by_name.end()) return message(response, 404, "Not Found Project");
    // The number uses the counter before the increment and the id below uses it after. With the
    // counter at 49, the number is issue_number(49) and the id 12000050.
    const std::string number = issue_number(data_.next_issue++);
    const long long created = now_seconds();
    Json issue = {{"id", 12000000 + data_.next_issue},
                  {"url", "/repos/" + repo_name + "/issues/" + number},
                  {"html_url", "https://code.example.com/" + repo_name + "/issues/" + number},
                  {"number", number},
                  {"state", "open"},
                  {"title", body["title"]},
                  {"body", body.contains("body") ? body["body"] : Json(nullptr)},
                  {"user", user_map(kLogin)},
                  {"assignee", text_field(body, "assignee").empty() ? Json(nullptr) : user_map(text_field(body, "assignee"))},
                  {"repository", {{"id", repo->second["id"]},
                                  {"full_name", repo_name},
                                  {"path", repo->second["path"]},
                                  {"name", repo->second["name"]},
                                  {"namespace", repo->second["namespace"]}}},
                  {"labels", Json::array()},
                  {"issue_state", "待办"},
                  {"created_at", timestamp(created)},
                  {"updated_at", timestamp(created)}};
    // Dated repeats as numbers the times that the record holds as text; sorted() uses the numbers.
    data_.issues.push_back(Dated{issue, created, created});
    reply(response, 201, issue);
}

void CodeHost::update_issue(const httplib::Request& request, httplib::Response& response) {
    Dated* issue = find_issue(request.matches[1], request.matches[2]);
    const Json body = body_of(request);
    // "repo" is optional here. When it is sent it must equal the path of the issue's repository,
    // and a value that is not a string never does.
    if (issue == nullptr || (body.contains("repo") && issue->record["repository"]["path"] != body["repo"]))
        return message(response, 404, "Not Found");
    // An absent or null field leaves the old value, while an empty string replaces it.
    for (const char* field : {"title", "body"})
        if (body.contains(field) && !body[field].is_null()) issue->record[field] = body[field];
    if (!text_field(body, "state").empty()) issue->record["state"] = state_word(text_field(body, "state"));
    // Both forms of the time have to change together: the number orders the lists and the text is
    // what the client reads.
    issue->updated = now_seconds();
    issue->record["updated_at"] = timestamp(issue->updated);
    reply(response, 200, issue->record);
}

void CodeHost::create_pull(const httplib::Request& request, httplib::Response& response) {
    const std::string name = std::string(request.matches[1]) + "/" + std::string(request.matches[2]);
    const auto repo = data_.repos_by_name.find(name);
    if (repo == data_.repos_by_name.end()) return message(response, 404, "Not Found Project");
    const Json body = body_of(request);
    // The first missing field in this order is the one named in the answer.
    for (const char* field : {"title", "head", "base"})
        if (text_field(body, field).empty()) return message(response, 400, std::string(field) + " is missing");
    auto& pulls = data_.pulls[name];
    // Relies on the list being in rising order of number, which holds because new pull requests
    // are appended: after 42 comes 43, and an empty list starts at 1.
    const int number = pulls.empty() ? 1 : pulls.back().record["number"].get<int>() + 1;
    const std::string head = text_field(body, "head");
    const size_t colon = head.find(':');
    // "bob:fix" means branch fix of bob; a head without a colon is a branch of the owner in the
    // path.
    const std::string head_owner = colon == std::string::npos ? std::string(request.matches[1]) : head.substr(0, colon);
    const std::string head_branch = colon == std::string::npos ? head : head.substr(colon + 1);
    // The fork is looked up under the name of the base repository. If there is none, the record
    // below carries the base repository as its head.
    const auto head_repo = data_.repos_by_name.find(head_owner + "/" + std::string(request.matches[2]));
    const long long created = now_seconds();
    Json pull = {{"id", 9990000 + number},
                 {"url", "/repos/" + name + "/pulls/" + std::to_string(number)},
                 {"html_url", "https://code.example.com/" + name + "/pulls/" + std::to_string(number)},
                 {"number", number},
                 {"state", "open"},
                 {"title", body["title"]},
                 {"body", body.contains("body") ? body["body"] : Json(nullptr)},
                 {"user", user_map(kLogin)},
                 {"assignees", Json::array()},
                 {"testers", Json::array()},
                 {"mergeable", nullptr},
                 {"draft", false},
                 {"head", {{"label", head_branch}, {"ref", head_branch}, {"user", user_map(head_owner)},
                           {"repo", head_repo == data_.repos_by_name.end() ? repo->second : head_repo->second}}},
                 {"base", {{"label", body["base"]}, {"ref", body["base"]}, {"repo", repo->second}}},
                 {"created_at", timestamp(created)},
                 {"updated_at", timestamp(created)}};
    pulls.push_back(Dated{pull, created, created});
    reply(response, 201, pull);
}

void CodeHost::update_pull(const httplib::Request& request, httplib::Response& response) {
    Dated* pull = find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), request.matches[3]);
    if (pull == nullptr) return message(response, 404, "Not Found");
    const Json body = body_of(request);
    for (const char* field : {"title", "body"})
        if (body.contains(field) && !body[field].is_null()) pull->record[field] = body[field];
    const std::string state = state_word(text_field(body, "state"));
    // Merged is final: any state sent for such a pull request is refused. A request without a
    // state can still change its title or body.
    if (!state.empty() && pull->record["state"] == "merged") return message(response, 400, "Pull Request 已经合并");
    if (!state.empty()) pull->record["state"] = state;
    pull->updated = now_seconds();
    pull->record["updated_at"] = timestamp(pull->updated);
    reply(response, 200, pull->record);
}

// Serves the review, test, assignees and testers routes. It checks that the pull request exists
// and answers 204 without storing anything.
void CodeHost::no_content(const httplib::Request& request, httplib::Response& response) {
    if (find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), request.matches[3]) == nullptr)
        return message(response, 404, "Not Found");
    response.status = 204;
}

void CodeHost::merge_pull(const httplib::Request& request, httplib::Response& response) {
    Dated* pull = find_pull(std::string(request.matches[1]) + "/" + std::string(request.matches[2]), request.matches[3]);
    if (pull == nullptr) return message(response, 404, "Not Found");
    // Only an open pull request can be merged, so a second merge gets 405.
    if (pull->record["state"] != "open") return message(response, 405, "Pull Request 已经合并或关闭");
    pull->record["state"] = "merged";
    // Pull requests from create_pull() have no head sha. Indexing the non-const record then adds
    // the key as null, is_string() fails and the reply carries "0".
    reply(response, 200, Json{{"sha", pull->record["head"]["sha"].is_string() ? pull->record["head"]["sha"] : Json("0")},
                              {"merged", true},
                              {"message", "Pull Request 已成功合并"}});
}

// A comment on an issue or a pull request that exists; an empty text is refused, as the services do.
void CodeHost::create_comment(const httplib::Request& request, httplib::Response& response) {
    const std::string owner = request.matches[1];
    const std::string name = owner + "/" + std::string(request.matches[2]);
    const std::string kind = request.matches[3];
    const std::string number = request.matches[4];
    const Dated* item = kind == "pulls" ? find_pull(name, number) : find_issue(owner, number);
    // Only issues need the name compared here, since find_pull() already searched by the full
    // repository name.
    if (item == nullptr || (kind == "issues" && item->record["repository"]["path"] != std::string(request.matches[2])))
        return message(response, 404, "Not Found");
    const Json body = body_of(request);
    if (text_field(body, "body").empty()) return message(response, 400, "body is missing");
    const long long id = data_.next_comment++;
    const std::string created = timestamp(now_seconds());
    Json comment = {{"id", id},
                    {"body", body["body"]},
                    {"user", user_map(kLogin)},
                    {"html_url", std::string(item->record["html_url"]) + "#note_" + std::to_string(id)},
                    {"created_at", created},
                    {"updated_at", created}};
    data_.comments[name + "/" + kind + "/" + number].push_back(comment);
    reply(response, 201, comment);
}
