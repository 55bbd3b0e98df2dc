#include "manager/manager_base.h"

#include <cctype>

#include "api/address.h"
#include "terminal/is_terminal.h"
#include "terminal/streams.h"
#include "api/token.h"
#include "json/shown_answer.h"
#include "manager/done_line.h"

ManagerBase::ManagerBase(const ManagerOptions& options, Context& ctx)
    : CommandSettings(ctx), ctx_(ctx), show(options.show) {
    if (show) ctx.need_stdout();
}

void ManagerBase::_show_result(const std::string& result) const {
    if (show) write_to_stream(shown_answer(result) + "\n", Stream::out);
}

void ManagerBase::_tell_done(const std::string& done, const std::string& result, bool numbered,
                             const OptionText& number) const {
    if (done.empty() || !is_terminal(Stream::err)) return;
    write_to_stream(done_line(done, result, numbered, number, ctx_.requests_api.token()), Stream::err);
}

std::string ManagerBase::_made(const std::function<std::string()>& request, const std::string& look) {
    try {
        return request();
    } catch (const UncertainWrite& e) {
        throw UncertainWrite(e.message + "; look with: " + look, e.kind);
    }
}

std::string ManagerBase::_command_line(const std::string& words,
                                       const std::vector<std::pair<std::string, OptionText>>& options) {
    std::string line = "vantle " + words;
    for (const auto& [name, value] : options) {
        std::string placeholder = name;
        for (char& c : placeholder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        line += " -" + name + " " + (value ? *value : placeholder);
    }
    return line;
}

Json ManagerBase::_option(const OptionText& value) { return value ? Json(*value) : Json(); }

bool ManagerBase::_given(const OptionText& value) { return value && !value->empty(); }

std::string ManagerBase::_address_text(const OptionText& value) { return address_value(_option(value)); }

std::string ManagerBase::_address(const std::string& key, const std::vector<OptionText>& values,
                                  const std::string& query) const {
    std::vector<std::string> texts;
    for (const auto& value : values) texts.push_back(_address_text(value));
    return build_address(ctx_.conf, api_url, key, texts, query);
}

const std::string& ManagerBase::_token() const { return stored_token(); }

std::string ManagerBase::_token_query() const { return token_query(_token()); }

std::string ManagerBase::_place_write_token(Json& body) const {
    if (rules().write_token == TokenPlace::query) return _token_query();
    place_token(body, _token());
    return "";
}
