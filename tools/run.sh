#!/usr/bin/env bash
# Sets up the machine, builds, and runs varnhold.exe in the default game folder.
#   tools/run.sh [program arguments...]     (default: +quit)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/tools/build.sh" "$build"
[ $# -gt 0 ] || set -- +quit
export VRN_ROOT="$root" VRN_BUILD="$build"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$VRN_ROOT/tools/wine-env.sh" "$VRN_BUILD"
  export VARNHOLD_UNATTENDED=1
  status=0
  cd "$VRN_BUILD/game" && wine ./varnhold.exe "$@" || status=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $status' vrn-run "$@" || status=$?
echo "varnhold.exe exited with code $status"
exit $status
