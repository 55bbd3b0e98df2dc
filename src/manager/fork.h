#pragma once

#include <string>

#include "manager/manager_base.h"

// `vantle fork`: forks -user/-repo, optionally into -org under -name and -path.
class Fork : public ManagerBase {
public:
    Fork(const ForkOptions& options, Context& ctx);
    void run();

private:
    std::string _fork();

    ForkOptions options_;
};
