#pragma once

#include <functional>
#include <string>

#include "command_line/argparse.h"

// The filler of `issue` and `pull` (see Filler): -number given as the web address of one of the
// service's items of `kind` ("issues", "pulls") fills -user, -repo and -number; with -user and
// -repo both absent inside a git work tree, the remote `upstream`, else `origin`, else the only
// one, fills them when its address is on the web host. `web` gives the web host's address (the
// profile's html_url, empty when it has none); `tell` writes a line only a person needs.
Filler where_you_stand(std::string kind, std::function<std::string()> web,
                       std::function<void(const std::string&)> tell);
