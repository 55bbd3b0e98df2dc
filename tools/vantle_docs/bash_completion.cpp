// The bash completion: words only, bash shows no descriptions.

#include "completion.h"
#include "levels.h"

namespace {

std::string bash_arm(const std::string& key, const std::vector<Offer>& offers) {
    return "    " + single_quoted(key) + ") reply=(" + joined(words_of(offers), " ") + ") ;;\n";
}

}  // namespace

std::string bash_script() {
    const ShellTables tables = shell_tables(bash_arm);
    return "# bash completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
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
  local -a items=()
  for name in "${reply[@]}"; do
    [[ ,$head == *",$name,"* ]] || items+=("$head$name")
  done
  reply=("${items[@]}")
}

_vantle() {
  local cur=${COMP_WORDS[COMP_CWORD]} level='' word i
  local -a reply
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      if _vantle_values "$level" "$word"; then
        if ((i + 1 == COMP_CWORD)); then
          if _vantle_is_list "$level:$word"; then _vantle_list_reply "$cur"; fi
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
