#!/usr/bin/env bash
# Fails when a benchmark peer that tools/deps.sh builds is compiled with other
# code generation flags than the engine: a ratio against a peer only means
# something when both sides come from the same compiler with the same flags.
#
#   tools/check-peer-flags.sh [build-dir [deps.sh [bench-cmake [deps-cmake]]]]
#
# The engine's flags are the ones the configured build compiles the core
# library with (<build-dir>/CMakeFiles/vrn_core.dir/flags.make: the build
# type's optimisation and the options every engine target shares), so the
# check follows CMakeLists.txt without a copy of its flags.
#
# The peers are the libraries the benchmark programs link (bench/CMakeLists.txt,
# "vrn::<name>"), less the benchmark harness and the engine's own libraries
# (cmake/deps.cmake's vrn_deps); each is found in tools/deps.sh as the recipe
# (a build_<name> function) that writes its archive (cmake/deps.cmake's
# vrn_import). Every compile in that recipe is compared with the engine:
#  - the optimisation level (-O...; the compiler's default is -O0);
#  - the target flags (-m...), as a set;
#  - -DNDEBUG, present or not;
#  - -f flags: the peer has every one the engine has, except the engine's
#    -fno-... (optimisations the engine's own code gives up, such as strict
#    aliasing, which a peer written to the language's rules need not), and
#    none the engine does not have.
# Warnings, debug information, the language standard and other defines do not
# change the code the race runs and are not compared. A recipe that builds
# through a build system (cmake, configure, make) without naming its compiler
# flags on that line cannot be checked and fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
deps_sh="${2:-$root/tools/deps.sh}"
bench_cmake="${3:-$root/bench/CMakeLists.txt}"
deps_cmake="${4:-$root/cmake/deps.cmake}"
me="check-peer-flags"

flags_make="$build/CMakeFiles/vrn_core.dir/flags.make"
if [ ! -f "$flags_make" ]; then
  echo "$me: $flags_make is missing: configure the build first (tools/build.sh $build)" >&2
  exit 2
fi
engine_line="$(sed -n 's/^CXX_FLAGS = //p' "$flags_make")"
if [ -z "$engine_line" ]; then
  echo "$me: no CXX_FLAGS line in $flags_make" >&2
  exit 2
fi

# code_flags WORDS...: the compared flags of one compile, one a line, sorted:
# "O<level>", "m<flag>", "f<flag>", "NDEBUG".
code_flags() {
  local level="O0" w
  local out=()
  for w in "$@"; do
    case "$w" in
      -O*) level="O${w#-O}"; [ "$level" = O ] && level=O1 ;;
      -m*) out+=("m${w#-m}") ;;
      -f*) out+=("f${w#-f}") ;;
      -DNDEBUG|-DNDEBUG=*) out+=("NDEBUG") ;;
    esac
  done
  { printf '%s\n' "$level"; [ ${#out[@]} -eq 0 ] || printf '%s\n' "${out[@]}"; } | sort -u
}

# shellcheck disable=SC2086
engine_flags="$(code_flags $engine_line)"
# What a peer's compile must show: everything but the engine's -fno-... flags.
required="$(grep -v '^fno-' <<<"$engine_flags" || true)"

# The peers: vrn:: targets the benchmarks link, less the harness and the
# libraries every engine target links.
engine_deps="$(sed -n 's/.*target_link_libraries(vrn_deps INTERFACE\(.*\))/\1/p' "$deps_cmake" |
  grep -o 'vrn::[A-Za-z0-9_]*' | sed 's/^vrn:://' | sort -u || true)"
peers="$(grep -o 'vrn::[A-Za-z0-9_]*' "$bench_cmake" | sed 's/^vrn:://' | sort -u |
  grep -vxE 'benchmark|benchmark_main' | grep -vxF -f <(printf '%s\n' "$engine_deps" | sed '/^$/d'; echo '#') || true)"
if [ -z "$peers" ]; then
  echo "$me: no benchmark peer found in $bench_cmake" >&2
  exit 2
fi

# The shell variables deps.sh assigns plainly (NAME="..." or NAME=...,
# at the top level or as locals), for expanding compile lines.
declare -A vars=()
while IFS= read -r line; do
  name="${line%%=*}"
  value="${line#*=}"
  value="${value#\"}"
  value="${value%\"}"
  vars["$name"]="$value"
done < <(sed -nE 's/^[[:space:]]*(local[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*)=("[^"]*"|[^[:space:]"()]*)[[:space:]]*(#.*)?$/\2=\3/p' "$deps_sh")

# expand TEXT: $NAME and ${NAME} replaced by deps.sh's assignment (unknown
# names by nothing), repeatedly, so variables built from variables expand.
expand() {
  local text="$1" pass name
  for pass in 1 2 3 4; do
    while [[ "$text" =~ \$\{?([A-Za-z_][A-Za-z0-9_]*)\}? ]]; do
      name="${BASH_REMATCH[1]}"
      text="${text/"${BASH_REMATCH[0]}"/${vars[$name]:-}}"
    done
  done
  printf '%s\n' "$text"
}

