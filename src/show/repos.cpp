#include "show/repos.h"

#include "constants/config.h"

namespace {

const std::vector<std::string> kTitles = {"state", "full_name", "url"};

}  // namespace

Repos::Repos(const Json& kwargs, Context& ctx) : BaseShow(kwargs, ctx), owner(kwarg_text(kwargs, "owner")) {}

void Repos::run() { _show_orgs_repos(_get_orgs_repos()); }

Json Repos::_get_orgs_repos() const { return _get_pages("orgs_repos", {owner}, ""); }

void Repos::_show_orgs_repos(const Json& repos) const {
    _show_items(repos, kTitles, [](const Json& repo) -> DisplayRow {
        const bool is_public = _flag_field(repo, "public");
        return {is_public ? GREEN : RED,
                {is_public ? "[public]" : "[private]", _field(repo, "full_name"), _field(repo, "html_url")}};
    });
}
