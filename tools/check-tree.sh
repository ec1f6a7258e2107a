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

# Code reaches another subsystem folder through its public header,
# <folder>/<folder>.h, and what that header includes; a local header of
# another folder (a *_local.h, or any header its public header does not
# include) is that folder's own. Sub-folders belong to their top folder, and
# tests and benchmarks may include internals. The internal headers that are
# shared on purpose are listed here, each with its one including file, as
# CONTRIBUTING.md names them ("Shared internal headers").
shared_internal='database/db_registry.cpp core/rw_lock.h
physics/phys/phys_debug_draw.cpp collision/cm_local.h
physics/phys/phys_query.cpp collision/cm_local.h
physics/phys/phys_visitor_walk.cpp collision/cm_local.h
game/g_init.cpp ai/ai_path.h
game/g_init_seams.cpp ai/ai_path.h
game/client/g_client_connect.cpp ai/ai_path.h'
not_engine='bench|cmake|data|tests|tools'
engine_files="$(git -C "$root" ls-files --cached --others --exclude-standard |
  grep -E '^[^./][^/]*/.*\.(c|cpp|h)$' | grep -Ev "^($not_engine)/" || true)"
bad="$(
  cd "$root"
  printf '%s\n' "$engine_files" | xargs -d '\n' grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
    sed -nE 's/^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1 \2/p' | awk -v shared="$shared_internal" '
    function top(path) { sub(/\/.*/, "", path); return path }
    BEGIN {
      n = split(shared, lines, "\n")
      for (i = 1; i <= n; i++) allowed[lines[i]] = 1
    }
    { from[NR] = $1; to[NR] = $2; edges[$1] = edges[$1] " " $2; isEngine[top($1)] = 1 }
    END {
      # What each public header offers: the headers of its folder it reaches
      # through headers of its folder.
      for (folder in isEngine) {
        pub = folder "/" folder ".h"
        offered[pub] = 1; queue[1] = pub; head = 1; tail = 1
        while (head <= tail) {
          m = split(edges[queue[head++]], reached, " ")
          for (j = 1; j <= m; j++)
            if (top(reached[j]) == folder && !(reached[j] in offered)) {
              offered[reached[j]] = 1
              queue[++tail] = reached[j]
            }
        }
      }
      for (i = 1; i <= NR; i++) {
        f = from[i]; inc = to[i]; t = top(inc)
        if (t == top(f) || !(t in isEngine)) continue
        if (inc !~ /_local\.h$/ && (inc in offered)) continue
        if ((f " " inc) in allowed) continue
        printf "  %s: #include \"%s\"\n", f, inc
      }
    }'
)"
if [ -n "$bad" ]; then
  echo "check-tree: these include another folder's local header; include its public header <folder>/<folder>.h" >&2
  echo "  (move what the caller needs into it), or name the share in CONTRIBUTING.md and in this script:" >&2
  printf '%s\n' "$bad" >&2
  exit 1
fi
