#pragma once

#include <exception>
#include <filesystem>
#include <utility>

#include "api/requests_api.h"
#include "conf_store/account.h"
#include "conf_store/environment.h"
#include "conf_store/read_conf_yaml.h"
#include "output/output.h"
#include "service/service.h"

// The process-wide objects, built once at start-up and handed to every command: the account the
// run acts as, the service it speaks to, and where its output goes. Commands reach the service
// through `service` alone; `user_conf` is for the one command that writes it (config).
struct Context {
    Context(ReadConfYaml& user_conf, ReadConfYaml& conf, RequestsApi& requests_api, Account account,
            bool stdout_closed = false)
        : user_conf(user_conf),
          conf(conf),
          account(std::move(account)),
          service(conf, this->account, requests_api),
          output(stdout_closed) {}
    // The account resolved from the user configuration and `environment`.
    Context(ReadConfYaml& user_conf, ReadConfYaml& conf, RequestsApi& requests_api,
            const EnvironmentSettings& environment, bool stdout_closed = false)
        : Context(user_conf, conf, requests_api, Account(user_conf, environment), stdout_closed) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ReadConfYaml& user_conf;  // <home>/.vantle/conf.yaml
    ReadConfYaml& conf;       // the service profile selected by the API type
    const Account account;
    Service service;
    Output output;
    // Why the user's folder was not trusted, for a run that goes on without it (its token and API
    // type from the environment); null when it is trusted. A command that would write there refuses.
    std::exception_ptr user_folder_untrusted;
    // The user's own service profile over the installed one; empty when none is in use.
    std::filesystem::path own_profile;
};
