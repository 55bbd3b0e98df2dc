#pragma once

#include <string>

#include "command_options.h"
#include "json/json_text.h"

// The request `vantle api` sends: the address below the API's, and for a write its body.
//
// The token goes where the program's other requests carry it: a read (GET) in the query, first; a
// write with a body (POST, PATCH, PUT) under the API type gitee as the body field access_token,
// first, under any other API type in the query, as the fork and pull request writes carry it; a
// DELETE, which has no body unless fields are given, in the query under both.
struct ApiRequest {
    std::string address;  // a paginated GET's pages add "&page=N&per_page=M"
    Json body;            // null: the request has none
};

// PATH was checked by the parser (it stays below the API's address); `token` is in clear.
ApiRequest api_request(const ApiOptions& options, const std::string& api_url, const std::string& token, bool write_token_in_body);

// Why the options cannot make one request (a field named access_token, -paginate with a write or
// with the page parameters the pages set themselves); empty when they can.
std::string api_options_fault(const ApiOptions& options);
