#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test through Wine.
#   tools/test.sh [build-dir] [ctest args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/tools/build.sh" "$build"
build="$(cd "$build" && pwd)"
# The Wine server must start inside the virtual display, or no window can be
# created for the rest of its life.
export VRN_ROOT="$root" VRN_BUILD="$build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$VRN_ROOT/tools/wine-env.sh" "$VRN_BUILD"
  export VARNHOLD_UNATTENDED=1
  status=0
  cd "$VRN_BUILD" && ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $status' vrn-test "$@"
