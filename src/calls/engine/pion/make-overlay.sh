#!/bin/sh
# Builds a GOPATH over Debian's Go sources that also has the versioned import
# paths their go.mod files name (github.com/pion/webrtc/v3, ice/v2, ...).
# Usage: make-overlay.sh <debian gocode src> <gopath>
set -eu
src="$1"
dst="$2/src"
rm -rf "$dst"
mkdir -p "$dst"
# Every module under its own module path; a folder that already sits at that
# path wins over compatibility copies elsewhere.
modules=$(find -L "$src" -name go.mod -not -path '*/vendor/*' -not -path '*/testdata/*' | sort)
for pass in exact other; do
    for mod in $modules; do
        dir=$(dirname "$mod")
        module=$(sed -n 's/^module[[:space:]]*//p' "$mod" | head -n 1 | tr -d '"\r ')
        [ -n "$module" ] || continue
        if [ "$pass" = exact ] && [ "$dir" != "$src/${module%/v[0-9]*}" ] && [ "$dir" != "$src/$module" ]; then
            continue
        fi
        target="$dst/$module"
        if [ -e "$target" ] || [ -L "$target" ]; then
            continue
        fi
        mkdir -p "$(dirname "$target")"
        ln -s "$dir" "$target"
    done
done
# Packages without a go.mod under their folder path.
for dir in "$src"/*/*/* "$src"/*/*; do
    [ -d "$dir" ] || continue
    rel=${dir#"$src"/}
    target="$dst/$rel"
    parent=$(dirname "$target")
    if [ -e "$target" ] || [ -L "$target" ]; then
        continue
    fi
    # Inside a folder that is itself a link: already reachable.
    case "$(readlink -f "$parent" 2>/dev/null || true)" in
        "$src"/*) [ -L "$parent" ] && continue ;;
    esac
    mkdir -p "$parent"
    ln -s "$dir" "$target"
done
