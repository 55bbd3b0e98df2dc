#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/answer.h"
#include "api/requests_api.h"
#include "conf_store/account.h"
#include "conf_store/read_conf_yaml.h"
#include "json/json_text.h"
#include "service/command_settings.h"
#include "service/page_loops.h"

// The code-hosting service as the commands see it: an operation of the profile and its values in,
// answers out. Here alone the token meets an address or a body, by the service's rules; commands
// name operations, give values and bodies, and never see the token.
class Service {
public:
    Service(const ReadConfYaml& conf, const Account& account, RequestsApi& requests);

    // The settings of a listing or management command, read once; a command asks for them when it
    // is built, so that a missing one ends it before anything is sent. From then on the request
    // layer hides the token from every message.
    const CommandSettings& settings();
    const ServiceRules& rules() const { return account_.rules(); }
    const Account& account() const { return account_; }

    // The address of operation `key` with its placeholders filled, the token first in its query,
    // then `tail` ("&name=value...").
    std::string read_address(const std::string& key, const std::vector<std::string>& values,
                             const std::string& tail = "") const;
    // The service's web address, where its pages for people stand (the profile's html_url).
    std::string web_url() const;
    // The current user's address.
    std::string user_address() const { return read_address("user", {}); }
    // Page `page` of operation `key`, of the profile's page size.
    std::string page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                             const std::string& tail = "") const;
    // `address` (a read address) with the page parameters of page `page` added.
    std::string paged(const std::string& address, long long page) const;

    // The single GET of an address; its failure is thrown.
    RequestsApi::GetResult get(const std::string& address);
    // The record of operation `key`, in the program's compact JSON form, every integer exactly as
    // received.
    std::string get_record(const std::string& key, const std::vector<std::string>& values);
    // The answer at `address`, its grammar checked.
    CheckedAnswer get_checked(const std::string& address);
    // The current user's record, read as the one item of a page with its login.
    Page get_user();
    // The current-user request as a loop of the page loops: its result holds the record as one item.
    PageLoops::Loop user_loop() const;
    // The pages of the list at `address` (a read address) as a loop of the page loops, each read by
    // `plan` (which outlives the loop); a page that is no list ends it, and the first with fewer than
    // per_page items is its last.
    PageLoops::Loop list_loop(const std::string& address, const FieldPlan& plan);

    // Where a write carries the token: in the body, in the place of the body where the command asks
    // for it (token_field), or in the query of its address.
    enum class TokenIn { query, body };
    // The token as `body`'s next field when `where` is body, or when the service's rules take it
    // there; says where it went.
    TokenIn token_field(Json& body, std::optional<TokenIn> where = std::nullopt) const;
    enum class Write { post, patch, put, del };
    // A write of operation `key`; a text `body` goes as it is, anything else as compact JSON.
    std::string write(Write method, const std::string& key, const std::vector<std::string>& values,
                      const Json& body, TokenIn token);

    // `vantle api`: a request to PATH below the API's address (PATH may carry a query), the token
    // placed as the other requests of `method` place it, and the fields in the query of a read or
    // the body of a write.
    struct RawRequest {
        std::string address;
        Json body;  // null: none
    };
    RawRequest raw_request(const std::string& method, const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& fields) const;
    std::string send(const std::string& method, const std::string& address, const Json& body);

    // Page loops of the profile's page size and the run's number of requests under way.
    PageLoops page_loops(long long max_pages = PageLoops::kMaxPages);

    // The environment entries that give git the token for a fetch from `address`, scoped to the
    // service's own web host (the profile's html_url) through git's configuration from the
    // environment: never on a command line or in a file. None for an address elsewhere.
    std::vector<std::string> git_environment(const std::string& address) const;
    // The service's web host, as the profile's html_url gives it; empty when it has none.
    std::string web_address() const;

    std::string hide(std::string text) const { return requests_.hide(std::move(text)); }
    std::string shown_address(const std::string& address) const { return requests_.shown_address(address); }

private:
    // The token, handed to the request layer on first use so that its messages hide it.
    const std::string& token() const;
    std::string address(const std::string& key, const std::vector<std::string>& values, const std::string& query) const;

    const ReadConfYaml& conf_;
    const Account& account_;
    RequestsApi& requests_;
    std::unique_ptr<CommandSettings> settings_;
};
