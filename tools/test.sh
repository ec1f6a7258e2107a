#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test through Wine.
#   tools/test.sh [build-dir] [ctest args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/tools/build.sh" "$build"
. "$root/tools/wine-env.sh" "$build"
export VARNHOLD_UNATTENDED=1
status=0
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@") || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
