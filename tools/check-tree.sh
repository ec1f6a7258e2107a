#!/usr/bin/env bash
# Fails when a built zone, map or model file is tracked (the game folder is
# built from the text sources under data/ and nothing built is committed), and
# when the rigid-body library includes what is not its own.
#   tools/check-tree.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exit 0   # not a checkout (an exported tree): nothing is tracked
fi
built="$(git -C "$root" ls-files | grep -E '\.ff$|\.d3dbsp$|(^|/)xmodel(parts|surfs|pieces)?/' || true)"
if [ -n "$built" ]; then
  echo "check-tree: built files are tracked; build them from data/ instead:" >&2
  echo "$built" | sed 's/^/  /' >&2
  exit 1
fi
# The rigid-body library is self-contained: its files include only the
# library's own headers and the standard library; only its platform file
# reaches Windows, for the timer, the file fallback and the memory status.
lib="physics/vt"
std_headers='assert|ctype|errno|float|inttypes|limits|locale|math|setjmp|signal|stdarg|stdbool|stddef|stdint|stdio|stdlib|string|time|wchar|wctype'
std_headers="$std_headers|algorithm|array|atomic|bitset|cassert|cfloat|climits|cmath|cstddef|cstdint|cstdio|cstdlib|cstring"
std_headers="$std_headers|functional|initializer_list|iterator|limits|memory|mutex|new|numeric|thread|tuple|type_traits|utility|vector"
bad=""
while IFS= read -r file; do
  case "$file" in
    *.c|*.cpp|*.h) ;;
    *) continue ;;
  esac
  while IFS= read -r line; do
    inc="$(printf '%s\n' "$line" | sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1/p')"
    [ -n "$inc" ] || continue
    case "$inc" in
      \"$lib/*\") continue ;;
    esac
    if printf '%s\n' "$inc" | grep -Eq "^<($std_headers)(\\.h)?>\$"; then
      continue
    fi
    if [ "$file" = "$lib/vt_platform.cpp" ] && { [ "$inc" = "<windows.h>" ] || [ "$inc" = "<psapi.h>" ]; }; then
      continue
    fi
    bad="$bad  $file: #include $inc"$'\n'
  done < "$root/$file"
done < <(git -C "$root" ls-files --cached --others --exclude-standard -- "$lib")
if [ -n "$bad" ]; then
  echo "check-tree: the rigid-body library ($lib/) includes what is not its own or the standard library's" >&2
  echo "  (only $lib/vt_platform.cpp reaches <windows.h> and <psapi.h>):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
