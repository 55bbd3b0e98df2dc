#include "terminal.h"

#include <cstdio>

std::string run_on_terminal(const Sandbox& sandbox, const std::string& args, const std::string& before,
                            const std::string& env) {
    const std::string command = before + "env -i HOME=" + sandbox.home().string() + " PATH=/usr/bin:/bin LANG=C.UTF-8 " +
                                env + " " + (sandbox.prefix() / "bin" / "vantle").string() + " " + args;
    FILE* pipe = popen(("script -qec '" + command + "' /dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string without_carriage_returns_of_line_ends(std::string shown) {
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.replace(at, 2, "\n");
    return shown;
}
