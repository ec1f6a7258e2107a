#!/usr/bin/env bash
# Sets up the machine, builds, and runs varnhold.exe in the default game folder.
#   tools/run.sh [program arguments...]     (default: +quit)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/tools/build.sh" "$build"
. "$root/tools/wine-env.sh" "$build"
export VARNHOLD_UNATTENDED=1
[ $# -gt 0 ] || set -- +quit
status=0
(cd "$build/game" && xvfb-run -a -s "-screen 0 1280x1024x24" wine ./varnhold.exe "$@") || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
echo "varnhold.exe exited with code $status"
exit $status
