// vantle_docs <share-dir> <version>: writes the bash, zsh and fish completions and the man page of
// vantle from the program's grammar tables, under <share-dir>/bash-completion/completions/vantle,
// <share-dir>/zsh/vendor-completions/_vantle, <share-dir>/fish/vendor_completions.d/vantle.fish and
// <share-dir>/man/man1/vantle.1. Run at build time.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/grammar.h"

namespace fs = std::filesystem;

namespace {

// A level of the grammar with the words that lead to it ("" and {} for the main level).
struct Level {
    const CommandTable& table;
    std::vector<std::string> words;

    std::string key() const { return joined(words, " "); }

    static std::string joined(const std::vector<std::string>& items, const std::string& separator) {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
        return out;
    }
};

// Every level in registration order, the main level first.
std::vector<Level> all_levels() {
    std::vector<Level> levels;
    std::function<void(const CommandTable&, std::vector<std::string>)> visit = [&](const CommandTable& table,
                                                                                   std::vector<std::string> words) {
        levels.push_back({table, words});
        for (const CommandTable& sub : table.subcommands) {
            std::vector<std::string> deeper = words;
            deeper.push_back(sub.word);
            visit(sub, deeper);
        }
    };
    visit(grammar::main_level(), {});
    return levels;
}

// The options a level accepts, as the parser frame gives them: help first, version on the main level.
std::vector<OptionSpec> options_of(const Level& level) {
    std::vector<OptionSpec> options{help_option()};
    if (level.words.empty()) options.push_back(version_option(""));
    options.insert(options.end(), level.table.options.begin(), level.table.options.end());
    return options;
}

std::vector<std::string> subcommand_words(const Level& level) {
    std::vector<std::string> words;
    for (const CommandTable& sub : level.table.subcommands) words.push_back(sub.word);
    return words;
}

std::vector<std::string> option_names(const Level& level) {
    std::vector<std::string> names;
    for (const OptionSpec& option : options_of(level)) names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// The choices worth offering: the empty choice cannot be typed as a word.
std::vector<std::string> offered_choices(const OptionSpec& option) {
    std::vector<std::string> choices;
    for (const std::string& choice : option.choices)
        if (!choice.empty()) choices.push_back(choice);
    return choices;
}

std::string single_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// --- shell completions -------------------------------------------------------------------------
// The three scripts share one plan: walk the words before the cursor to find the level (skipping
// the values of options), then offer an option's choices, the level's options after a "-", or else
// the level's subcommand words (its options when it has none).

struct ShellTables {
    std::string words;    // case arms: level -> subcommand words
    std::string options;  // case arms: level -> option names
    std::string values;   // case arms: "level:option" -> choices, for options that take a value
};

// Writes one case arm: its key and the words offered there.
using ArmWriter = std::function<std::string(const std::string& key, const std::vector<std::string>& items)>;

ShellTables shell_tables(const ArmWriter& arm) {
    ShellTables tables;
    for (const Level& level : all_levels()) {
        if (!level.table.subcommands.empty()) tables.words += arm(level.key(), subcommand_words(level));
        tables.options += arm(level.key(), option_names(level));
        for (const OptionSpec& option : options_of(level)) {
            if (!takes_value(option)) continue;
            for (const std::string& name : option.names)
                tables.values += arm(level.key() + ":" + name, offered_choices(option));
        }
    }
    return tables;
}

using ListWriter = std::function<std::string(const std::vector<std::string>&)>;

// The arms of bash and zsh set the array reply: `'key') reply=(...) ;;`.
ArmWriter reply_arms(const ListWriter& list) {
    return [list](const std::string& key, const std::vector<std::string>& items) {
        return "    " + single_quoted(key) + ") reply=" + list(items) + " ;;\n";
    };
}

std::string bash_script() {
    const ShellTables tables = shell_tables(reply_arms([](const std::vector<std::string>& items) {
        return "(" + Level::joined(items, " ") + ")";
    }));
    return "# bash completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
           "_vantle_words() {\n  case $1 in\n" + tables.words + "    *) reply=() ;;\n  esac\n}\n\n"
           "_vantle_options() {\n  case $1 in\n" + tables.options + "    *) reply=() ;;\n  esac\n}\n\n"
           "# Sets reply to the choices of option $2 at level $1; fails when it takes no value.\n"
           "_vantle_values() {\n  case $1:$2 in\n" + tables.values + "    *) return 1 ;;\n  esac\n}\n\n"
           R"(_vantle() {
  local cur=${COMP_WORDS[COMP_CWORD]} level='' word i
  local -a reply
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      if _vantle_values "$level" "$word"; then
        if ((i + 1 == COMP_CWORD)); then
          mapfile -t COMPREPLY < <(compgen -W "${reply[*]}" -- "$cur")
          return 0
        fi
        ((i++))
      fi
      continue
    fi
    _vantle_words "$level"
    if [[ " ${reply[*]} " == *" $word "* ]]; then level=${level:+$level }$word; fi
  done
  reply=()
  if [[ $cur != -* ]]; then _vantle_words "$level"; fi
  if ((${#reply[@]} == 0)); then _vantle_options "$level"; fi
  mapfile -t COMPREPLY < <(compgen -W "${reply[*]}" -- "$cur")
}

complete -F _vantle vantle
)";
}

std::string zsh_script() {
    const ShellTables tables = shell_tables(reply_arms([](const std::vector<std::string>& items) {
        std::vector<std::string> quoted;
        for (const std::string& item : items) quoted.push_back(single_quoted(item));
        return "(" + Level::joined(quoted, " ") + ")";
    }));
    return "#compdef vantle\n"
           "# zsh completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
           "_vantle_words() {\n  case $1 in\n" + tables.words + "    *) reply=() ;;\n  esac\n}\n\n"
           "_vantle_options() {\n  case $1 in\n" + tables.options + "    *) reply=() ;;\n  esac\n}\n\n"
           "# Sets reply to the choices of option $2 at level $1; fails when it takes no value.\n"
           "_vantle_values() {\n  case $1:$2 in\n" + tables.values + "    *) return 1 ;;\n  esac\n}\n\n"
           R"(_vantle_complete() {
  local level='' word i
  local -a reply
  for ((i = 2; i < CURRENT; i++)); do
    word=${words[i]}
    if [[ $word == -* ]]; then
      if _vantle_values "$level" "$word"; then
        if ((i + 1 == CURRENT)); then
          compadd -a reply
          return
        fi
        ((i++))
      fi
      continue
    fi
    _vantle_words "$level"
    if ((${reply[(Ie)$word]})); then level=${level:+$level }$word; fi
  done
  reply=()
  if [[ ${words[CURRENT]} != -* ]]; then _vantle_words "$level"; fi
  if ((${#reply} == 0)); then _vantle_options "$level"; fi
  compadd -a reply
}

_vantle_complete "$@"
)";
}

bool fish_plain(const std::string& text) {
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789-_.,:/+=@") == std::string::npos;
}

// In fish's single quotes a backslash escapes itself and the quote.
std::string fish_quoted(const std::string& text, const std::string& escaped = "\\'") {
    std::string out = "'";
    for (char c : text) {
        if (escaped.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out + "'";
}

std::string fish_word(const std::string& text) { return fish_plain(text) ? text : fish_quoted(text); }

// fish's switch matches * and ? as wildcards even when quoted; escaped, they match themselves.
std::string fish_case_key(const std::string& key) { return fish_plain(key) ? key : fish_quoted(key, "\\'*?"); }

// An arm prints its words one per line; an option without choices to offer still succeeds.
std::string fish_arm(const std::string& key, const std::vector<std::string>& items) {
    std::string body = items.empty() ? "return 0" : "printf '%s\\n'";
    for (const std::string& item : items) body += " " + fish_word(item);
    return "        case " + fish_case_key(key) + "\n            " + body + "\n";
}

std::string fish_script() {
    const ShellTables tables = shell_tables(fish_arm);
    return "# fish completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
           "function __vantle_words\n    switch \"$argv[1]\"\n" + tables.words + "    end\nend\n\n"
           "function __vantle_options\n    switch \"$argv[1]\"\n" + tables.options + "    end\nend\n\n"
           "# Prints the choices of option $argv[2] at level $argv[1]; fails when it takes no value.\n"
           "function __vantle_values\n    switch \"$argv[1]:$argv[2]\"\n" + tables.values +
           "        case '*'\n            return 1\n    end\nend\n\n"
           R"(function __vantle_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l level ''
    set -l reply
    set -l i 2
    while test $i -le (count $words)
        set -l word $words[$i]
        if string match -q -- '-*' $word
            if set reply (__vantle_values "$level" $word)
                if test $i -eq (count $words)
                    # Unlike printf, string join prints nothing when there are no choices.
                    string join \n -- $reply
                    return
                end
                set i (math $i + 1)
            end
        else if contains -- $word (__vantle_words "$level")
            set level (string trim -- "$level $word")
        end
        set i (math $i + 1)
    end
    set reply
    if not string match -q -- '-*' "$cur"
        set reply (__vantle_words "$level")
    end
    if not set -q reply[1]
        set reply (__vantle_options "$level")
    end
    string join \n -- $reply
end

# -k keeps the grammar's order; -f offers no file names.
complete -c vantle -f -k -a '(__vantle_complete)'
)";
}

// --- man page ----------------------------------------------------------------------------------

// Text for a roff text line: backslashes and dashes escaped, no control character at the start.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string bold(const std::string& text) { return "\\fB" + roff(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + roff(text) + "\\fR"; }

std::string invocation(const OptionSpec& option, const std::string& name) {
    return takes_value(option) ? bold(name) + " " + italic(metavar(option)) : bold(name);
}

// Synopsis lines are neither hyphenated nor justified.
std::string synopsis(const Level& level) {
    std::string out = bold("vantle" + (level.words.empty() ? "" : " " + level.key()));
    for (const OptionSpec& option : options_of(level)) {
        const std::string part = invocation(option, option.names.front());
        out += " " + (option.required ? part : "[" + part + "]");
    }
    if (!level.table.subcommands.empty())
        out += " " + italic("{" + Level::joined(subcommand_words(level), ",") + "}") + " ...";
    return out + "\n";
}

std::string option_entry(const OptionSpec& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.names) names.push_back(bold(name));
    std::string heading = Level::joined(names, ", ");
    if (takes_value(option)) heading += " " + italic(metavar(option));
    std::string text = roff(option.help);
    if (option.required) text += ". Required";
    if (option.default_value && !option.default_value->empty()) text += ". Default: " + roff(*option.default_value);
    return ".TP\n" + heading + "\n" + text + ".\n";
}

// Notes on a command that its option table cannot tell.
std::string command_notes(const std::string& key) {
    if (key == "config")
        return ".PP\nStores the token (base64-encoded) and the API type in \\fI~/.vantle/conf.yaml\\fR. "
               "A gitee token is 32 characters of 0\\-9 and a\\-f. With \\fB\\-token \\-\\fR the token is read "
               "from the first line of standard input instead, so that it appears neither in the shell's "
               "history nor in the process list; empty input is an error.\n";
    if (key.starts_with("show "))
        return ".PP\nPrints plain lines, an aligned colour table with \\fB\\-p\\fR, or JSON with \\fB\\-j\\fR "
               "(indented with \\fB\\-j \\-p\\fR); \\fB\\-c\\fR keeps only the named columns.\n";
    return ".PP\nPrints the service's answer only with \\fB\\-show\\fR.\n";
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string command_section(const Level& level) {
    std::string out = ".SH \"" + upper(level.key()) + "\"\n.nh\n.ad l\n" + synopsis(level) + ".ad\n.hy\n.PP\n" + roff(level.table.help) + ".\n" +
                      command_notes(level.key());
    for (const OptionSpec& option : level.table.options) out += option_entry(option);
    return out;
}

const char* const kManTail = R"(.SH FILES
.TP
.I ~/.vantle/conf.yaml
The user configuration: the stored token and the API type, written by
.BR "vantle config" .
The folder has mode 0700 and the file mode 0600.
.TP
.I /usr/share/vantle/gitee\-conf.yaml
.TQ
.I /usr/share/vantle/gitcode\-conf.yaml
The service profiles: API address, request header fields, paging, retries, time\-out and the
version text. The API type
.B gitee
selects the first, any other the second. They are looked up in
.I ../share/vantle
beside the program's own executable, links resolved, so another installation prefix works alike.
.SH ENVIRONMENT
.TP
.B HOME
The folder that holds
.IR .vantle/conf.yaml .
.TP
.B NO_COLOR
When set to a non\-empty value, the tables of
.B \-p
carry no colour escape sequences; the layout stays the same.
.TP
.B SSL_CERT_FILE
A file of trusted certificate authorities in PEM form, used instead of the system's CA bundle
to verify the service's certificate (for example a company's own authority).
Certificates are always verified.
.TP
.B SSL_CERT_DIR
A folder of trusted certificate authorities, hashed as OpenSSL expects, used instead of the
system's certificate folder.
.TP
.BR https_proxy ", " HTTPS_PROXY ", " http_proxy ", " all_proxy ", " no_proxy
Proxies, as libcurl reads them: a proxy address for HTTPS requests, for plain HTTP requests, or
for both, and a comma\-separated list of host names to reach directly.
.SH "EXIT STATUS"
.TP
.B 0
The command completed, or help or the version was shown.
.TP
.B 1
The command failed; one line on standard error tells why.
.TP
.B 2
The command line was rejected; the usage and the reason are on standard error.
.SH EXAMPLES
Store a gitee token kept in a file, without putting it on the command line:
.PP
.RS
.EX
vantle config \-token \- < ~/gitee\-token
.EE
.RE
.PP
Your open issues as a table, newest first:
.PP
.RS
.EX
vantle show issue \-state open \-p
.EE
.RE
.PP
The repositories of an organisation as a table of two columns:
.PP
.RS
.EX
vantle show repo \-owner src\-kestrune \-p \-c full_name,state
.EE
.RE
.PP
Approve the review of a pull request:
.PP
.RS
.EX
vantle pull \-cmd review \-user kestrune \-repo alpha \-number 7 \-state pass
.EE
.RE
)";

std::string man_page(const std::string& version) {
    const std::vector<Level> levels = all_levels();
    const Level& main = levels.front();
    std::ostringstream out;
    out << ".\\\" Man page of vantle. Generated from the program's grammar tables; do not edit.\n"
        << ".TH VANTLE 1 \"\" \"vantle " << roff(version) << "\" \"User Commands\"\n"
        << ".SH NAME\nvantle \\- command\\-line client for the gitee and gitcode code\\-hosting services\n"
        << ".SH SYNOPSIS\n.nh\n.ad l\n";
    bool first = true;
    for (const Level& level : levels) {
        if (!level.table.subcommands.empty() && !level.words.empty()) continue;
        out << (first ? "" : ".br\n") << synopsis(level);
        first = false;
    }
    out << ".ad\n.hy\n.SH DESCRIPTION\n" << roff(main.table.help) << ".\n.PP\n"
        << "Store a personal access token once with \\fBvantle config\\fR; then list your projects, issues "
           "and pull requests and the repositories of the community organisations, fork repositories, and "
           "manage issues and pull requests. The API type chosen with the token selects the service, gitee or "
           "gitcode.\n"
        << ".SH OPTIONS\n";
    for (const OptionSpec& option : options_of(main)) out << option_entry(option);
    for (const Level& level : levels)
        if (level.table.subcommands.empty()) out << command_section(level);
    out << kManTail;
    return out.str();
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vantle_docs <share-dir> <version>\n";
        return 2;
    }
    try {
        const fs::path share = argv[1];
        write(share / "bash-completion" / "completions" / "vantle", bash_script());
        write(share / "zsh" / "vendor-completions" / "_vantle", zsh_script());
        write(share / "fish" / "vendor_completions.d" / "vantle.fish", fish_script());
        write(share / "man" / "man1" / "vantle.1", man_page(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "vantle_docs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
