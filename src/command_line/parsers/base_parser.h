#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command_line/argparse.h"
#include "command_line/parsers/common_parser.h"
#include "context.h"

// The reusable frame: a main parser with help and the shared version option, and the dispatch
// from a parsed command line to the chosen subcommand's handler.
class BaseParser {
public:
    BaseParser(const CommonParser& common_parser, Context& ctx) : ctx_(ctx), common_parser_(common_parser) {}
    virtual ~BaseParser() = default;

    // Parses the words (everything after the program name) and runs the chosen handler.
    void execute(const std::vector<std::string>& words) const;

protected:
    std::unique_ptr<ArgumentParser> _get_main_parser() const;
    SubparserGroup& _get_action(const std::string& title);

    std::string command_name;
    std::string main_description;
    std::unique_ptr<ArgumentParser> main_parser;
    Context& ctx_;

private:
    const CommonParser& common_parser_;
};
