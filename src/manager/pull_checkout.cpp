/*
 * Brings the head commit of a pull request into a local branch by running git. The checks on git,
 * the work tree and the branch name come first; then the service's record is turned into an
 * address and ref to fetch, and the branch is created or moved to the fetched commit. Two entries
 * in the branch's local git config carry state between runs: vantle-pull names the pull request
 * the branch was made for, and vantle-head the commit it was last set to. An existing branch
 * without the matching vantle-pull is refused.
 */
#include "manager/pull_checkout.h"

#include <algorithm>

#include "exception.h"
#include "git/work_tree.h"
#include "text/visible_text.h"

namespace {

// Git ends its output with a line feed, which would spoil the exact comparisons made on ids, refs
// and config values.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Git writes a full object id as 40 (SHA-1) or 64 (SHA-256) lowercase hex digits; a shortened id
// is refused.
bool is_object_id(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

const Json& member(const Json& object, const char* name) {
    // Static, because a reference to it is returned. A missing member reads as null, so nested
    // lookups can be chained without a check at each level.
    static const Json kNull;
    return object.is_object() && object.contains(name) ? object.at(name) : kNull;
}

std::string text_member(const Json& object, const char* name) {
    const Json& value = member(object, name);
    return value.is_string() ? value.get<std::string>() : "";
}

// A branch name that git takes as one and that no git command can read as an option.
bool is_branch_name(const std::string& name) {
    // The leading dash needs its own test: behind the refs/heads/ prefix, check-ref-format would
    // accept it.
    return !name.empty() && !name.starts_with('-') && run_git({"check-ref-format", "refs/heads/" + name}).ok();
}

// A repository's git address: its web address and ".git", which gitee's already ends with.
std::string git_address(const std::string& html_url) {
    return html_url.ends_with(".git") ? html_url : html_url + ".git";
}

bool is_private(const Json& repo) {
    // Either field is enough; a record with neither counts as public.
    return member(repo, "private") == Json(true) || member(repo, "public") == Json(false);
}

}  // namespace

// Without a branch option, number 7 of ann/box gives branch pr-7 and mark ann/box#7.
PullCheckout::PullCheckout(const PullOptions& options, Context& ctx)
    : ctx_(ctx),
      options_(options),
      branch_(options.branch.value_or("pr-" + options.number.value_or(""))),
      mark_(options.user.value_or("") + "/" + options.repo.value_or("") + "#" + options.number.value_or("")) {
    ctx.service.settings();
}

void PullCheckout::run() {
    run_git({"--version"});  // git missing: its message, before anything is sent
    if (!inside_work_tree()) throw BaseCustomException("pull -cmd checkout: the current folder is not in a git work tree");
    if (!is_branch_name(branch_))
        throw BaseCustomException("pull -cmd checkout: '" + branch_ + "' cannot be a branch name; choose one with -branch");
    const std::string record =
        ctx_.service.get_record("user_repo_pulls_number", {*options_.user, *options_.repo, *options_.number});
    const std::string head = _fetch(_source(Json::parse(record)));
    // A failure here means the branch does not exist yet, so run_git is used and not _git, which
    // would throw.
    const GitRun tip = run_git({"rev-parse", "--verify", "--quiet", "refs/heads/" + branch_ + "^{commit}"});
    if (!tip.ok()) _new_branch(head);
    else _move_own_branch(trimmed(tip.out), head);
    // Written only after the branch has moved, so a failed move leaves the earlier value for the
    // next run to compare with.
    _set_config("vantle-head", head);
    ctx_.output.tell(Output::shown("vantle: on branch " + branch_ + " at " + head.substr(0, 12) +
                                   ", the head of pull request " + mark_) + "\n");
}

PullCheckout::Source PullCheckout::_source(const Json& pull) const {
    const Json& head = member(pull, "head");
    const Json& repo = member(head, "repo");
    const std::string ref = text_member(head, "ref");
    const std::string html_url = text_member(repo, "html_url");
    Source source;
    if (!html_url.empty() && !ref.empty()) {
        source = {git_address(html_url), "refs/heads/" + ref, {}};
        // Only a private repository gets the service's git environment; a public one is fetched
        // without it.
        if (is_private(repo)) source.env = ctx_.service.git_environment(source.address);
    } else {
        // The head repository is gone: the base repository keeps the pull request's head.
        const Json& base_repo = member(member(pull, "base"), "repo");
        std::string pull_ref(ctx_.service.rules().pull_head_ref);
        // A rule such as refs/pull/{}/head becomes refs/pull/7/head for number 7. The rule must
        // contain {}, or replace throws out_of_range.
        pull_ref.replace(pull_ref.find("{}"), 2, *options_.number);
        source = {git_address(text_member(base_repo, "html_url")), pull_ref, {}};
        if (is_private(base_repo)) source.env = ctx_.service.git_environment(source.address);
    }
    // An address of just ".git" is what git_address makes of an empty html_url.
    if (source.address == ".git" || source.address.starts_with('-') ||
        !run_git({"check-ref-format", source.ref}).ok())
        throw BaseCustomException("pull request " + mark_ + ": the service names no head that can be fetched");
    return source;
}

std::string PullCheckout::_fetch(const Source& source) const {
    // The ref has no local destination, so the commit lands in FETCH_HEAD and the branch is not
    // touched yet. The "--" keeps the address and ref from being read as options.
    _git({"fetch", "--quiet", "--no-tags", "--", source.address, source.ref}, "fetch the pull request's head",
         source.env);
    const std::string head = trimmed(_git({"rev-parse", "--verify", "FETCH_HEAD^{commit}"}, "read what was fetched").out);
    if (!is_object_id(head)) throw BaseCustomException("git fetch gave no commit for pull request " + mark_);
    return head;
}

void PullCheckout::_new_branch(const std::string& head) const {
    _git({"switch", "--no-track", "-c", branch_, head}, "switch to a new branch " + branch_);
    // Marked only once the switch has worked; the mark is what lets a later run move this branch.
    _set_config("vantle-pull", mark_);
}

void PullCheckout::_move_own_branch(const std::string& tip, const std::string& head) const {
    // An unmarked branch reads as empty text, which cannot equal a mark, since a mark contains "/"
    // and "#".
    if (_config("vantle-pull") != mark_)
        throw BaseCustomException("branch " + branch_ + " exists and was not made by vantle for pull request " + mark_ +
                                  "; check it out under another name with -branch NAME");
    if (tip == head) return _switch_to_branch();
    // The branch's tip is part of the new head's history, so moving forward loses no commit.
    if (run_git({"merge-base", "--is-ancestor", tip, head}).ok()) {
        _switch_to_branch();
        _git({"merge", "--quiet", "--ff-only", head}, "fast-forward " + branch_);
        return;
    }
    // The histories have parted, so moving the branch would drop its tip. That is allowed only if
    // the tip is still the commit recorded last time: with B recorded and a local commit X on top,
    // the tip is X and the move is refused.
    if (tip != _config("vantle-head"))
        throw BaseCustomException("branch " + branch_ + " holds commits of its own and pull request " + mark_ +
                                  " was force-pushed; keep them and check it out under another name with -branch NAME");
    _switch_to_branch();
    // Reset moves the current branch, hence the switch before it. With --keep, git stops rather
    // than overwrite uncommitted changes in files that differ between the two commits.
    _git({"reset", "--quiet", "--keep", head}, "reset " + branch_ + " to the force-pushed head");
}

void PullCheckout::_switch_to_branch() const {
    // A detached HEAD gives no output here, so the switch is made.
    if (trimmed(run_git({"symbolic-ref", "--quiet", "HEAD"}).out) == "refs/heads/" + branch_) return;
    _git({"switch", branch_}, "switch to branch " + branch_);
}

GitRun PullCheckout::_git(const std::vector<std::string>& args, const std::string& doing,
                          const std::vector<std::string>& env) const {
    GitRun run = run_git(args, env);
    if (run.ok()) return run;
    // Git's own message goes to standard error with the token hidden; the exception says only
    // which step failed.
    ctx_.output.err(visible_lines(ctx_.service.hide(trimmed(run.err))) + "\n");
    throw BaseCustomException("git could not " + doing);
}

std::string PullCheckout::_config(const std::string& name) const {
    // A missing entry gives empty text, not a failure.
    return trimmed(run_git({"config", "--local", "--get", "branch." + branch_ + "." + name}).out);
}

void PullCheckout::_set_config(const std::string& name, const std::string& value) const {
    // For pr-7 the key is branch.pr-7.vantle-pull, in the section git removes when it deletes the
    // branch, so the marks go with it.
    _git({"config", "--local", "--", "branch." + branch_ + "." + name, value}, "mark branch " + branch_);
}
