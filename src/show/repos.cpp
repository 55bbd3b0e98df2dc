#include "show/repos.h"

#include "constants/vocabulary.h"

namespace {

const std::vector<std::string> kTitles(REPO_TITLES.begin(), REPO_TITLES.end());

// The fields a repository row reads.
enum Slot { kPublic, kFullName, kHtmlUrl };
const FieldPlan kPlan({"public", "full_name", "html_url"});
// The JSON output writes each item whole: it reads none of a row's fields.
const FieldPlan kJsonPlan({});

}  // namespace

Repos::Repos(const ShowReposOptions& options, Context& ctx) : BaseShow(options, ctx), owner(options.owner) {}

void Repos::run() { _show_orgs_repos(_get_orgs_repos()); }

Items Repos::_get_orgs_repos() const { return _get_pages("orgs_repos", {owner}, "", json ? kJsonPlan : kPlan, limit); }

void Repos::_show_orgs_repos(const Items& repos) const {
    _show_items(repos, kTitles, [](const Items::Item& repo, DisplayRows& rows) {
        const bool is_public = _flag_field(repo, kPublic);
        rows.row(is_public ? GREEN : RED);
        rows.cell(is_public ? "[public]" : "[private]");
        rows.cell(_field(repo, kFullName), "full_name");
        rows.cell(_field(repo, kHtmlUrl), "html_url");
    });
}
