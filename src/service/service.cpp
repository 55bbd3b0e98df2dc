/*
 * Turns the service profile and the account into requests: it builds addresses, puts the token in
 * the query or the body, and passes the calls to the request layer. The settings are read at the
 * first call of settings() and kept, while addresses and the token are looked up at each use. For
 * listings it makes the loops and the scheduler that PageLoops runs; for git it makes the
 * environment entries that carry the token.
 */
#include "service/service.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "api/address.h"
#include "api/token.h"
#include "conf_store/conf_values.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "text/base64.h"
#include "text/percent.h"

namespace {

// The current user's record, read as the one item of a list, whose fields the reader reads like
// those of a page's items: what is not read is only checked, never turned into values.
Page read_user(const std::string& body, const std::string& shown_address) {
    static const FieldPlan kUserPlan({"login"});
    Page user = read_record(body, shown_address, kUserPlan);
    if (user.size() != 1) throw UnreadableAnswer("the answer of " + shown_address + " is not JSON");
    return user;
}

// api_url and the path after exactly one "/".
std::string below_api(const std::string& api_url, const std::string& path) {
    // One slash is taken from each side and one put between: "base/" and "/user" give "base/user".
    const std::string base = api_url.ends_with('/') ? api_url.substr(0, api_url.size() - 1) : api_url;
    return base + "/" + (path.starts_with('/') ? path.substr(1) : path);
}

}  // namespace

Service::Service(const ReadConfYaml& conf, const Account& account, RequestsApi& requests)
    : conf_(conf), account_(account), requests_(requests) {}

const CommandSettings& Service::settings() {
    // When reading the settings throws, settings_ stays empty and the next call tries again.
    if (!settings_) {
        settings_ = std::make_unique<CommandSettings>(conf_, account_);
        try {
            token();
        } catch (...) {
            // A token that cannot be used ends the command where it is first needed.
        }
    }
    return *settings_;
}

const std::string& Service::token() const {
    const std::string& token = account_.token();
    // Keeps the request layer's token the same as the account's. Code that needs the token gets it
    // through here, so the request layer has it before the request is sent.
    if (requests_.token() != token) requests_.use_token(token);
    return token;
}

std::string Service::address(const std::string& key, const std::vector<std::string>& values,
                             const std::string& query) const {
    return build_address(conf_, conf_text(conf_.get("api_url"), "api_url"), key, values, query);
}

std::string Service::read_address(const std::string& key, const std::vector<std::string>& values,
                                  const std::string& tail) const {
    // The token's query comes first, so a tail has to bring its own leading "&".
    return address(key, values, token_query(token()) + tail);
}

std::string Service::web_url() const { return conf_text(conf_.get("html_url"), "html_url"); }

std::string Service::page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                                  const std::string& tail) const {
    return paged(read_address(key, values), page) + tail;
}

// The address must already have a query, since the parameters are joined with "&". Call settings()
// before this: until then per_page is written as 0.
std::string Service::paged(const std::string& address, long long page) const {
    const long long per_page = settings_ ? settings_->per_page : 0;
    return address + "&page=" + std::to_string(page) + "&per_page=" + std::to_string(per_page);
}

RequestsApi::GetResult Service::get(const std::string& address) {
    // The ticket is not compared with the answer's, so no other request may be under way when this
    // is called.
    requests_.start_get(address);
    RequestsApi::GetResult got = requests_.next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    return got;
}

std::string Service::get_record(const std::string& key, const std::vector<std::string>& values) {
    return requests_.requests_get_json_text(read_address(key, values));
}

CheckedAnswer Service::get_checked(const std::string& address) {
    RequestsApi::GetResult got = get(address);
    return check_answer(std::move(got.body), shown_address(address));
}

Page Service::get_user() {
    const std::string user = read_address("user", {});
    return read_user(get(user).body, shown_address(user));
}

PageLoops::Loop Service::user_loop() const {
    PageLoops::Loop loop;
    // Built before anything is sent: without its template the run ends before any request.
    std::string user;
    try {
        user = read_address("user", {});
    } catch (...) {
        // Kept rather than thrown, so that the run reports it at this loop's turn, after the
        // results of the loops before it.
        loop.failure = std::current_exception();
        return loop;
    }
    loop.single = true;
    // The page number is ignored: a single loop asks for page 1 and nothing more.
    loop.address = [user](long long) { return user; };
    loop.read = [](std::string body, const std::string& shown, size_t) {
        return PageLoops::PageItems{read_user(body, shown), true};
    };
    return loop;
}

PageLoops::Loop Service::list_loop(const std::string& address, const FieldPlan& plan) {
    // Reading the settings here also gives paged its per_page. A value below 1 is refused because
    // no page could then count as the last one, and the page totals are divided by it.
    const long long per_page = settings().per_page;
    if (per_page < 1) throw std::runtime_error("per_page of the service profile must be at least 1");
    PageLoops::Loop loop;
    // The loop holds this service and the plan by reference; both must live until the run is over.
    loop.address = [this, address](long long page) { return paged(address, page); };
    loop.read = [per_page, &plan](std::string body, const std::string& shown_address, size_t items) {
        Page page = read_page(std::move(body), shown_address, plan, {.expected_items = items});
        if (page.root.kind != Field::Kind::list)
            throw UnreadableAnswer("the answer of " + shown_address + " is not a list");
        // At 100 per page, 99 items or none end the loop, while exactly 100 ask for one more page,
        // which may turn out empty. Taken before the page is moved away.
        const bool last = static_cast<long long>(page.size()) < per_page;
        return PageLoops::PageItems{std::move(page), last};
    };
    return loop;
}

