#pragma once

#include <string>
#include <vector>

#include "context.h"
#include "command_settings.h"
#include "json/json_text.h"

// Common frame of the management commands: the named-option map, settings, token, result output.
class ManagerBase : protected CommandSettings {
public:
    // options: every option of the subcommand under its destination (null when not given).
    ManagerBase(const Json& options, Context& ctx);
    virtual ~ManagerBase() = default;

protected:
    void _show_result(const std::string& result) const;

    // The option as parsed; an option missing from the map counts as not given (null).
    Json _option(const std::string& name) const;
    // Given and not the empty text: the test for the optional body fields.
    bool _given(const std::string& name) const;
    // api_url, the profile's template `key` filled with the named options ("None" when not
    // given), then `query`.
    std::string _address(const std::string& key, const std::vector<std::string>& option_names,
                         const std::string& query = "") const;
    std::string _token() const;
    std::string _token_query() const;
    bool _is_gitee() const;

    Context& ctx_;
    Json options_;
};
