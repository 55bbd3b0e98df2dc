/*
 * Works out -user, -repo and -number from what the user has already pointed at. The returned
 * closure tries -number as a web address first, and only then the remote of the git work tree.
 * Each path answers with a Filled: option and value pairs plus a message, where an empty message
 * means no complaint and an empty Filled leaves the options as they were.
 */
#include "command_line/where_you_stand.h"

#include "git/web_address.h"
#include "git/work_tree.h"

namespace {

std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

Filled from_item_address(const std::string& address, const std::string& kind, const std::string& web,
                         const Namespace& ns) {
    const auto item = item_of_web_address(address, web);
    if (!item || item->kind != kind)
        return {{}, "argument -number: '" + address + "' is not the address of one of the service's " + kind + " (" +
                        web + "/OWNER/REPO/" + kind + "/NUMBER)"};
    const RepositoryName& named = item->repository;
    const Json user = ns.get("user");
    const Json repo = ns.get("repo");
    // Only options that were given are compared, by exact text: an address under ann/tool passes
    // with -user ann alone, but is refused with -user bob.
    if ((user.is_string() && text_of(user) != named.owner) || (repo.is_string() && text_of(repo) != named.repo))
        return {{}, "argument -number: the address names " + named.owner + "/" + named.repo + ", not -user " +
                        text_of(user) + " -repo " + text_of(repo)};
    return {{{"-user", named.owner}, {"-repo", named.repo}, {"-number", item->number}}, ""};
}

Filled from_remote(const std::string& web, const std::function<void(const std::string&)>& tell) {
    if (!inside_work_tree()) return {};
    const auto remote = chosen_remote(remotes());
    if (!remote) return {};
    const auto named = repository_of_remote(remote->address, web);
    if (!named) return {};
    tell("vantle: -user " + named->owner + " -repo " + named->repo + " from the git remote '" + remote->name + "'");
    return {{{"-user", named->owner}, {"-repo", named->repo}}, ""};
}

}  // namespace

Filler where_you_stand(std::string kind, std::function<std::string()> web,
                       std::function<void(const std::string&)> tell) {
    return [kind = std::move(kind), web = std::move(web), tell = std::move(tell)](const Namespace& ns) -> Filled {
        const std::string number = text_of(ns.get("number"));
        if (looks_like_web_address(number)) return from_item_address(number, kind, web(), ns);
        // One of the two is enough to leave the remote out, so a given owner is never paired with
        // a repository name from the work tree.
        if (ns.get("user").is_string() || ns.get("repo").is_string()) return {};
        const std::string host = web();
        return host.empty() ? Filled{} : from_remote(host, tell);
    };
}
