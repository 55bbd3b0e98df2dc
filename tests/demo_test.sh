#!/usr/bin/env bash
# scripts/demo as a newcomer runs it: from a fresh copy of the tree (the files git tracks or would
# track, no build folder), with nothing but HOME, PATH and LANG in the environment.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$work"
mkdir -p "$work/home"

# The compiler cache stays the caller's, so the copy's build reuses what was compiled before.
cache=()
if command -v ccache >/dev/null; then cache=(CCACHE_DIR="$(ccache --get-config cache_dir)"); fi
status=0
env -i HOME="$work/home" PATH="$PATH" LANG="${LANG:-C.UTF-8}" "${cache[@]}" "$work/scripts/demo" \
  >"$work/demo.out" 2>"$work/demo.err" || status=$?
fail() {
  echo "demo: $1"
  echo "-- the end of its standard error:"; tail -n 30 "$work/demo.err"
  echo "-- the end of its standard output:"; tail -n 30 "$work/demo.out"
  exit 1
}
[ "$status" -eq 0 ] || fail "exit status $status"

# Every command of the tour ran; only the two that show a refusal ended with a non-zero status (a
# review without its state, and a listing with a state it does not know).
commands=$(grep -c '^\$ vantle' "$work/demo.out" || true)
expected=$(grep -c '^vantle ' "$work/scripts/demo" || true)
[ "$commands" -eq "$expected" ] || fail "$commands of the $expected commands of the tour ran"
failures=$(grep -c '^(exit status' "$work/demo.out" || true)
[ "$failures" -eq 2 ] || fail "$failures commands failed"
grep -q 'src-kestrune/' "$work/demo.out" || fail "no repository listed"
echo "demo: the tour's $commands commands ran"
