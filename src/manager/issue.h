#pragma once

#include <string>

#include "manager/manager_base.h"

// `vantle issue -cmd <word>`: creates, updates, closes, reopens or reads one issue.
class Issue : public ManagerBase {
public:
    Issue(const IssueOptions& options, Context& ctx);
    void run();

private:
    std::string _create_issue();
    std::string _update_issue();
    std::string _close_issue();
    std::string _open_issue();
    std::string _get_issue();
    std::string _comment_issue();

    // The update, close and open request; `state` empty sends no state field.
    std::string _patch_issue(const std::string& state = "");
    // access_token, repo, title, then `state` when one is passed, then body when given.
    Json _issue_body(const std::string& state = "") const;

    IssueOptions options_;
};
