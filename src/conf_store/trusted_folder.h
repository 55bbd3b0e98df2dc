#pragma once

#include <filesystem>

// The user configuration holds the token, so it is trusted only where no one else could have put
// or changed it, as ssh trusts ~/.ssh: its folder belongs to the user and no one else may write
// it; the file, and where it is a link the file the link names, belong to the user. What is not
// there yet is no failure. Throws std::runtime_error naming the path and the chmod or chown that
// fixes it.
void check_trusted(const std::filesystem::path& conf_path);
