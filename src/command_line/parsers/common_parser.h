#pragma once

#include "command_line/parsers/argparse.h"
#include "utils/read_conf_yaml.h"

// The version option shared by the main level; reads the profile's version text once.
class CommonParser {
public:
    explicit CommonParser(const ReadConfYaml& conf);
    ArgumentParser parser;
};
