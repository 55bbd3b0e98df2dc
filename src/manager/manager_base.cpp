/*
 * Holds the steps the management commands share: a command wraps its request in _made, passes the
 * answer to _show_result and ends with _tell_done. The static helpers turn options into body
 * values, address texts and the command lines that look up an uncertain write. The constructor
 * loads the settings, and asks for standard output if the result is to be shown, before a derived
 * class can send its request.
 */
#include "manager/manager_base.h"

#include <cctype>

#include "json/shown_answer.h"
#include "manager/comment_text.h"
#include "manager/done_line.h"

ManagerBase::ManagerBase(const ManagerOptions& options, Context& ctx) : ctx_(ctx), show(options.show) {
    ctx.service.settings();
    if (show) ctx.output.need_stdout();
}

void ManagerBase::_show_result(const std::string& result) const {
    if (show) ctx_.output.out(shown_answer(result) + "\n");
}

void ManagerBase::_tell_done(const std::string& done, const std::string& result, bool numbered,
                             const OptionText& number) const {
    if (done.empty() || !ctx_.output.err_is_terminal()) return;
    // The token is hidden first, while the text is still as received; characters rewritten by
    // shown could keep it from matching.
    ctx_.output.err(Output::shown(ctx_.service.hide(done_line(done, result, numbered, number))) + "\n");
}

std::string ManagerBase::_made(const std::function<std::string()>& request, const std::string& look) {
    try {
        return request();
    } catch (const UncertainWrite& e) {
        // The type and kind stay as they were and only the message grows; other exceptions pass
        // through untouched.
        throw UncertainWrite(e.message + "; look with: " + look, e.kind);
    }
}

std::string ManagerBase::_command_line(const std::string& words,
                                       const std::vector<std::pair<std::string, OptionText>>& options) {
    // For "issue -cmd get" with user ann, no repo and number I8, the line is "vantle issue -cmd
    // get -user ann -repo REPO -number I8".
    std::string line = "vantle " + words;
    for (const auto& [name, value] : options) {
        std::string placeholder = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        for (char& c : placeholder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        line += " -" + name + " " + (value ? *value : placeholder);
    }
    return line;
}

Json ManagerBase::_option(const OptionText& value) { return value ? Json(*value) : Json(); }

bool ManagerBase::_given(const OptionText& value) { return value && !value->empty(); }

std::string ManagerBase::_address_text(const OptionText& value) { return value ? *value : "None"; }

std::vector<std::string> ManagerBase::_values(const std::vector<OptionText>& values) {
    std::vector<std::string> texts;
    for (const auto& value : values) texts.push_back(_address_text(value));
    return texts;
}

std::string ManagerBase::_comments_look(const std::string& kind, const std::vector<OptionText>& item) {
    const std::vector<std::string> values = _values(item);  // owner, repository, number
    // Kind pulls with ann, box and 7 gives "vantle api repos/ann/box/pulls/7/comments"; at throws
    // when item has fewer than three entries.
    return "vantle api repos/" + values.at(0) + "/" + values.at(1) + "/" + kind + "/" + values.at(2) + "/comments";
}

std::string ManagerBase::_comment(const std::string& key, const std::vector<OptionText>& values,
                                  const OptionText& body, const std::string& what) {
    // The text is settled before the request is built, so a failure here sends nothing.
    const std::string text = comment_text(body, ctx_.output, what);
    Json request = Json::object();
    const Service::TokenIn token = ctx_.service.token_field(request);
    request["body"] = text;
    return ctx_.service.write(Service::Write::post, key, _values(values), request, token);
}

std::string ManagerBase::_get(const std::string& key, const std::vector<OptionText>& values) const {
    return ctx_.service.get_record(key, _values(values));
}