# recipe_of ARCHIVE: the build_<name> function of deps.sh that writes it;
# failing that (an archive name built from a variable, as a recipe that
# builds several variants writes it), the one that writes an archive of the
# same library ("lib/liblua" for liblua5.4_32.a).
recipe_of() {
  local stem
  stem="$(sed -E 's/^(lib[A-Za-z]+).*/\1/' <<<"$1")"
  awk -v archive="lib/$1" -v stem="lib/$stem" '
    /^build_[A-Za-z0-9_]*\(\)[[:space:]]*\{/ { fn = $1; sub(/\(\).*/, "", fn); next }
    /^\}/ { fn = "" }
    fn != "" && index($0, archive) { print fn; found = 1; exit }
    fn != "" && fallback == "" && index($0, stem) { fallback = fn }
    END { if (!found && fallback != "") print fallback }' "$deps_sh"
}

# body_of FUNCTION: its lines, continuations joined, comments dropped.
body_of() {
  awk -v fn="$1" '
    $0 ~ "^" fn "\\(\\)[[:space:]]*\\{" { inside = 1; next }
    inside && /^\}/ { inside = 0 }
    inside {
      line = $0
      sub(/^[[:space:]]*#.*/, "", line)
      if (line ~ /\\$/) { sub(/\\$/, "", line); pending = pending line " "; next }
      print pending line
      pending = ""
    }' "$deps_sh"
}

status=0
checked=0
while IFS= read -r peer; do
  archive="$(sed -nE "s/^[[:space:]]*vrn_import\\($peer[[:space:]]+[^)]*\\/lib\\/([^)/[:space:]]+)\\).*/\\1/p" "$deps_cmake" | head -n 1)"
  if [ -z "$archive" ]; then
    echo "$me: peer vrn::$peer has no vrn_import in $deps_cmake" >&2
    status=1
    continue
  fi
  recipe="$(recipe_of "$archive")"
  if [ -z "$recipe" ]; then
    echo "$me: no recipe in $deps_sh writes lib/$archive (peer vrn::$peer)" >&2
    status=1
    continue
  fi
  compiles=0
  while IFS= read -r line; do
    [ -n "${line//[[:space:]]/}" ] || continue
    words="$(expand "$line")"
    is_compile=0
    case " $words " in
      *-gcc-posix\ *|*-g++-posix\ *|*-gcc\ *|*-g++\ *|*\ gcc\ *|*\ g++\ *|*\ cc\ *|*\ c++\ *|*CFLAGS=*|*CXXFLAGS=*)
        is_compile=1 ;;
    esac
    if [ "$is_compile" = 0 ]; then
      case " $line " in
        *\ cmake\ *|*/configure\ *|*\ ./configure\ *|*\ make\ *)
          echo "$me: $recipe (peer vrn::$peer) builds through a build system without naming its flags:" >&2
          echo "    $line" >&2
          status=1 ;;
      esac
      continue
    fi
    compiles=$((compiles + 1))
    # Quotes only group words here; the flags are what is compared.
    # shellcheck disable=SC2086
    peer_flags="$(code_flags $(tr -d "\"'" <<<"$words"))"
    missing="$(comm -23 <(printf '%s\n' "$required") <(printf '%s\n' "$peer_flags"))"
    extra="$(comm -13 <(printf '%s\n' "$engine_flags") <(printf '%s\n' "$peer_flags"))"
    if [ -n "$missing" ] || [ -n "$extra" ]; then
      echo "$me: $recipe (peer vrn::$peer, lib/$archive) compiles with other flags than the engine:" >&2
      echo "    $line" >&2
      [ -z "$missing" ] || echo "    missing: $(sed 's/^\(O\|m\|f\)/-\1/; s/^NDEBUG$/-DNDEBUG/' <<<"$missing" | tr '\n' ' ')" >&2
      [ -z "$extra" ] || echo "    not the engine's: $(sed 's/^\(O\|m\|f\)/-\1/; s/^NDEBUG$/-DNDEBUG/' <<<"$extra" | tr '\n' ' ')" >&2
      status=1
    fi
  done < <(body_of "$recipe")
  if [ "$compiles" = 0 ]; then
    echo "$me: $recipe (peer vrn::$peer) has no compile line to check" >&2
    status=1
  fi
  checked=$((checked + 1))
done <<<"$peers"

if [ "$status" != 0 ]; then
  echo "$me: the engine compiles with: $(tr '\n' ' ' <<<"$engine_flags" | sed 's/\(^\| \)\(O\|m\|f\)/\1-\2/g; s/NDEBUG/-DNDEBUG/')(from $flags_make)" >&2
  exit 1
fi
echo "$me: $checked benchmark peers compile with the engine's flags"
