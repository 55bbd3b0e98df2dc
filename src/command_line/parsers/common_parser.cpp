/*
 * Puts the configured version text into a parser whose options the main parser takes over.
 */
#include "command_line/parsers/common_parser.h"
#include "conf_store/conf_values.h"

CommonParser::CommonParser(const ReadConfYaml& conf) : parser("vantle", "", false) {
    parser.add_version(conf_text(conf.get("version"), "version"));
}
