#pragma once

#include <string>
#include <string_view>

// The system keyring (the Secret Service of the desktop session), one item per API type. Every
// call is bounded in time: a keyring that does not answer within kKeyringMillis is given up, never
// waited for, and nothing of it prompts. A run that needs no token never calls it.
inline constexpr int kKeyringMillis = 300;

struct KeyringAnswer {
    enum class State {
        done,         // stored, cleared, or found (`token`)
        absent,       // the keyring answered: no item for the type
        unavailable,  // no keyring answers: no session bus, no Secret Service, a refusal (`why`)
        timed_out,    // no answer within kKeyringMillis
    };
    State state = State::unavailable;
    std::string token;
    std::string why;

    // Why no keyring took or gave the token, in words for a message.
    std::string reason() const;
};

class Keyring {
public:
    virtual ~Keyring() = default;
    virtual KeyringAnswer lookup(std::string_view api_type) const = 0;
    virtual KeyringAnswer store(std::string_view api_type, std::string_view token) const = 0;
    virtual KeyringAnswer clear(std::string_view api_type) const = 0;
};

// The session's Secret Service. Each call runs in a child process that opens libsecret, makes the
// call and writes its answer to a pipe; the program itself never loads libsecret or D-Bus, and a
// child that hangs is killed at the deadline. The token reaches the child as a copy of this
// process's memory, never through a command line or an environment.
const Keyring& system_keyring();
