#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what lands there:
# the file list, the link in bin/, and that the desktop entry, the AppStream
# data and the manual page validate. Fails on any difference or complaint.
#
#   check-install.sh BUILD_DIR self-update|no-self-update loopback|pion
set -euo pipefail
build="$1"
updater="$2"
engine="$3"
id=example.quorvel.Quorvel

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "FAIL: cmake --install" >&2
  exit 1
fi
rm -f "$prefix.log"

expected=(
  bin/quorvel
  lib/quorvel/quorvel
  lib/quorvel/libquorvel_audio_qt.so
  lib/quorvel/libquorvel_search_index.so
  lib/quorvel/libquorvel_desktop_portal.so
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/quorvel.1
  share/doc/quorvel/examples/policy.conf
  etc/quorvel/policy.conf
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
[ "$updater" = self-update ] && expected+=(lib/quorvel/quorvel-update-installer)
[ "$engine" = pion ] && expected+=(lib/quorvel/libquorvelrtc.so)
# A build with shared libraries (the test build) installs them beside the program.
while IFS= read -r library; do
  [ -n "$library" ] && expected+=("$library")
done < "$build/installed-libraries.txt"

# Every file and link under the prefix, and nothing else.
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "installed files differ from the expected list"
  diff <(echo "$wanted") <(echo "$actual") | sed 's/^/  /' >&2 || true
fi

# The command is a relative link to the program, so the program finds its
# modules beside itself wherever the prefix is.
if [ "$(readlink "$prefix/bin/quorvel")" != "../lib/quorvel/quorvel" ]; then
  fail "bin/quorvel is not a link to ../lib/quorvel/quorvel"
fi
[ -x "$prefix/bin/quorvel" ] || fail "bin/quorvel does not lead to an executable"
# SQLite and the stemmers come with the search index module, not with the
# program's start; the module's own libraries are all found. The codec, the
# password stretch and the password estimator are loaded when first used.
program_libraries=$(ldd "$prefix/lib/quorvel/quorvel" 2>&1) || fail "ldd cannot read the program"
if echo "$program_libraries" | grep -E 'libsqlite3|libstemmer' >/dev/null; then
  fail "the program loads SQLite or the stemmer at start"
fi
if echo "$program_libraries" | grep -E 'libopus|libargon2|libzxcvbn' >/dev/null; then
  fail "the program loads Opus, Argon2 or the password estimator at start"
fi
module_libraries=$(ldd "$prefix/lib/quorvel/libquorvel_search_index.so" 2>&1) \
  || fail "ldd cannot read the search index module"
grep -q 'libsqlite3' <<<"$module_libraries" || fail "the search index module does not link SQLite"
grep -q 'libstemmer' <<<"$module_libraries" || fail "the search index module does not link the stemmer"
if grep -q 'not found' <<<"$module_libraries"; then
  fail "a library of the search index module is not found"
fi
[ -d "$prefix/etc/quorvel/policy.d" ] || fail "etc/quorvel/policy.d is not made"
for file in "$prefix"/share/applications/* "$prefix"/share/metainfo/* "$prefix"/share/man/man1/* \
            "$prefix"/share/doc/quorvel/examples/* "$prefix"/share/icons/hicolor/*/apps/* \
            "$prefix"/etc/quorvel/policy.conf; do
  [ "$(stat -c %a "$file")" = 644 ] || fail "$file is not mode 644"
done

# The picture of each size folder has that size.
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || continue
  read -r width height < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$png")
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate"
[ -z "$out" ] || { echo "$out" >&2; fail "desktop-file-validate complains"; }
# Errors and warnings fail; the one remark left is that the id's domain is
# not a known top-level one (quorvel.example is the product's placeholder).
out=$(appstreamcli validate --no-net --no-color "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) \
  || { echo "$out" >&2; fail "appstreamcli validate"; }
if echo "$out" | grep -E '^[EW]:' >/dev/null; then
  echo "$out" >&2
  fail "appstreamcli reports errors or warnings"
fi
# The desktop entry, the metainfo and the window agree on the names.
grep -qx "StartupWMClass=Quorvel" "$prefix/share/applications/$id.desktop" || fail "StartupWMClass is not Quorvel"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the entry's icon is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" \
  || fail "the metainfo does not launch $id.desktop"

# The manual page formats without a warning (as lintian checks it).
out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$prefix/share/man/man1/quorvel.1" 2>&1 >/dev/null) \
  || fail "man cannot format quorvel.1"
[ -z "$out" ] || { echo "$out" >&2; fail "man warns about quorvel.1"; }

# One version: the program's, the manual page's and the package changelog's.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/lib/quorvel/quorvel" --version 2>&1) \
  || fail "quorvel --version does not end with status 0 without a display: $version"
version=${version#quorvel }
changelog=$(sed -n '1s/^quorvel (\([0-9.]*\)[^)]*).*/\1/p' "$source_dir/debian/changelog")
[ "$version" = "$changelog" ] || fail "the program says $version, debian/changelog $changelog"
grep -q "^\.TH QUORVEL 1 .* \"Quorvel $version\"" "$prefix/share/man/man1/quorvel.1" \
  || fail "the manual page does not name version $version"
# Every key of the policy template is in the manual page and in the packaging
# notes, and the template as shipped is a policy the client takes whole.
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l -Tutf8 "$prefix/share/man/man1/quorvel.1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
template="$prefix/share/doc/quorvel/examples/policy.conf"
# ("keys=" of [Locked] is the list of locks, not a setting.)
for key in $(sed -n 's/^#\([A-Za-z0-9]*\)=.*/\1/p' "$template" | grep -vx keys); do
  grep -qw -- "$key" <<<"$manual" || fail "the manual page leaves out the policy key $key"
  grep -q "\`\(.*/\)\{0,1\}$key\`" "$source_dir/docs/PACKAGING.md" || fail "docs/PACKAGING.md leaves out the policy key $key"
done
out=$("$prefix/lib/quorvel/quorvel" --check-policy "$template" 2>&1) \
  || { echo "$out" >&2; fail "quorvel --check-policy refuses the shipped template"; }

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "install rules, desktop entry, AppStream data and manual page: fine (${#expected[@]} files)"
