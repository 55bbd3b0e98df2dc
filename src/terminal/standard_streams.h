#pragma once

// The three standard descriptors as the program finds them at start.
struct StandardStreams {
    bool out_closed = false;  // standard output was closed: output would go nowhere
};

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that no file or socket the
// program opens later takes its number and receives what is meant for a standard stream.
StandardStreams open_standard_streams();
