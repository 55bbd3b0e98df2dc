#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The most a configuration file may hold; anything larger is refused unread.
inline constexpr size_t kLargestConfigFile = size_t{1} << 20;

// Reads a file that must be a regular file of at most `limit` bytes, so that whatever stands at
// the path (a FIFO, a device, /dev/zero through a link, a huge file) is refused at once instead
// of blocking or filling memory. Nothing at the path, a link to nothing included, gives nullopt.
// Throws std::runtime_error with the reason: "it is a directory, not a file", "not a regular
// file", "larger than 1 MiB", or the system's own words.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, size_t limit);
