#!/bin/sh
# run-wine.sh <prefix folder> <program.exe> [arguments...]
# Runs a Windows build tool (the shader compiler) under Wine during the
# build: in a Wine prefix of its own (so it never meets the tests' prefix),
# without a display, booted once under a lock when parallel build steps start
# together. Wine's background services are started first with detached
# streams, so they do not hold the build's output pipe open after the tool.
set -e
prefix=${1:?usage: run-wine.sh <prefix folder> <program.exe> [arguments...]}
shift
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The server and services outlive the lock's holder: they must not inherit
# the lock's descriptor (9), or every later step would wait for them.
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vrn-booted" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$WINEPREFIX/.vrn-booted"
  fi
  wineserver -p 30 </dev/null >/dev/null 2>&1 9>&- || true
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
) 9>"$WINEPREFIX.lock"
exec wine "$@"
