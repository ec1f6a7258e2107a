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
# Nothing built is committed: the game folder comes from data/.
"$root/tools/check-tree.sh"
"$root/tools/build.sh" "$build"
build="$(cd "$build" && pwd)"
# Every benchmark peer compiles with the engine's flags, read from this build.
# A run of some tests (ctest arguments given) leaves it to the full run, so
# that a recipe on its way to the engine's flags does not stop every subset
# (and every fault check that runs one) before its tests.
if [ $# -eq 0 ]; then
  "$root/tools/check-peer-flags.sh" "$build"
fi
checked_build=""
if [ "$checked" = 1 ]; then
  checked_build="$build-checked"
  "$root/tools/build.sh" "$checked_build" -DVARNHOLD_CHECKED=ON -DVARNHOLD_BENCH=OFF
fi
# The Wine server must start inside the virtual display, or no window can be
# created for the rest of its life: one a program run by hand left running
# (outside this display, with that display's modes) is stopped first.
export VRN_ROOT="$root" VRN_BUILD="$build" VRN_CHECKED_BUILD="$checked_build"
WINEPREFIX="$build/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$VRN_ROOT/tools/wine-env.sh" "$VRN_BUILD"
  export VARNHOLD_UNATTENDED=1
  status=0
  # A test that fails is run a second time (tools/ctest-retry.sh); the first
  # failure stays in the output, and the tests that passed only then are
  # named at the end.
  retried="$(mktemp)"
  "$VRN_ROOT/tools/ctest-retry.sh" "$VRN_BUILD" "$retried" "$@" || status=$?
  if [ -n "$VRN_CHECKED_BUILD" ]; then
    echo "== checked configuration ($VRN_CHECKED_BUILD)"
    "$VRN_ROOT/tools/ctest-retry.sh" "$VRN_CHECKED_BUILD" "$retried" "$@" || status=$?
  fi
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -s "$retried" ]; then
    echo "== tests that passed only when run again (flaky):"
    sed "s/^/  /" "$retried"
  fi
  rm -f "$retried"
  exit $status' vrn-test "$@"
