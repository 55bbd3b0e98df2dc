/*
 * Lists repositories as one coloured row each: fetch, optionally filter by owner, then display.
 * The service sorts the pages as the query parameters ask, and nothing here sorts them again. With
 * `create` set, a second request learns the user's login, and repositories whose full name that
 * login does not own are dropped.
 */
#include "show/project.h"

#include "constants/vocabulary.h"

namespace {

const std::vector<std::string> kTitles(PROJECT_TITLES.begin(), PROJECT_TITLES.end());

// The fields a project row reads.
enum Slot { kPublic, kHumanName, kFullName, kHtmlUrl, kHomepage };
// Slots index this list by position: kHumanName is 1 and reads "human_name", so the enum and the
// list must change together.
const FieldPlan kPlan({"public", "human_name", "full_name", "html_url", "homepage"});

// html_url when it holds something, else homepage (the empty text when that is absent too).
void url_cell(const Items::Item& repo, DisplayRows& rows) {
    const Field& html_url = repo.at(kHtmlUrl);
    if (html_url.present() && !html_url.is_null() && !(html_url.is_text() && html_url.empty))
        return rows.cell(html_url, "html_url");
    const Field& homepage = repo.at(kHomepage);
    // Only absence is caught here; a homepage that is present but null still takes the first
    // branch.
    homepage.present() ? rows.cell(homepage, "homepage") : rows.cell(Cell(""));
}

}  // namespace

Project::Project(const ShowProjectOptions& options, Context& ctx)
    : BaseShow(options, ctx), create(options.create), sort(options.sort), direction(options.direction) {}

void Project::run() { _show_project(_get_my_project()); }

Items Project::_get_user_repos() const {
    // An empty direction leaves its parameter out: sort "name" alone gives "&sort=name".
    const std::string tail = "&sort=" + sort + (direction.empty() ? "" : "&direction=" + direction);
    // -create keeps only some of the repositories: then every page is needed.
    return _get_pages("user_repos", {}, tail, kPlan, create ? 0 : limit);
}

Items Project::_get_my_project() const {
    Items repos = _get_user_repos();
    if (!create) return repos;
    const std::string login = _login_of(_get_user_info());
    repos.keep_if([&login](const Items::Item& repo) { return _owned_by(_text_field(repo, kFullName), login); });
    return repos;
}

void Project::_show_project(const Items& repos) const {
    _show_items(repos, kTitles, [](const Items::Item& repo, DisplayRows& rows) {
        const bool is_public = _flag_field(repo, kPublic);
        rows.row(is_public ? GREEN : RED);
        rows.cell(is_public ? "[public]" : "[private]");
        rows.cell(_field(repo, kHumanName), "human_name");
        rows.cell(_field(repo, kFullName), "full_name");
        url_cell(repo, rows);
    });
}
