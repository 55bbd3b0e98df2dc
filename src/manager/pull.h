#pragma once

#include <string>
#include <vector>

#include "manager/manager_base.h"

struct FixedPullWrite;

// `vantle pull -cmd <word>`: creates, updates, closes, reopens, reviews, tests, merges or reads
// one pull request.
class Pull : public ManagerBase {
public:
    Pull(const PullOptions& options, Context& ctx);
    void run();

private:
    using Operation = std::string (Pull::*)();
    std::string _create_pull_request();
    std::string _update_pull_request();
    std::string _close_pull_request();
    std::string _open_pull_request();
    std::string _review_pull_request();
    std::string _review_pass_pull_request();
    std::string _review_reset_pull_request();
    std::string _test_pull_request();
    std::string _test_pass_pull_request();
    std::string _test_reset_pull_request();
    std::string _merge_pull_request();
    std::string _get_pull_request();
    std::string _comment_pull_request();

    std::string _fixed_write(const FixedPullWrite& write);
    std::string _by_state(Operation pass, Operation reset, const char* what);
    // The pull request's user, repo and number, in the order of the numbered addresses.
    std::vector<OptionText> _numbered() const { return {options_.user, options_.repo, options_.number}; }

    PullOptions options_;
};
