#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test through Wine.
#   tools/test.sh [build-dir] [ctest args...]
# A full run (no ctest args) also builds the checked configuration into
# <build-dir>-checked and runs the cases listed in tests/checked-tests.txt
# there. VRN_CHECKED=0 skips that part; VRN_CHECKED=1 runs it with the given
# ctest args as well (for example -R 'checked\.ParseTest').
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
checked="${VRN_CHECKED:-}"
if [ -z "$checked" ]; then
  checked=$([ $# -eq 0 ] && echo 1 || echo 0)
fi
"$root/tools/build.sh" "$build"
build="$(cd "$build" && pwd)"
checked_build=""
if [ "$checked" = 1 ]; then
  checked_build="$build-checked"
  "$root/tools/build.sh" "$checked_build" -DVARNHOLD_CHECKED=ON -DVARNHOLD_BENCH=OFF
fi
# The Wine server must start inside the virtual display, or no window can be
# created for the rest of its life.
export VRN_ROOT="$root" VRN_BUILD="$build" VRN_CHECKED_BUILD="$checked_build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$VRN_ROOT/tools/wine-env.sh" "$VRN_BUILD"
  export VARNHOLD_UNATTENDED=1
  status=0
  # Under a heavily loaded machine the emulation layer very rarely crashes a
  # test process after its results are written; a test that fails once is run
  # a second time, and the first failure stays in the output.
  retry="--repeat until-pass:2"
  (cd "$VRN_BUILD" && ctest --output-on-failure $retry -j"$(nproc)" "$@") || status=$?
  if [ -n "$VRN_CHECKED_BUILD" ]; then
    echo "== checked configuration ($VRN_CHECKED_BUILD)"
    (cd "$VRN_CHECKED_BUILD" && ctest --output-on-failure $retry -j"$(nproc)" "$@") || status=$?
  fi
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $status' vrn-test "$@"
