#include "manager/pull.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "constants/vocabulary.h"
#include "exception.h"
#include "manager/item_view.h"
#include "manager/pull_checkout.h"
#include "manager/pull_diff.h"

// A write whose body is one fixed field (then the token on gitee), on the pull request's
// user/repo/number address.
struct FixedPullWrite {
    const char* key;
    Service::Write method;
    const char* field;
    const char* value;
};

namespace {

// "true" is sent as text, not as a JSON boolean.
constexpr FixedPullWrite kClose{"user_repo_pulls_number", Service::Write::patch, "state", "closed"};
constexpr FixedPullWrite kOpen{"user_repo_pulls_number", Service::Write::patch, "state", "open"};
constexpr FixedPullWrite kReviewPass{"user_repo_pulls_review", Service::Write::post, "force", "true"};
constexpr FixedPullWrite kReviewReset{"user_repo_pulls_assignees", Service::Write::patch, "reset_all", "true"};
constexpr FixedPullWrite kTestPass{"user_repo_pulls_test", Service::Write::post, "force", "true"};
constexpr FixedPullWrite kTestReset{"user_repo_pulls_testers", Service::Write::patch, "reset_all", "true"};
constexpr FixedPullWrite kMerge{"user_repo_pulls_merge", Service::Write::put, "merge_method", "merge"};

}  // namespace

Pull::Pull(const PullOptions& options, Context& ctx) : ManagerBase(options, ctx), options_(options) {}

void Pull::run() {
    // Each word's operation, and what a terminal is told it did (nothing for a read); review and
    // test say which form ran. A new word is a row here: its operation may be written in place.
    struct Word {
        std::string (*operation)(Pull&);
        const char* done;
    };
    static const std::map<std::string, Word> words = {
        {PullsCommand::CREATE, {[](Pull& pull) { return pull._create_pull_request(); }, "created pull request"}},
        {PullsCommand::UPDATE, {[](Pull& pull) { return pull._update_pull_request(); }, "updated pull request"}},
        {PullsCommand::CLOSE, {[](Pull& pull) { return pull._close_pull_request(); }, "closed pull request"}},
        {PullsCommand::OPEN, {[](Pull& pull) { return pull._open_pull_request(); }, "reopened pull request"}},
        {PullsCommand::REVIEW, {[](Pull& pull) { return pull._review_pull_request(); }, "the review of pull request"}},
        {PullsCommand::TEST, {[](Pull& pull) { return pull._test_pull_request(); }, "the test of pull request"}},
        {PullsCommand::MERGE, {[](Pull& pull) { return pull._merge_pull_request(); }, "merged pull request"}},
        {PullsCommand::GET, {[](Pull& pull) { return pull._get_pull_request(); }, ""}},
        {PullsCommand::COMMENT, {[](Pull& pull) { return pull._comment_pull_request(); }, "commented"}},
    };
    const std::string cmd = _address_text(options_.cmd);
    // Not a request of their own: a diff of the pull request's files, and its head in a local branch.
    if (cmd == PullsCommand::DIFF) return PullDiff(options_, ctx_).run();
    if (cmd == PullsCommand::CHECKOUT) return PullCheckout(options_, ctx_).run();
    if (cmd == PullsCommand::VIEW)
        return ItemView(ItemView::Kind::pull_request, _values(_numbered()), options_, ctx_).run();
    const auto it = words.find(cmd);
    if (it == words.end()) throw std::invalid_argument("unknown pull request command: " + cmd);
    // A created pull request has no number to look it up by: its repository's listing shows it.
    const std::string look =
        cmd == PullsCommand::CREATE
            ? "vantle show pr -name " + _address_text(options_.user) + "/" + _address_text(options_.repo)
        : cmd == PullsCommand::COMMENT
            ? _comments_look("pulls", _numbered())
            : _command_line("pull -cmd get",
                            {{"user", options_.user}, {"repo", options_.repo}, {"number", options_.number}});
    const std::string result = _made([&] { return it->second.operation(*this); }, look);
    _show_result(result);
    std::string done = it->second.done;
    if (cmd == PullsCommand::REVIEW || cmd == PullsCommand::TEST)
        done = (options_.state == PullsCommand::PASS ? "passed " : "reset ") + done;
    // What was created has no number of the command line; a comment is named by its address alone.
    _tell_done(done, result, cmd != PullsCommand::COMMENT, cmd == PullsCommand::CREATE ? std::nullopt : options_.number);
}

std::string Pull::_create_pull_request() {
    Json body = Json::object();
    body["title"] = _option(options_.title);
    body["head"] = _option(options_.head);
    body["base"] = _option(options_.base);
    const Service::TokenIn token = ctx_.service.token_field(body);
    if (_given(options_.body)) body["body"] = _option(options_.body);
    return ctx_.service.write(Service::Write::post, "user_repo_pulls", _values({options_.user, options_.repo}), body,
                              token);
}

// Unlike create, update always sends body: the empty text and null included.
std::string Pull::_update_pull_request() {
    Json body = Json::object();
    body["body"] = _option(options_.body);
    const Service::TokenIn token = ctx_.service.token_field(body);
    return ctx_.service.write(Service::Write::patch, "user_repo_pulls_number", _values(_numbered()), body, token);
}

std::string Pull::_close_pull_request() { return _fixed_write(kClose); }

std::string Pull::_open_pull_request() { return _fixed_write(kOpen); }

std::string Pull::_review_pull_request() {
    return _by_state(&Pull::_review_pass_pull_request, &Pull::_review_reset_pull_request, "review");
}

std::string Pull::_review_pass_pull_request() { return _fixed_write(kReviewPass); }

std::string Pull::_review_reset_pull_request() { return _fixed_write(kReviewReset); }

std::string Pull::_test_pull_request() {
    return _by_state(&Pull::_test_pass_pull_request, &Pull::_test_reset_pull_request, "test");
}

std::string Pull::_test_pass_pull_request() { return _fixed_write(kTestPass); }

std::string Pull::_test_reset_pull_request() { return _fixed_write(kTestReset); }

std::string Pull::_merge_pull_request() { return _fixed_write(kMerge); }

std::string Pull::_get_pull_request() {
    return _get("user_repo_pulls_number", _numbered());
}

std::string Pull::_comment_pull_request() {
    return _comment("user_repo_pulls_comments", _numbered(), options_.body,
                    "pull request " + _address_text(options_.number) + " of " + _address_text(options_.user) + "/" +
                        _address_text(options_.repo));
}

std::string Pull::_fixed_write(const FixedPullWrite& write) {
    Json body = Json::object();
    body[write.field] = write.value;
    const Service::TokenIn token = ctx_.service.token_field(body);
    return ctx_.service.write(write.method, write.key, _values(_numbered()), body, token);
}

// Only the exact words "pass" and "reset" choose a form; anything else fails before a request.
std::string Pull::_by_state(Operation pass, Operation reset, const char* what) {
    if (options_.state == PullsCommand::PASS) return (this->*pass)();
    if (options_.state == PullsCommand::RESET) return (this->*reset)();
    throw BaseCustomException(std::string("bad ") + what + " state: " + _address_text(options_.state));
}
