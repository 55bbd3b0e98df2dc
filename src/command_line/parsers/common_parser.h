#pragma once

#include "command_line/argparse.h"
#include "conf_store/read_conf_yaml.h"

// The version option shared by the main level; reads the profile's version text once.
class CommonParser {
public:
    explicit CommonParser(const ReadConfYaml& conf);
    ArgumentParser parser;
};
