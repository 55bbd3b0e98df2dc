/*
 * Carries out one raw API call and prints its answer. `run` builds the address and body from the
 * options, then takes one of three paths: a write, a GET gathered over its pages, or a single GET.
 * JSON answers are printed with their numbers in the received form, indented if the options ask
 * for it.
 */
#include "api_call/api_command.h"

#include <stdexcept>

#include "api/answer.h"
#include "api_call/api_request.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "service/items.h"
#include "service/page_loops.h"
#include "text/utf8.h"
#include "text/visible_text.h"

ApiCommand::ApiCommand(const ApiOptions& options, Context& ctx) : ctx_(ctx), options_(options) {
    ctx.service.settings();
    ctx.output.need_stdout();
}

void ApiCommand::run() {
    const Service::RawRequest request =
        ctx_.service.raw_request(options_.method, options_.path.value_or(""), api_fields(options_));
    // A terminal reads the answer through the pager; a pipe gets it as it comes.
    Output::Held held(ctx_.output);
    if (options_.method != ApiMethod::GET) ctx_.output.out(_write(request.address, request.body));
    else if (options_.paginate) _get_pages(request.address);
    else ctx_.output.out(_get(request.address));
    // Reached only when nothing above threw; after an exception `held` is destroyed without this
    // call.
    held.done();
}

std::string ApiCommand::_get(const std::string& address) const {
    const CheckedAnswer answer = ctx_.service.get_checked(address);
    std::string out;
    append_json_text(out, answer.body, options_.pretty, 0, NumberForm::received);
    return out + "\n";
}

void ApiCommand::_get_pages(const std::string& address) const {
    static const FieldPlan kNoFields({});
    const PageLoops::Loop loop = ctx_.service.list_loop(address, kNoFields);
    Items items;
    // The items are moved out of the result into the local list, which outlives the loop.
    ctx_.service.page_loops().run({loop}, {}, [&items](PageLoops::Result& result) { items = std::move(result.items); });
    // The list is printed only after the loop has run, so a failure on a later page throws before
    // any item is written here.
    ctx_.output.json_list(
        items.size(), [&items](size_t i) { return items[i].self().raw(); }, options_.pretty, true, NumberForm::received);
}

std::string ApiCommand::_write(const std::string& address, const Json& body) const {
    return _shown_write_answer(ctx_.service.send(options_.method, address, body), address);
}

std::string ApiCommand::_shown_write_answer(const std::string& body, const std::string& address) const {
    // An empty answer prints nothing, not even a line end.
    if (body.empty()) return "";
    // Bytes that are not valid UTF-8 skip the JSON attempt and go straight to the text form.
    if (is_valid_utf8(body)) {
        // The write has already been answered here, so a body that is not JSON is shown as text
        // rather than reported as a failure. Other exceptions pass through.
        try {
            const CheckedAnswer answer = check_answer(body, ctx_.service.shown_address(address));
            std::string out;
            append_json_text(out, answer.body, options_.pretty, 0, NumberForm::received);
            return out + "\n";
        } catch (const UnreadableAnswer&) {
            // Not JSON: shown as text below.
        }
    }
    return visible_lines(body) + "\n";
}
