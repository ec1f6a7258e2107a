#!/usr/bin/env bash
# Sets up the machine (idempotent), configures and builds into a build folder.
#   tools/build.sh [build-dir] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
prefix="$("$root/tools/deps.sh" --prefix)"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
    -DVARNHOLD_DEPS_PREFIX="$prefix" -DVARNHOLD_WERROR=ON "$@" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
