#pragma once

#include <string_view>

enum class Stream { out, err };

// Writes exactly `data` to the stream; a closed pipe is ignored, never fatal. A progress line on
// the terminal is erased first, so that what is written never lands behind it.
void write_to_stream(std::string_view data, Stream stream = Stream::out);
