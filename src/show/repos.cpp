#include "show/repos.h"

#include "constants/config.h"

namespace {

const std::vector<std::string> kTitles = {"state", "full_name", "url"};

}  // namespace

Repos::Repos(const Json& kwargs, Context& ctx) : BaseShow(kwargs, ctx), owner(kwarg_text(kwargs, "owner")) {}

void Repos::run() { _show_orgs_repos(_get_orgs_repos()); }

Json Repos::_get_orgs_repos() const { return _get_pages("orgs_repos", {owner}, ""); }

void Repos::_show_orgs_repos(const Json& repos) const {
    if (json) return _json_print(repos);
    std::vector<DisplayRow> rows;
    rows.reserve(repos.size());
    for (const Json& repo : repos) {
        const bool is_public = _field(repo, "public") == true;
        rows.push_back({is_public ? GREEN : RED,
                        {is_public ? "[public]" : "[private]", _field(repo, "full_name"), _field(repo, "html_url")}});
    }
    pretty ? _pretty_print(rows, kTitles) : _simple_print(rows, kTitles);
}
