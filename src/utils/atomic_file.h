#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

// Replaces `path` with `content` so that a failure never leaves a damaged file: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed into place. A symbolic link is
// followed and kept: the file it names is replaced. Throws std::runtime_error naming the path and
// the reason.
void write_file_atomically(const std::filesystem::path& path, const std::string& content, mode_t mode);

// Creates the folder and its missing parents, each new one with `mode`; an existing folder is fine.
void create_directories_with_mode(const std::filesystem::path& dir, mode_t mode);

// Takes away the rights outside `allowed` from an existing file or folder that has any; a failure
// (another owner) leaves it as it was.
void restrict_mode(const std::filesystem::path& path, mode_t allowed);
