#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_options.h"
#include "context.h"
#include "json/json_text.h"

// Common frame of the management commands: the -show option, the settings, the result's output.
class ManagerBase {
public:
    ManagerBase(const ManagerOptions& options, Context& ctx);
    virtual ~ManagerBase() = default;

protected:
    void _show_result(const std::string& result) const;
    // The command's request, made by `request`. A write that may or may not have been made ends
    // the command with a failure that names `look`, the command line that shows what became of it.
    static std::string _made(const std::function<std::string()>& request, const std::string& look);
    // "vantle <words>", then each option given (in the order passed) as "-name value"; one not
    // given is written as its name in capitals, to be filled in.
    static std::string _command_line(const std::string& words,
                                     const std::vector<std::pair<std::string, OptionText>>& options);
    // On a terminal's standard error, the line that says what was done (see done_line); scripts
    // read nothing. `done` empty: a read, no line.
    void _tell_done(const std::string& done, const std::string& result, bool numbered,
                    const OptionText& number = std::nullopt) const;

    // An option's value in a request body: its text, or null when it was not given.
    static Json _option(const OptionText& value);
    // Given and not the empty text: the test for the optional body fields.
    static bool _given(const OptionText& value);
    // The text an option takes in an address: its text, or "None" when it was not given.
    static std::string _address_text(const OptionText& value);
    // The option values as an operation's placeholders take them ("None" when not given).
    static std::vector<std::string> _values(const std::vector<OptionText>& values);
    // The command line that lists the comments of the item of kind `kind` ("issues", "pulls").
    static std::string _comments_look(const std::string& kind, const std::vector<OptionText>& item);
    // A comment (see comment_text) posted once to operation `key`, the token where the service's
    // rules place it; `what` names the item in the editor's template.
    std::string _comment(const std::string& key, const std::vector<OptionText>& values, const OptionText& body,
                         const std::string& what);
    // The record of operation `key`, as JSON text.
    std::string _get(const std::string& key, const std::vector<OptionText>& values) const;
    const ServiceRules& rules() const { return ctx_.service.rules(); }

    Context& ctx_;
    bool show;
};
