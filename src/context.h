#pragma once

#include "conf_store/environment.h"
#include "conf_store/read_conf_yaml.h"
#include "api/requests_api.h"
#include <stdexcept>

// The process-wide objects, built once at start-up and handed to every command.
struct Context {
    ReadConfYaml& user_conf;    // <home>/.vantle/conf.yaml
    ReadConfYaml& conf;         // the service profile selected by api_type
    RequestsApi& requests_api;  // every HTTP request goes through it
    const EnvironmentSettings& environment;  // VANTLE_TOKEN and VANTLE_API_TYPE, over the stored ones
    bool stdout_closed = false;  // standard output was closed at start

    // A command that writes to standard output calls this before its first request.
    void need_stdout() const {
        if (stdout_closed) throw std::runtime_error("standard output is closed");
    }
};
