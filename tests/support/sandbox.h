#pragma once

// An installed copy of the program for end-to-end runs: a temporary prefix holding bin/vantle and
// share/vantle/{gitee,gitcode}-conf.yaml (pointed at a fake service), and a temporary HOME.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;  // wall time of the run
    long peak_kb = 0;    // the largest resident size of the program, in KiB
};

// What a run gets beyond the arguments: text on standard input and further environment entries.
struct RunInput {
    std::string stdin_text;
    std::vector<std::string> env;  // "NAME=value" entries added to HOME, PATH and LANG, or replacing them
    std::filesystem::path cwd = {};  // where the program runs; empty: HOME
};

class Sandbox {
public:
    // Both profiles get api_url = `api_url` and the standard settings (per_page 3, retry_times 3,
    // timeout 5, parallel 1, a Content-Type header and every URL template). Pass "" for unreachable tests.
    explicit Sandbox(const std::string& api_url = "http://127.0.0.1:9");
    ~Sandbox();  // removes the temporary folders

    // The profile as an ordered JSON map; edit it and call write_profile to change a profile.
    static nlohmann::ordered_json default_profile(const std::string& api_url);
    void write_profile(const std::string& file_name, const nlohmann::ordered_json& profile);
    void write_profile_text(const std::string& file_name, const std::string& yaml_text);
    void remove_profile(const std::string& file_name);

    // The user configuration <HOME>/.vantle/conf.yaml.
    void write_user_conf(const std::string& yaml_text);
    // Stores `token` (base64-encoded) and `api_type` ("" leaves api_type out).
    void set_token(const std::string& token, const std::string& api_type);
    std::string read_user_conf() const;
    std::filesystem::path home() const;
    std::filesystem::path prefix() const;
    // Puts `binary`, a test build of the program, in place of bin/vantle.
    void install_program(const std::filesystem::path& binary);

    // Runs bin/vantle with only HOME, PATH and LANG in its environment; stdin is /dev/null.
    RunResult run(const std::vector<std::string>& args) const;
    // As run, with standard input from a pipe holding `input.stdin_text` and the extra entries of `input.env`.
    RunResult run(const std::vector<std::string>& args, const RunInput& input) const;
    // As run, with standard input read from `stdin_file` (a file of any size, or a device).
    RunResult run_with_stdin_file(const std::vector<std::string>& args, const std::string& stdin_file) const;
    // As run, with the program started through `wrapper` (a tool that drops privileges or lowers a
    // limit, say): wrapper[0], an absolute path, gets the rest of `wrapper`, the program and `args`.
    RunResult run_wrapped(const std::vector<std::string>& wrapper, const std::vector<std::string>& args) const;
    // As run, with standard output piped into a reader that closes it after the first line.
    RunResult run_with_early_close(const std::vector<std::string>& args) const;

private:
    std::filesystem::path root_;
};
