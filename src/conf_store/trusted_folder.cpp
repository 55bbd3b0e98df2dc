/*
 * Checks who owns the folder and the file of a configuration path and throws at the first failure,
 * folder before file. Each error carries a shell command that repairs the cause, built with
 * user_name and quoted. Ownership is compared with the effective user id, and a path that cannot
 * be examined passes without an error.
 */
#include "conf_store/trusted_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// A path as a shell reads it back.
std::string quoted(const fs::path& path) {
    const std::string text = path.string();
    if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@") ==
                             std::string::npos)
        return text;
    std::string out = "'";
    // A single quote closes the quoted run, stands escaped, and opens the run again: it's becomes
    // 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string user_name() {
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    // chown takes a numeric id as well, so an account without a name entry still gets a usable
    // command.
    return std::to_string(geteuid());
}

[[noreturn]] void untrusted(const std::string& what, const std::string& fix) {
    throw std::runtime_error(what + "; fix it with: " + fix);
}

void check_owner(const fs::path& path, const struct stat& st, bool link) {
    if (st.st_uid == geteuid()) return;
    // With -h chown changes the link itself; without it the file behind the link would change
    // owner.
    untrusted(path.string() + " belongs to another user",
              std::string("chown ") + (link ? "-h " : "") + user_name() + " " + quoted(path));
}

void check_folder(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;  // reported where it is used
    check_owner(dir, st, false);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        untrusted(dir.string() + " may be written by group or others", "chmod go-w " + quoted(dir));
}

void check_file(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISLNK(st.st_mode)) return check_owner(path, st, false);
    check_owner(path, st, true);
    // What the link names: a regular file must be the user's; anything else is refused when read.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::error_code ec;
    // Follows the whole chain of links, so that the command names the final file.
    const fs::path target = fs::canonical(path, ec);
    if (ec || st.st_uid == geteuid()) return;
    untrusted(path.string() + " is a link to " + target.string() + ", which belongs to another user",
              "chown " + user_name() + " " + quoted(target));
}

}  // namespace

void check_trusted(const fs::path& conf_path) {
    check_folder(conf_path.parent_path());
    check_file(conf_path);
}
