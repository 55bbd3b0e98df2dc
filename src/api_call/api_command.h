#pragma once

#include <string>

#include "command_options.h"
#include "context.h"

// `vantle api PATH`: one request to any endpoint below the API's address, the token placed as the
// program's other requests place it, and the answer written by the program's JSON
// writer, compact or indented (-p). With -paginate a GET goes through the page loops, every page,
// and the items of all pages are written as one JSON list.
class ApiCommand {
public:
    ApiCommand(const ApiOptions& options, Context& ctx);
    void run();

private:
    std::string _get(const std::string& address) const;
    void _get_pages(const std::string& address) const;
    std::string _write(const std::string& address, const Json& body) const;
    // A write's answer: JSON in the program's form, anything else in its visible form; an empty
    // answer prints nothing.
    std::string _shown_write_answer(const std::string& body, const std::string& address) const;

    Context& ctx_;
    ApiOptions options_;
};
