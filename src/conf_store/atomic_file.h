#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

// Replaces `path` with `content` so that a failure never leaves a damaged file: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed into place. A symbolic link is
// followed and kept: the file it names is replaced (see write_target). Throws std::runtime_error
// naming the path and the reason.
void write_file_atomically(const std::filesystem::path& path, const std::string& content, mode_t mode);

// The file that write_file_atomically replaces for `path`: the path itself, or, for a symbolic
// link (a configuration kept elsewhere and linked into place stays linked), the end of its chain
// of links. A link is followed only to a regular file, or to nothing yet in a folder that can be
// written: a link to a device (/dev/null is a common one) must never be replaced by a file
// holding the text. Anything else at `path` that is no regular file is refused as well. Throws
// std::runtime_error "cannot write <path>: <why>; nothing was changed".
std::filesystem::path write_target(const std::filesystem::path& path);

// Creates the folder and its missing parents, each new one with `mode`; an existing folder is fine.
void create_directories_with_mode(const std::filesystem::path& dir, mode_t mode);

// Takes away the rights outside `allowed` from an existing file or folder that has any; a failure
// (another owner) leaves it as it was.
void restrict_mode(const std::filesystem::path& path, mode_t allowed);
