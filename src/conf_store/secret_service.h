#pragma once

#include <string>
#include <string_view>

// One call of libsecret, made in the keyring's child process (keyring.cpp): the library is opened
// here, at the call, so that a run that asks no keyring never maps it. Each item is found by the
// program's schema and its API type, and labelled so that a person recognises it in a keyring
// manager.
struct SecretReply {
    enum class State : char { done = 'D', absent = 'A', failed = 'F' };
    State state = State::failed;
    std::string text;  // the token a lookup found, or the keyring's words for a failure
};

SecretReply secret_lookup(std::string_view api_type);
SecretReply secret_store(std::string_view api_type, std::string_view token);
SecretReply secret_clear(std::string_view api_type);
