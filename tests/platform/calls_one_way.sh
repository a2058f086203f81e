#!/usr/bin/env bash
# Every call inside the platform runs one way: no folder's objects name a function or variable
# that a folder above it defines. The build holds the includes to that order; this holds the
# calls, which an extern declaration in a lower folder's header would otherwise let run back up.
#
#   calls_one_way.sh NM FOLDER=OBJECT[:OBJECT...] ...
#
# The folders come from the bottom up, as PLATFORM_FOLDERS lists them. Each name that runs back
# up is printed with the two folders; any one fails the check.
set -euo pipefail

nm="$1"
shift

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

folders=()
for argument in "$@"; do
    folder="${argument%%=*}"
    IFS=: read -r -a objects <<<"${argument#*=}"
    if [ "${#objects[@]}" -eq 0 ]; then
        echo "no objects given for platform/$folder/" >&2
        exit 2
    fi
    folders+=("$folder")
    # A definition that counts is a strong one: a weak one (an inline function, a template) is
    # made by every object that uses it and belongs to no folder.
    "$nm" -P --defined-only --extern-only "${objects[@]}" |
        awk 'NF >= 2 && $2 ~ /^[ABCDGRSTi]$/ { print $1 }' | sort -u >"$work/$folder.defined"
    "$nm" -P --undefined-only "${objects[@]}" | awk 'NF >= 2 { print $1 }' |
        sort -u >"$work/$folder.used"
    if [ ! -s "$work/$folder.defined" ]; then
        echo "platform/$folder/ defines nothing: the objects were not read" >&2
        exit 2
    fi
done
if [ "${#folders[@]}" -lt 2 ]; then
    echo "usage: calls_one_way.sh NM FOLDER=OBJECTS... (the folders from the bottom up)" >&2
    exit 2
fi

found=0
for ((low = 0; low < ${#folders[@]}; ++low)); do
    for ((high = low + 1; high < ${#folders[@]}; ++high)); do
        lower="${folders[low]}"
        higher="${folders[high]}"
        while IFS=$'\t' read -r mangled demangled; do
            [ -n "$mangled" ] || continue
            echo "platform/$lower/ calls up into platform/$higher/: $demangled"
            found=1
        done < <(comm -12 "$work/$lower.used" "$work/$higher.defined" >"$work/up"
            paste "$work/up" <(c++filt <"$work/up"))
    done
done
exit "$found"
