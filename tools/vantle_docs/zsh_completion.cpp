// The zsh completion: subcommand words and options are offered with their help texts beside them.

#include "completion.h"
#include "levels.h"

namespace {

std::string quoted_list(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back(single_quoted(item));
    return "(" + joined(quoted, " ") + ")";
}

// Sets reply to the words and, for words and options, descriptions to their help texts.
std::string zsh_arm(const std::string& key, const std::vector<Offer>& offers) {
    std::string arm = "    " + single_quoted(key) + ") reply=" + quoted_list(words_of(offers));
    std::vector<std::string> descriptions;
    for (const Offer& offer : offers) descriptions.push_back(offer.description);
    const bool described = !offers.empty() && !offers.front().description.empty();
    if (described) arm += " descriptions=" + quoted_list(descriptions);
    return arm + " ;;\n";
}

}  // namespace

std::string zsh_script() {
    const ShellTables tables = shell_tables(zsh_arm);
    return "#compdef vantle\n"
           "# zsh completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
           "_vantle_words() {\n  case $1 in\n" + tables.words + "    *) reply=() ;;\n  esac\n}\n\n"
           "_vantle_options() {\n  case $1 in\n" + tables.options + "    *) reply=() ;;\n  esac\n}\n\n"
           "# Sets reply to the values of option $2 at level $1; fails when it takes no value.\n"
           "_vantle_values() {\n  case $1:$2 in\n" + tables.values + "    *) return 1 ;;\n  esac\n}\n\n"
           "# Succeeds when the value of option $1 (\"level:option\") is a comma-separated list.\n"
           "_vantle_is_list() {\n  case $1 in\n" + case_list_arm(tables.lists) + "    *) return 1 ;;\n  esac\n}\n\n"
           R"(# Turns the names in reply into completions of the list $1: after its last comma, without the
# names it already holds.
_vantle_list_reply() {
  local head=${1%"${1##*,}"} name
  local -a items
  for name in "${reply[@]}"; do
    [[ ,$head == *",$name,"* ]] || items+=("$head$name")
  done
  reply=("${items[@]}")
}

# Offers the words in reply under the tag $1, each with its description.
_vantle_describe() {
  local -a described
  local k
  for ((k = 1; k <= ${#reply}; k++)); do described+=("${reply[k]//:/\\:}:${descriptions[k]}"); done
  _describe -t $1 $2 described
}

_vantle_complete() {
  local level='' word i
  local -a reply descriptions
  for ((i = 2; i < CURRENT; i++)); do
    word=${words[i]}
    if [[ $word == -* ]]; then
      if _vantle_values "$level" "$word"; then
        if ((i + 1 == CURRENT)); then
          if _vantle_is_list "$level:$word"; then _vantle_list_reply "${words[CURRENT]}"; fi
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
  if ((${#reply})); then
    _vantle_describe commands subcommand
  else
    _vantle_options "$level"
    _vantle_describe options option
  fi
}

_vantle_complete "$@"
)";
}
