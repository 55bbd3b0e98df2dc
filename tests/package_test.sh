#!/usr/bin/env bash
# The Debian package: its name, dependencies and files, and the program extracted from it runs
# (version, and a listing against the fake service).
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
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
has() {  # name needle haystack
  case $3 in *"$2"*) check "$1" yes yes ;; *) check "$1" "something with '$2'" "$3" ;; esac
}

version=$(sed -n 's/^version: "\(.*\)"$/\1/p' "$build_dir/share/vantle/gitee-conf.yaml")
(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$work/out/vantle_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb"; ls "$work/out"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in "libcurl4" "libsimdjson" "ca-certificates" "libc6" "libstdc++6" "libyaml-cpp" "libmd4c"; do
  has "Depends names $needed" "$needed" "$depends"
done
check "package name" vantle "$(dpkg-deb -f "$deb" Package)"
check "package version" "$version" "$(dpkg-deb -f "$deb" Version)"

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$')
check "every file is under /usr" "" "$(grep -v '^\./usr/' <<<"$files" || true)"
for file in bin/vantle share/vantle/gitee-conf.yaml share/vantle/gitcode-conf.yaml share/doc/vantle/copyright \
            share/man/man1/vantle.1.gz share/bash-completion/completions/vantle share/zsh/vendor-completions/_vantle \
            share/fish/vendor_completions.d/vantle.fish; do
  grep -qx "\./usr/$file" <<<"$files" && found=yes || found=no
  check "the package holds /usr/$file" yes "$found"
done

# Debian's own checks: no error, no warning, and none of the notes on hardening and stripping.
check "lintian finds no error or warning" "" \
  "$(lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: |hardening-|unneeded-section' || true)"
check "the program is stripped" "" "$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/vantle | file - | grep -v ', stripped' || true)"

dpkg-deb -x "$deb" "$work/root"
check "the man page is gzip-compressed" "" "$(gzip -dc "$work/root/usr/share/man/man1/vantle.1.gz" | groff -ww -man -z 2>&1)"
mkdir -p "$work/home"
run() { env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$work/root/usr/bin/vantle" "$@"; }
check "vantle -v" "$version" "$(run -v)"

# A listing from the extracted tree, with its profiles pointed at the fake service.
"$build_dir/tests/fake_service" 0 >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 200); do
  grep -q "listening on" "$work/service.log" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/.*listening on \([0-9]*\).*/\1/p' "$work/service.log" | head -1)
[ -n "$port" ] || { echo "the fake service did not start"; cat "$work/service.log"; exit 1; }
for profile in "$work"/root/usr/share/vantle/*-conf.yaml; do
  sed -i "s|^api_url: .*|api_url: http://127.0.0.1:$port/api/v5|" "$profile"
done
echo 0123456789abcdef0123456789abcdef | run config -token - -api-type gitee
listing=$(run show repo -owner src-kestrune -c full_name)
check "the listing has one src-kestrune repository per line" "" "$(grep -v '^src-kestrune/' <<<"$listing" || true)"
has "the listing is not empty" "src-kestrune/" "$listing"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