// Decides where a write's token goes: the caller's choice if given, else the service's rule. Pass
// the returned place on to write, which adds the token to the address only for the query; that way
// it is sent once.
Service::TokenIn Service::token_field(Json& body, std::optional<TokenIn> where) const {
    const TokenIn place = where.value_or(rules().write_token == TokenPlace::body ? TokenIn::body : TokenIn::query);
    if (place == TokenIn::body) place_token(body, token());
    return place;
}

std::string Service::write(Write method, const std::string& key, const std::vector<std::string>& values,
                           const Json& body, TokenIn token_in) {
    // With the token in the body, token_field has already put it there and the address gets no
    // query.
    const std::string target = address(key, values, token_in == TokenIn::query ? token_query(token()) : "");
    switch (method) {
        case Write::post: return requests_.requests_post(target, body);
        case Write::patch: return requests_.requests_patch(target, body);
        case Write::put: return requests_.requests_put(target, body);
        case Write::del: return requests_.requests_delete(target, body);
    }
    throw std::logic_error("unknown write");
}

Service::RawRequest Service::raw_request(const std::string& method, const std::string& path,
                                         const std::vector<std::pair<std::string, std::string>>& fields) const {
    const size_t mark = path.find('?');
    const std::string query = mark == std::string::npos ? "" : path.substr(mark + 1);
    RawRequest request{below_api(conf_text(conf_.get("api_url"), "api_url"), path.substr(0, mark)), Json()};
    const bool read = method == ApiMethod::GET;
    const bool has_body = !read && method != ApiMethod::DELETE;
    // POST, PATCH and PUT follow the service's rule for the token; GET and DELETE always carry it
    // in the query. The path's own query is kept in both cases, after the token when there is one:
    // "/user?x=1" ends in the token's query and "&x=1".
    if (has_body && rules().write_token == TokenPlace::body) {
        request.body = Json::object();
        place_token(request.body, token());
        if (!query.empty()) request.address += "?" + query;
    } else {
        request.address += token_query(token()) + (query.empty() ? "" : "&" + query);
    }
    for (const auto& [key, value] : fields) {
        // A read has no body, so its fields join the address, and a key given twice appears twice.
        // For the other methods fields become strings in the body, where the last value of a
        // repeated key wins.
        if (read) {
            request.address += "&" + percent_encoded(key) + "=" + percent_encoded(value);
            continue;
        }
        if (request.body.is_null()) request.body = Json::object();
        request.body[key] = value;
    }
    // A POST, PATCH or PUT without fields still sends an empty object; a DELETE without fields
    // keeps a null body.
    if (has_body && request.body.is_null()) request.body = Json::object();
    return request;
}

std::string Service::send(const std::string& method, const std::string& address, const Json& body) {
    if (method == ApiMethod::POST) return requests_.requests_post(address, body);
    if (method == ApiMethod::PATCH) return requests_.requests_patch(address, body);
    if (method == ApiMethod::PUT) return requests_.requests_put(address, body);
    // Every method other than the three above ends up here as a delete, so a GET must be handled
    // by the caller beforehand.
    return requests_.requests_delete(address, body);
}

PageLoops Service::page_loops(long long max_pages) {
    const CommandSettings& given = settings();
    return PageLoops(requests_, given.parallel(), given.per_page, max_pages, given.streams());
}

std::string Service::web_address() const {
    const Json web = conf_.get("html_url", "", "", false);
    // A missing or non-text value gives an empty address, which git_environment takes as nothing
    // to add. Trailing slashes go, so that callers can add exactly one.
    std::string text = web.is_string() ? web.get<std::string>() : "";
    while (text.ends_with('/')) text.pop_back();
    return text;
}

std::vector<std::string> Service::git_environment(const std::string& address) const {
    const std::string web = web_address();
    // The slash in the comparison matters: without it, a host whose name merely begins with the
    // same text would match and be sent the token.
    if (web.empty() || !address.starts_with(web + "/")) return {};
    // Entries of the user's own come first; ours follows them.
    long long count = 0;
    if (const char* given = std::getenv("GIT_CONFIG_COUNT")) {
        const std::string text = given;
        // Only one to five digits are accepted; anything else counts as no entries, which also
        // keeps stoll from throwing.
        if (!text.empty() && text.size() < 6 && std::all_of(text.begin(), text.end(), ::isdigit)) count = std::stoll(text);
    }
    // git numbers these entries from 0, so the old count is the new entry's number: with 2 given,
    // the count becomes 3 and the entry is KEY_2 with VALUE_2. The key names the web address, so
    // git sends the header only to addresses below it.
    const std::string n = std::to_string(count);
    return {"GIT_CONFIG_COUNT=" + std::to_string(count + 1), "GIT_CONFIG_KEY_" + n + "=http." + web + "/.extraHeader",
            "GIT_CONFIG_VALUE_" + n + "=Authorization: Basic " + base64_encode("oauth2:" + token())};
}
