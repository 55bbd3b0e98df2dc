/*
 * Maps the stream to its descriptor and asks isatty about it.
 */
#include "terminal/is_terminal.h"

#include <unistd.h>

bool is_terminal(Stream stream) { return isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1; }
