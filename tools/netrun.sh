#!/usr/bin/env bash
# Sets up the machine, builds, and plays proving_ground over UDP on
# 127.0.0.1: varnhold.exe as the server and the network test client's
# clients in it, until each client decoded 400 snapshots.
#   tools/netrun.sh <clients>            a dedicated server and 1 to 4 netclients
#   tools/netrun.sh <clients> listen     a listen server whose local client 0
#                                        plays too, and 1 to 3 netclients
# Each netclient prints its slot, its snapshot count and what its last
# snapshot holds (the players, the door). The exit code is the network test
# client's: 0 when each client decoded at least 400 snapshots (and, with a
# listen server, its local client 0 entered the game too). The build folder is
# build/ unless VRN_NETRUN_BUILD names another.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
  echo "usage: tools/netrun.sh <clients> [listen]" >&2
  echo "  1 to 4 netclients into a dedicated server, or 1 to 3 beside a listen server's local client 0" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
clients="$1"
mode="${2:-dedicated}"
case "$mode" in dedicated | listen) ;; *) usage ;; esac
most=4
[ "$mode" = listen ] && most=3
case "$clients" in [1-4]) ;; *) usage ;; esac
[ "$clients" -le "$most" ] || usage

build="${VRN_NETRUN_BUILD:-$root/build}"
"$root/tools/build.sh" "$build"
build="$(cd "$build" && pwd)"
export VRN_ROOT="$root" VRN_BUILD="$build" VRN_CLIENTS="$clients" VRN_MODE="$mode"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$VRN_ROOT/tools/wine-env.sh" "$VRN_BUILD"
  export VARNHOLD_UNATTENDED=1
  status=0
  run="$(mktemp -d)"
  server_pid=""
  finish() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$run"
  }
  trap finish EXIT
  # The server outlasts the clients: the script ends it once they are done.
  dedicated=0
  [ "$VRN_MODE" = dedicated ] && dedicated=1
  cd "$VRN_BUILD/game"
  wine ./varnhold.exe +set dedicated $dedicated +set developer 1 +set net_ip 127.0.0.1 +set net_port 28960 \
    +set sv_maxclients 4 +set party_joinInProgressAllowed 1 +devmap proving_ground \
    >"$run/server.txt" 2>&1 </dev/null &
  server_pid=$!
  port=""
  for _ in $(seq 1 1200); do
    if grep -q "Server: proving_ground" "$run/server.txt" 2>/dev/null; then
      port="$(sed -n "s/.*Opening IP socket: [^:]*:\([0-9]*\).*/\1/p" "$run/server.txt" | tail -n 1)"
      break
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "netrun: the server did not start proving_ground:" >&2
    tr -d "\r" <"$run/server.txt" >&2
    exit 1
  fi
  # The local client of a listen server takes slot 0 over loopback once the level
  # has loaded; netclients started before it could take that slot first.
  if [ "$VRN_MODE" = listen ]; then
    for _ in $(seq 1 600); do
      grep -q "Going from CS_FREE to CS_CONNECTED for loopback" "$run/server.txt" 2>/dev/null && break
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    if ! grep -q "Going from CS_FREE to CS_CONNECTED for loopback" "$run/server.txt" 2>/dev/null; then
      echo "netrun: the local client of the listen server did not connect:" >&2
      tr -d "\r" <"$run/server.txt" | tail -n 40 >&2
      exit 1
    fi
  fi
  echo "netrun: $VRN_MODE server on 127.0.0.1:$port, $VRN_CLIENTS netclients"
  wine "$VRN_BUILD/tools/netclient/netclient.exe" "127.0.0.1:$port" "$VRN_CLIENTS" 400 </dev/null || status=$?
  # The listen server counts its local client among those in the game.
  if [ $status -eq 0 ] && [ "$VRN_MODE" = listen ]; then
    entered="$(grep -c "Going from CS_CLIENTLOADING to CS_ACTIVE for" "$run/server.txt" || true)"
    if [ "$entered" -ne $((VRN_CLIENTS + 1)) ]; then
      echo "netrun: $entered clients entered the listen server, not $((VRN_CLIENTS + 1)) with local client 0" >&2
      status=1
    else
      echo "netrun: local client 0 and $VRN_CLIENTS netclients in the game"
    fi
  fi
  if [ $status -ne 0 ]; then
    echo "netrun: the server said:" >&2
    tr -d "\r" <"$run/server.txt" | tail -n 40 >&2
  fi
  exit $status' vrn-netrun || status=$?
echo "netrun exited with code $status"
exit $status
