#include "show/project.h"

#include "constants/config.h"

namespace {

const std::vector<std::string> kTitles = {"state", "human_name", "full_name", "url"};

// html_url when it holds something, else homepage (the empty text when that is absent too).
Json url_cell(const Json& repo) {
    const auto html_url = repo.find("html_url");
    if (html_url != repo.end() && !html_url->is_null() && *html_url != "") return *html_url;
    const auto homepage = repo.find("homepage");
    return homepage == repo.end() ? Json("") : *homepage;
}

}  // namespace

Project::Project(const Json& kwargs, Context& ctx)
    : BaseShow(kwargs, ctx),
      create(kwarg_flag(kwargs, "create")),
      sort(kwarg_text(kwargs, "sort")),
      direction(kwargs.contains("direction") && kwargs.at("direction").is_string()
                    ? kwargs.at("direction").get<std::string>()
                    : "") {}

void Project::run() { _show_project(_get_my_project()); }

Json Project::_get_user_repos() const {
    const std::string tail = "&sort=" + sort + (direction.empty() ? "" : "&direction=" + direction);
    return _get_pages("user_repos", {}, tail);
}

Json Project::_get_my_project() const {
    Json repos = _get_user_repos();
    if (!create) return repos;
    const std::string login = _login_of(_get_user_info());
    Json kept = Json::array();
    for (Json& repo : repos)
        if (_text_field(repo, "full_name").starts_with(login)) kept.push_back(std::move(repo));
    return kept;
}

void Project::_show_project(const Json& repos) const {
    _show_items(repos, kTitles, [](const Json& repo) -> DisplayRow {
        const bool is_public = _flag_field(repo, "public");
        return {is_public ? GREEN : RED,
                {is_public ? "[public]" : "[private]", _field(repo, "human_name"), _field(repo, "full_name"),
                 url_cell(repo)}};
    });
}
