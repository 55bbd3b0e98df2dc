#pragma once

#include <string>

// The standard reason phrase of an HTTP status (RFC 9110), "" for a status without one. An HTTP/2
// answer carries no phrase: messages show this one, as an HTTP/1.1 answer would have sent it.
std::string status_phrase(long status);
