#!/usr/bin/env bash
# The installed layout and the build tree work from anywhere, also through a link.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for path in bin/vantle share/vantle/gitee-conf.yaml share/vantle/gitcode-conf.yaml \
            share/bash-completion/completions/vantle share/zsh/vendor-completions/_vantle \
            share/fish/vendor_completions.d/vantle.fish share/man/man1/vantle.1; do
  [ -e "$work/prefix/$path" ] || { echo "missing $path"; exit 1; }
done

# libcurl and the TLS stack are loaded on the first request, never at start-up.
if ldd "$work/prefix/bin/vantle" | grep -q libcurl; then echo "bin/vantle links libcurl at start-up"; exit 1; fi
# simdjson, the JSON reader, is loaded on the first answer.
if ldd "$work/prefix/bin/vantle" | grep -q libsimdjson; then echo "bin/vantle links simdjson at start-up"; exit 1; fi

mkdir -p "$work/home" "$work/elsewhere"
ln -s "$work/prefix/bin/vantle" "$work/elsewhere/v"
cd /
for program in "$work/prefix/bin/vantle" "$work/elsewhere/v" "$build_dir/bin/vantle"; do
  version=$(env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$program" -v)
  expected=$(sed -n 's/^version: "\(.*\)"$/\1/p' "$work/prefix/share/vantle/gitcode-conf.yaml")
  [ "$version" = "$expected" ] || { echo "$program -v printed '$version', expected '$expected'"; exit 1; }
done
echo "1 passed, 0 failed"
