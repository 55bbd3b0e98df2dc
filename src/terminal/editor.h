#pragma once

#include <cstddef>
#include <string>

// The editor a person writes in: VISUAL, else EDITOR, else `editor` where it is installed, else `vi`.
std::string editor_command();

// Opens the editor on `file_name`, a new file holding `start` in a folder of its own (mode 0700)
// below TMPDIR (else /tmp), run as `/bin/sh -c '<editor> "$1"' sh <path>` so that the path is never
// parsed by the shell, and gives the file's text once the editor has ended well: at most `most`
// bytes and one more, so that the caller can tell a text that is too long. The folder is removed
// whatever happens. Throws std::runtime_error when the editor cannot be run or ends badly.
std::string edit_text(const std::string& file_name, const std::string& start, size_t most);
