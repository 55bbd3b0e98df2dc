/*
 * Builds the main parser and hands a parsed command line to its handler. A derived class has to
 * fill command_name and main_description before calling _get_main_parser, and store the result in
 * main_parser before _get_action or execute, which dereference it.
 */
#include "command_line/parsers/base_parser.h"

#include "terminal/streams.h"
#include "exception.h"

std::unique_ptr<ArgumentParser> BaseParser::_get_main_parser() const {
    auto parser = std::make_unique<ArgumentParser>(command_name, main_description);
    parser->add_options_of(common_parser_.parser);
    return parser;
}

SubparserGroup& BaseParser::_get_action(const std::string& title) { return main_parser->add_subparsers(title); }

void BaseParser::execute(const std::vector<std::string>& words) const {
    const Namespace args = main_parser->parse_args(words);
    // Without a handler there is nothing to run, so the help is written before the error is
    // thrown.
    if (!args.func) {
        write_to_stream(main_parser->format_help());
        throw BaseCustomException("Parameter parsing error");
    }
    args.func(args, ctx_);
}
