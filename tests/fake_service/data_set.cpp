/*
 * Builds the generated data set in memory; ids, dates and choices come from constants, names and
 * indexes, not from a clock or a random source, so equal arguments give equal data.
 * make_data_set() first makes the organisation repositories, then the user's repositories and
 * forks, then issues and pull requests. The order matters, because later steps look up by full
 * name what earlier ones registered through remember(). Records are JSON as the API returns it,
 * and Dated sets their times beside them as epoch seconds for sorting. The functions outside the
 * anonymous namespace also build records while the service runs.
 */
#include "data_set.h"

#include <algorithm>

#include <cstdint>
#include <ctime>
#include <set>

namespace {

constexpr long long kDay = 86400;
constexpr long long kStart = 1672531200;  // 2023-01-01T00:00:00Z
const std::string kHtml = "https://code.example.com";

// Combined with each suffix below: 30 stems by 10 suffixes give 300 repositories. Names such as
// lattice-core and quill-cli are fetched later with at(), which throws if their stem or suffix is
// removed.
const std::vector<std::string> kStems = {
    "lattice", "quill", "harbor", "ember", "cinder", "atlas", "beacon", "cobalt", "delta", "fjord",
    "garnet", "helix", "iris", "juniper", "kelp", "lumen", "meridian", "nimbus", "onyx", "prism",
    "quarry", "raven", "sable", "tundra", "umber", "vesper", "willow", "xenon", "yarrow", "zephyr"};
const std::vector<std::string> kSuffixes = {"", "-core", "-cli", "-docs", "-sdk", "-web", "-infra", "-tools", "-bench", "-test"};
// Combined with the variants: 40 packages by 8 variants give 320 repositories. The forks and
// issues below need openssl, zlib, glibc and python3-libs to exist.
const std::vector<std::string> kPackages = {
    "lattice", "openssl", "zlib", "curl", "glibc", "bash", "python3", "nginx", "systemd", "gcc",
    "make", "perl", "ruby", "nodejs", "golang", "rust", "libxml2", "sqlite", "redis", "postgresql",
    "vim", "emacs", "git", "openssh", "coreutils", "util-linux", "kernel", "grub2", "dnf", "rpm",
    "bzip2", "xz", "tar", "gzip", "sed", "gawk", "grep", "findutils", "less", "ncurses"};
const std::vector<std::string> kVariants = {"", "-libs", "-doc", "-compat", "-help", "-plugins", "-tests", "-extras"};
const std::vector<std::string> kOthers = {"bob", "carol", "dmitri", "erin"};

const std::vector<std::string> kIssueTitles = {
    "Crash when the path has spaces",
    "构建脚本在 aarch64 上失败",
    "Document the release checklist",
    "升级 openssl 到 3.0.13 修复安全漏洞",
    "Flaky test in the network suite",
    "中文文档中的链接失效",
    "Support per-user configuration files",
    "内存泄漏：长时间运行后占用持续增长",
    "Wrong exit status on a closed pipe",
    "请求增加 RISC-V 架构的支持",
    "Typo in the contribution guide",
    "CI 镜像缺少 cmake 3.25",
};

const std::vector<std::string> kPullTitles = {
    "Quote paths in build script", "修复 x86_64 下的编译告警", "Bump version to 2.4.1",
    "新增 loongarch64 构建配置", "Remove the deprecated flags", "更新 README 中的安装说明",
    "Fix the changelog date", "回合上游补丁 CVE-2024-2511",
};

// FNV-1a: the same numbers on every platform.
std::uint64_t hash_of(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    // The bytes are read as unsigned because the sign of plain char varies by platform and would
    // change the hash of non-ASCII text. The product wraps modulo 2^64, which unsigned arithmetic
    // defines.
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

// Equal texts get equal ids, between base and base + 89999999. Nothing checks for collisions;
// distinct ids rest on the hash.
long long id_of(const std::string& text, long long base) {
    return base + static_cast<long long>(hash_of(text) % 90000000ULL);
}

std::string display_name(const std::string& owner) {
    if (owner == "kestrune") return "Kestrune";
    if (owner == "src-kestrune" || owner == "openlab") return owner;
    if (owner == kLogin) return "Ann Lee";
    std::string name = owner;
    // Raises the first letter by ASCII arithmetic, "bob" to "Bob", so the owner must be non-empty
    // and begin with a to z.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

Json namespace_of(const std::string& owner) {
    // These three owners are groups; any other name, including one first seen in a request, is a
    // personal namespace.
    const bool group = owner == "kestrune" || owner == "src-kestrune" || owner == "openlab";
    return Json{{"id", id_of(owner, 10000)},
                {"type", group ? "group" : "personal"},
                {"name", display_name(owner)},
                {"path", owner},
                {"html_url", kHtml + "/" + owner}};
}

std::string sha_of(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string sha;
    std::uint64_t hash = hash_of(text);
    for (int i = 0; i < 40; ++i) {
        // One 64-bit hash gives 16 hex digits, so a new one is taken at digits 0, 16 and 32 to
        // fill 40. The position is added to the text so that the three parts differ.
        if (i % 16 == 0) hash = hash_of(text + std::to_string(i));
        sha += kHex[(hash >> ((i % 16) * 4)) & 15];
    }
    return sha;
}

// Keeps the repository findable by its full name and returns it.
const Json& remember(DataSet& data, Json repo) {
    // Copied out before the record is moved from. A second record with the same name replaces the
    // first.
    const std::string name = repo["full_name"];
    return data.repos_by_name[name] = std::move(repo);
}

void add_org(DataSet& data, const std::string& org, const std::vector<std::string>& stems,
             const std::vector<std::string>& suffixes) {
    int index = 0;
    for (const auto& suffix : suffixes) {
        for (const auto& stem : stems) {
            // Creation times rise with the index, two days at a time plus some hours. Index 30 of
            // kestrune is lattice-core, as the bare stems take 0 to 29, and it is created 60 days
            // and 6 hours after kStart.
            const long long created = kStart + index * 2 * kDay + (index % 24) * 3600;
            // Indexes 5, 22, 39 and so on are private, so each organisation has repositories of
            // both kinds.
            data.org_repos[org].push_back(remember(data, repository(org, stem + suffix, index % 17 != 5, created)));
            ++index;
        }
    }
}

Dated user_repo(const Json& repo, long long created) {
    // The same 40 days that repository() adds for "updated_at"; change both together, or the sort
    // order will disagree with the text.
    return Dated{repo, created, created + 40 * kDay};
}

Json fork_of(DataSet& data, const std::string& parent_name, long long created) {
    // at() throws for a parent that is not registered yet, so parents must be made before their
    // forks.
    const Json& parent = data.repos_by_name.at(parent_name);
    Json fork = repository(kLogin, parent["path"], true, created);
    fork["fork"] = true;
    fork["parent"] = parent;
    // repository() picks the description from the hash of the fork's own name, which may fall on
    // the other language, so the parent's is copied over it.
    fork["description"] = parent["description"];
    return remember(data, fork);
}

// With `forks_only`, the user's list holds the forks alone; the other repositories still exist.
void add_user_repos(DataSet& data, int forks, bool forks_only) {
    // Registered by name only, in no organisation list. It has to exist before the loop over the
    // parents, and add_issues() uses it too.
    remember(data, repository("openlab", "widget-kit", true, kStart + 90 * kDay));
    const std::vector<std::pair<std::string, bool>> own = {
        {"dotfiles", true}, {"notes", false},  {"blog", true},     {"lattice-playground", true},
        {"scripts", false}, {"kestrune-bot", true}, {"homelab", false}, {"rust-katas", true}};
    // One running time through all three loops, so the user's repositories have distinct creation
    // times in the order they are added.
    long long created = kStart + 30 * kDay;
    const auto listed = [&data, forks_only](const Json& repo, long long at, bool fork) {
        if (fork || !forks_only) data.user_repos.push_back(user_repo(repo, at));
    };
    for (const auto& [name, is_public] : own) {
        listed(remember(data, repository(kLogin, name, is_public, created)), created, false);
        created += 23 * kDay;
    }
    // These seven are forked whatever `forks` says, so a smaller number has no effect.
    std::vector<std::string> parents = {"src-kestrune/openssl",      "src-kestrune/zlib",   "kestrune/lattice-core",
                                        "kestrune/quill-cli",        "src-kestrune/python3-libs",
                                        "kestrune/atlas-docs",       "openlab/widget-kit"};
    // More forks, when asked for, of organisation repositories not forked yet.
    for (const Json& repo : data.org_repos.at("src-kestrune")) {
        // With forks = 10, three more are taken in list order: lattice, curl and glibc, as openssl
        // and zlib are already there. The organisation has 320 repositories, three of them in the
        // first list, so the total stops at 324.
        if (static_cast<int>(parents.size()) >= forks) break;
        const std::string name = repo["full_name"].get<std::string>();
        if (std::find(parents.begin(), parents.end(), name) == parents.end()) parents.push_back(name);
    }
    for (const std::string& parent : parents) {
        listed(fork_of(data, parent, created), created, true);
        created += 17 * kDay;
    }
    // Repositories of other people that show up in the user's list. bob/lattice-ports must stay,
    // as add_issues() files issues on it.
    for (const auto& [owner, name] : std::vector<std::pair<std::string, std::string>>{
             {"anna", "recipes"}, {"bob", "lattice-ports"}, {"carol", "docs-zh"}, {"dmitri", "pkg-scripts"}}) {
        listed(remember(data, repository(owner, name, true, created)), created, false);
        created += 11 * kDay;
    }
}

Json issue_repository(const Json& repo, int index) {
    Json brief = {{"id", repo["id"]},          {"full_name", repo["full_name"]}, {"human_name", repo["human_name"]},
                  {"path", repo["path"]},      {"name", repo["name"]},           {"namespace", repo["namespace"]},
                  {"html_url", repo["html_url"]}};
    const std::string owner = repo["namespace"]["path"];
    // For owners outside the two organisations the key is present and null. Inside them it takes
    // three forms by index: issue 2 has an object, issue 5 a null, and issue 3 no key at all.
    if (owner != "kestrune" && owner != "src-kestrune") {
        brief["enterprise"] = nullptr;
    } else if (index % 7 != 3) {  // sometimes the service leaves the key out
        brief["enterprise"] = index % 2 == 0 ? Json{{"id", 7001},
                                                    {"type", "enterprise"},
                                                    {"name", "Kestrune"},
                                                    {"path", "kestrune"},
                                                    {"html_url", kHtml + "/enterprises/kestrune"}}
                                             : Json(nullptr);
    }
    return brief;
}

Dated make_issue(const DataSet& data, const std::string& repo_name, int index, const std::string& number,
                 const std::string& state, const std::string& author, const Json& assignee) {
    // Each state that add_issues() uses needs an entry, since at() below throws for one that is
    // missing.
    static const std::map<std::string, std::string> kLabels = {
        {"open", "待办"}, {"progressing", "进行中"}, {"processing", "处理中"}, {"closed", "已完成"}, {"rejected", "已拒绝"}};
    const Json& repo = data.repos_by_name.at(repo_name);
    const long long created = kStart + 200 * kDay + index * 37 * 3600;
    // The delay goes up and down with the index, so sorting by update differs from sorting by
    // creation. Issue 15 is updated after 195 hours and issue 16 after 8, so the later issue has
    // the earlier update.
    const long long updated = created + ((index * 13) % 200) * 3600;
    Dated issue;
    issue.created = created;
    issue.updated = updated;
    issue.record = {{"id", 11000000 + index},
                    {"url", "/repos/" + repo_name + "/issues/" + number},
                    {"html_url", kHtml + "/" + repo_name + "/issues/" + number},
                    {"number", number},
                    {"state", state},
                    {"title", kIssueTitles[static_cast<size_t>(index) % kIssueTitles.size()]},
                    {"body", "Seen on build " + std::to_string(1000 + index) + "."},
                    {"user", user_map(author)},
                    {"assignee", assignee},
                    {"repository", issue_repository(repo, index)},
                    {"labels", Json::array()},
                    {"issue_type", "任务"},
                    {"issue_state", kLabels.at(state)},
                    {"comments", index % 6},
                    {"created_at", timestamp(created)},
                    {"updated_at", timestamp(updated)}};
    return issue;
}

void add_issues(DataSet& data) {
    const std::vector<std::string> states = {"open", "progressing", "processing", "closed", "rejected"};
    const std::vector<std::string> repos = {"kestrune/lattice",   "src-kestrune/openssl", "kestrune/quill-cli",
                                            "src-kestrune/zlib",  "ann/dotfiles",         "kestrune/atlas-docs",
                                            "openlab/widget-kit", "src-kestrune/glibc",   "bob/lattice-ports"};
    // States, repositories, authors and assignees repeat with periods of 5, 9, 3 or 4, which mixes
    // the combinations. Issue 12 is created by and assigned to the user, is "processing" and
    // belongs to src-kestrune/zlib.
    for (int i = 0; i < 48; ++i) {
        const std::string author = i % 3 == 0 ? kLogin : kOthers[static_cast<size_t>(i) % kOthers.size()];
        Json assignee = nullptr;
        // A remainder of 1 leaves the assignee null, so a quarter of these issues have nobody
        // assigned.
        if (i % 4 == 0) assignee = user_map(kLogin);
        else if (i % 4 != 1) assignee = user_map(kOthers[static_cast<size_t>(i + 1) % kOthers.size()]);
        data.issues.push_back(make_issue(data, repos[static_cast<size_t>(i) % repos.size()], i, issue_number(i),
                                         states[static_cast<size_t>(i) % states.size()], author, assignee));
    }
    // The issue of the walkthroughs: created by and assigned to the user.
    data.issues.push_back(make_issue(data, "kestrune/lattice", 48, "I9XK2Q", "open", kLogin, user_map(kLogin)));
    // The first unused index: the loop took 0 to 47 and the issue above 48. CodeHost counts on
    // from here, and a lower value would repeat numbers.
    data.next_issue = 49;
}

// The sha depends on owner and branch name, not on the repository, so it exists even when `repo`
// is null.
Json branch(const std::string& name, const Json& repo, const std::string& owner) {
    return Json{{"label", name}, {"ref", name}, {"sha", sha_of(owner + name)}, {"user", user_map(owner)}, {"repo", repo}};
}

Dated make_pull(DataSet& data, const std::string& repo_name, int number, int seed) {
    // Zone offsets in minutes: 480 is +08:00, -300 is -05:00 and 330 is +05:30. Date texts of
    // different pull requests therefore do not order correctly as strings; the seconds in Dated
    // do.
    static const std::vector<int> kOffsets = {480, 0, -300, 330, -480, 60};
    const std::vector<std::string> authors = {kLogin, "bob", "carol", kLogin, "dmitri", "erin"};
    const std::string& author = authors[static_cast<size_t>(seed) % authors.size()];
    // Still used after remember() below has inserted a fork, so repos_by_name must be a container
    // whose references survive insertion.
    const Json& base_repo = data.repos_by_name.at(repo_name);
    // Others propose from their forks; the user from a fork when there is one, else from a branch.
    std::string head_name = author + "/" + base_repo["path"].get<std::string>();
    // The user never gets a fork made here; without one, the head is a branch of the base
    // repository itself.
    if (author == kLogin && !data.repos_by_name.count(head_name)) head_name = repo_name;
    // Other authors get their fork on first use, and later pull requests by the same author find
    // it by name.
    if (!data.repos_by_name.count(head_name)) {
        Json fork = repository(author, base_repo["path"], true, kStart + seed * kDay);
        fork["fork"] = true;
        fork["parent"] = base_repo;
        remember(data, fork);
    }
    const Json head_repo = seed % 23 == 7 ? Json(nullptr) : data.repos_by_name.at(head_name);  // a deleted fork

    const std::vector<std::string> states = {"open", "open", "open", "closed", "merged"};
    // Number 42 is held open here and mergeable below, whatever its seed would choose. For the
    // rest, three seeds in five are open.
    const std::string state = number == 42 ? "open" : states[static_cast<size_t>(seed) % states.size()];
    const std::vector<Json> mergeable = {true, false, nullptr};
    // Seed and number both rise within a repository, so higher numbers are created later.
    const long long created = kStart + 300 * kDay + seed * 29 * 3600 + number * 600;
    const int offset = kOffsets[static_cast<size_t>(seed) % kOffsets.size()];
    const std::string url = kHtml + "/" + repo_name + "/pulls/" + std::to_string(number);
    Dated pull;
    pull.created = created;
    pull.updated = created + 5 * 3600;
    pull.record = {{"id", 9900000 + seed},
                   {"url", "/repos/" + repo_name + "/pulls/" + std::to_string(number)},
                   {"html_url", url},
                   {"number", number},
                   {"state", state},
                   {"title", kPullTitles[static_cast<size_t>(seed) % kPullTitles.size()]},
                   {"body", "Closes the matching issue."},
                   {"user", user_map(author)},
                   {"assignees", Json::array({user_map(seed % 2 == 0 ? kLogin : "erin")})},
                   {"testers", Json::array({user_map(seed % 3 == 0 ? kLogin : "bob")})},
                   {"mergeable", number == 42 ? Json(true) : mergeable[static_cast<size_t>(seed / 2) % mergeable.size()]},
                   {"draft", false},
                   {"head", branch("fix-" + std::to_string(number), head_repo, author)},
                   {"base", branch("master", base_repo, base_repo["namespace"]["path"])},
                   {"created_at", timestamp(created, offset)},
                   {"updated_at", timestamp(pull.updated, offset)}};
    return pull;
}

void add_pulls(DataSet& data) {
    // The user's projects and the parents of the user's forks always have some.
    std::set<std::string> featured;
    for (const auto& repo : data.user_repos) {
        featured.insert(repo.record["full_name"].get<std::string>());
        // Repositories that are not forks have a null parent, which must be skipped before its
        // name is read.
        if (repo.record["parent"].is_object()) featured.insert(repo.record["parent"]["full_name"].get<std::string>());
    }
    // The names are collected before any pull request is made, because make_pull() can add forks
    // to repos_by_name, which must not change while it is being walked. Forks themselves get no
    // pull requests.
    std::vector<std::string> with_pulls;
    for (const auto& [name, repo] : data.repos_by_name)
        if (!repo["fork"].get<bool>()) with_pulls.push_back(name);
    int seed = 0;
    for (const auto& name : with_pulls) {
        // Featured repositories get 4, others 0 to 2 by the hash of their name, and
        // kestrune/lattice 42, so that number 42 exists there.
        int count = featured.count(name) ? 4 : static_cast<int>(hash_of(name) % 3);
        if (name == "kestrune/lattice") count = 42;
        // The seed runs on across repositories, which keeps the ids distinct and varies authors
        // and states from one repository to the next.
        for (int number = 1; number <= count; ++number) data.pulls[name].push_back(make_pull(data, name, number, seed++));
    }
}

}  // namespace

std::string timestamp(long long seconds, int offset_minutes) {
    // Shifts the time by the offset and then formats it as UTC, which gives the local clock
    // reading. kStart with 330 becomes 2023-01-01T05:30:00+05:30, and with -300 it becomes
    // 2022-12-31T19:00:00-05:00.
    const std::time_t shifted = static_cast<std::time_t>(seconds + offset_minutes * 60LL);
    std::tm parts{};
    gmtime_r(&shifted, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // The sign is printed separately, because dividing a negative offset would put a minus into
    // the hours and the minutes.
    const int magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return std::string(text) + offset;
}

Json repository(const std::string& owner, const std::string& name, bool is_public, long long seconds) {
    const std::string full_name = owner + "/" + name;
    // Everything that varies is drawn from this hash, so a name always gives the same record apart
    // from its dates. A hash divisible by 4 is also even, so a description in Chinese comes with
    // the language "C".
    const std::uint64_t hash = hash_of(full_name);
    const bool chinese = hash % 4 == 0;
    return Json{{"id", id_of(full_name, 30000000)},
                {"full_name", full_name},
                {"human_name", display_name(owner) + "/" + name},
                {"url", "/repos/" + full_name},
                {"namespace", namespace_of(owner)},
                {"path", name},
                {"name", name},
                {"owner", user_map(owner)},
                {"description", chinese ? name + " 的源码仓库" : "Sources of " + name},
                {"private", !is_public},
                {"public", is_public},
                {"internal", false},
                {"fork", false},
                {"parent", nullptr},
                {"html_url", kHtml + "/" + full_name + ".git"},
                {"homepage", hash % 3 == 0 ? Json(kHtml + "/" + owner + "/pages/" + name) : Json(nullptr)},
                {"default_branch", "master"},
                {"language", hash % 2 == 0 ? "C" : "Python"},
                {"stargazers_count", static_cast<int>(hash % 500)},
                {"forks_count", static_cast<int>((hash >> 8) % 120)},
                {"created_at", timestamp(seconds)},
                {"updated_at", timestamp(seconds + 40 * kDay)},
                {"pushed_at", timestamp(seconds + 39 * kDay)}};
}

std::string issue_number(int seed) {
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Seed 0 gives 107187, which is 02APF in base 36, so the number is I02APF. Five digits are
    // always written, the lowest first and each put in front, which pads small values with zeros.
    unsigned value = 0x1A2B3u + static_cast<unsigned>(seed) * 7919u;
    std::string number;
    for (int i = 0; i < 5; ++i, value /= 36) number.insert(number.begin(), kDigits[value % 36]);
    return "I" + number;
}

// The id comes from the login alone, so a user has the same id in every record. The login must not
// be empty, because display_name() changes its first letter.
Json user_map(const std::string& login) {
    return Json{{"id", id_of(login, 5000000)},
                {"login", login},
                {"name", display_name(login)},
                {"html_url", kHtml + "/" + login},
                {"type", "User"}};
}

DataSet make_data_set(int forks, bool forks_only) {
    DataSet data;
    data.user = user_map(kLogin);
    data.user["email"] = "ann@example.com";
    // A fixed figure, not counted from the repositories made below.
    data.user["public_repos"] = 12;
    add_org(data, "kestrune", kStems, kSuffixes);
    add_org(data, "src-kestrune", kPackages, kVariants);
    // Needs both organisations, whose repositories it forks; add_pulls() in turn reads the user's
    // list that is filled here.
    add_user_repos(data, forks, forks_only);
    add_issues(data);
    add_pulls(data);
    return data;
}

std::vector<Json> item_comments(int count, long long seed) {
    std::vector<Json> comments;
    const char* authors[] = {kLogin, "bo", "chen", "dee"};
    for (int i = 0; i < count; ++i) {
        // The seed moves the whole thread by up to 999 days, and its comments follow ten minutes
        // apart, oldest first.
        const long long seconds = 1714530000 + seed % 1000 * 86400 + i * 600LL;
        // Each seed has a block of 1000 ids, so ids stay distinct across seeds while `count` is at
        // most 1000. Seed 1234 starts at 1234000.
        comments.push_back(Json{{"id", seed * 1000 + i},
                                {"body", "Comment " + std::to_string(i + 1) + ": *seen* on `main`, see https://gitee.com/x\n\n- a\n- b"},
                                {"user", user_map(authors[i % 4])},
                                {"created_at", timestamp(seconds)},
                                {"updated_at", timestamp(seconds)}});
    }
    return comments;
}
