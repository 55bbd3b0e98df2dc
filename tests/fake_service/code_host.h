#pragma once

#include <httplib.h>

#include <mutex>

#include "data_set.h"

// The REST operations the client uses, over a generated data set, at "/..." and at "/api/v5/...".
// Any access_token is accepted; a request without one (in the query or as a body field) is
// answered 401. Writes change the data set, so a later read sees them.
class CodeHost {
public:
    explicit CodeHost(DataSet data);
    void install(httplib::Server& server);

private:
    using Handler = void (CodeHost::*)(const httplib::Request&, httplib::Response&);
    httplib::Server::Handler guarded(Handler handler);

    void get_user(const httplib::Request& request, httplib::Response& response);
    void get_user_repos(const httplib::Request& request, httplib::Response& response);
    void get_org_repos(const httplib::Request& request, httplib::Response& response);
    void get_user_issues(const httplib::Request& request, httplib::Response& response);
    void get_pulls(const httplib::Request& request, httplib::Response& response);
    void get_pull(const httplib::Request& request, httplib::Response& response);
    void get_pull_files(const httplib::Request& request, httplib::Response& response);
    void get_issue(const httplib::Request& request, httplib::Response& response);
    void get_comments(const httplib::Request& request, httplib::Response& response);
    void create_fork(const httplib::Request& request, httplib::Response& response);
    void create_issue(const httplib::Request& request, httplib::Response& response);
    void update_issue(const httplib::Request& request, httplib::Response& response);
    void create_pull(const httplib::Request& request, httplib::Response& response);
    void update_pull(const httplib::Request& request, httplib::Response& response);
    void no_content(const httplib::Request& request, httplib::Response& response);
    void merge_pull(const httplib::Request& request, httplib::Response& response);
    void create_comment(const httplib::Request& request, httplib::Response& response);

    Dated* find_pull(const std::string& repo_name, const std::string& number);
    Dated* find_issue(const std::string& owner, const std::string& number);

    DataSet data_;
    std::mutex mutex_;
};
