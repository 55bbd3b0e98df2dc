#!/usr/bin/env bash
# The generated bash, zsh and fish completions offer the grammar's words, options and choices and
# are found where the shells look for them after an install; the man page renders without a warning.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
share=$work/prefix/share
bash_file=$share/bash-completion/completions/vantle
zsh_file=$share/zsh/vendor-completions/_vantle
fish_file=$share/fish/vendor_completions.d/vantle.fish
mkdir -p "$work/home"
passed=0
failed=0

check() {  # name expected actual
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

# What each shell offers for a command line, one offer a line: the word, then a tab and its
# description where the shell shows one; the word under the cursor is the last one.
bash_offers() {
  bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vantle
                              printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_file" "$@"
}
zsh_offers() {
  # Stand-ins for zsh's completion system, which filters by the typed prefix in a real shell.
  zsh -f -c 'compadd() { local w; for w in "${(@P)2}"; do
                [[ $w == ${words[CURRENT]}* ]] && print -r -- "$w"; done; }
             _describe() { local e; for e in "${(@P)${@[-1]}}"; do
                [[ ${e%%:*} == ${words[CURRENT]}* ]] && print -r -- "${e%%:*}"$'"'"'\t'"'"'"${e#*:}"; done; }
             file=$1; shift; words=("$@"); CURRENT=$#; source "$file"' _ "$zsh_file" "$@"
}
fish_offers() {  # the command line as one string
  HOME=$work/home fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_file" "$1"
}
words_only() { cut -f1 | paste -sd' ' -; }

main_options="-h --help -v --version"
show_issue_options="-h --help -kestrune -filter -p --pretty -j --json -s --sort -d --direction -c --columns -state -limit"
issue_options="-h --help -cmd -user -repo -title -number -body -show -j --json -web"
# A command line (a trailing blank means an empty word under the cursor) and the words offered.
cases=(
  "vantle sh|show"
  "vantle |config show fork issue pull status api"
  "vantle -|$main_options"
  "vantle show |proj issue pr repo"
  "vantle show i|issue"
  "vantle issue -cmd |create update close open get comment view"
  "vantle pull -cmd |create update close open review test merge get comment diff checkout view"
  "vantle pull -title x -cmd m|merge"
  "vantle show issue -state p|progressing"
  "vantle show issue -s |created updated"
  "vantle show proj --direction |desc asc"
  "vantle show pr -category a|all author assignee"
  "vantle show repo -owner |kestrune src-kestrune"
  "vantle config -api-type |gitee gitcode"
  "vantle show issue -|$show_issue_options"
  "vantle show pr -kestrune -|-h --help -kestrune -name -category -state -p --pretty -j --json -c --columns -limit"
  "vantle issue -title show |$issue_options"
  "vantle issue -user |"
  "vantle fork -user a -repo b -s|-show"
  "vantle pull -state |pass reset"
  "vantle pull -cmd test -state r|reset"
  "vantle show repo -c |state full_name url"
  "vantle show proj -c |state human_name full_name url"
  "vantle show issue --columns |state number title login url repo"
  "vantle show pr -p -c |state mergeable title url head base number repo"
  "vantle show pr -c t|title"
  "vantle show proj -c full_name,|full_name,state full_name,human_name full_name,url"
  "vantle show proj -c full_name,st|full_name,state"
  "vantle show issue -c state,url,|state,url,number state,url,title state,url,login state,url,repo"
  "vantle show repo -c state,full_name,url,|"
  "vantle show repo -c bogus,u|bogus,url"
  "vantle show repo -c state -|-h --help -owner -p --pretty -j --json -c --columns -limit"
  "vantle status -|-h --help"
  "vantle api -|-h --help -X --method -f --field -paginate -p --pretty"
  "vantle api user -X |GET POST PATCH PUT DELETE"
  "vantle show repo -limit |"
  "vantle show proj -s |full_name created updated pushed"
  "vantle show repo --owner src-kestrune -c |state full_name url"
  "vantle show repo --limit=2 -|-h --help -owner -p --pretty -j --json -c --columns -limit"
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  read -ra words <<<"$line"
  if [[ $line == *" " ]]; then words+=(""); fi
  check "bash: '$line'" "$expected" "$(bash_offers "${words[@]}" | words_only)"
  check "zsh: '$line'" "$expected" "$(zsh_offers "${words[@]}" | words_only)"
  check "fish: '$line'" "$expected" "$(fish_offers "$line" | words_only)"
done

# zsh and fish show the help text of each subcommand word and option beside it; values have none.
tab=$'\t'
described=(
  "vantle |config${tab}store the access token"
  "vantle show p|pr${tab}show pull request"
  "vantle show issue -|--columns${tab}only show specific columns"
  "vantle pull -h|-head${tab}PR source branch, format: branch (master) or path_with_namespace:branch (oschina/gitee:master)"
  "vantle fork -|-show${tab}show request results"
  "vantle show repo -owner |src-kestrune"
  "vantle show repo -c s|state"
  "vantle show proj -l|-limit${tab}show at most LIMIT items"
)
for case in "${described[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  read -ra words <<<"$line"
  if [[ $line == *" " ]]; then words+=(""); fi
  check "zsh describes: '$line'" "$expected" "$(zsh_offers "${words[@]}" | grep -xF -- "$expected")"
  check "fish describes: '$line'" "$expected" "$(fish_offers "$line" | grep -xF -- "$expected")"
done

# The shells find the files where they were installed.
check "bash-completion loads the installed file" "complete -F _vantle vantle" \
  "$(XDG_DATA_DIRS=$share bash --norc --noprofile -c \
      'source /usr/share/bash-completion/bash_completion; __load_completion vantle; complete -p vantle' 2>&1)"
check "zsh's compinit binds the installed file" "_vantle" \
  "$(zsh -f -c 'fpath=("$1" $fpath); autoload -U compinit; compinit -D -u; print -r -- ${_comps[vantle]}' _ \
      "$share/zsh/vendor-completions" 2>&1)"
# fish loads a command's completion once it finds the command.
check "fish loads the installed file" "show${tab}show repos info" \
  "$(HOME=$work/home XDG_DATA_DIRS=$share PATH=$work/prefix/bin:$PATH fish -c 'complete -C "vantle sh"' 2>&1)"

# Every option offered is one that the program's own help lists at that level.
for level in "" config "show proj" "show issue" "show pr" "show repo" fork issue pull status api; do
  read -ra level_words <<<"$level"
  help=$(env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$work/prefix/bin/vantle" "${level_words[@]}" -h)
  missing=""
  for option in $(bash_offers vantle "${level_words[@]}" -); do
    grep -qE -- "(^|[ ,])$option( |,|$)" <<<"$help" || missing+=" $option"
  done
  check "offered options of '$level' are in its help" "" "$missing"
done

man_page=$share/man/man1/vantle.1
check "groff renders the man page without a warning" "" "$(groff -ww -man -z "$man_page" 2>&1)"
for section in NAME SYNOPSIS DESCRIPTION CONFIG "SHOW ISSUE" FORK PULL STATUS API FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qxE "\.SH \"?$section\"?" "$man_page" && found=yes || found=no
  check "man page section $section" yes "$found"
done
for variable in NO_COLOR SSL_CERT_FILE SSL_CERT_DIR https_proxy no_proxy; do
  sed -n '/^\.SH ENVIRONMENT/,/^\.SH "EXIT STATUS"/p' "$man_page" | grep -q "$variable" && found=yes || found=no
  check "ENVIRONMENT names $variable" yes "$found"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
