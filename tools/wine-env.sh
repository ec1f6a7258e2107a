# Source this file: it sets up the Wine environment that the tests and the run
# command share, inside the build tree, and starts a persistent wine server.
#   . tools/wine-env.sh <build-dir>
# Afterwards `wine prog.exe` starts in tens of milliseconds and leaves no
# background process holding the caller's output pipes.
_vrn_build="${1:?usage: . tools/wine-env.sh <build-dir>}"
mkdir -p "$_vrn_build"
_vrn_build="$(cd "$_vrn_build" && pwd)"
export WINEPREFIX="$_vrn_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Sound goes to a null ALSA device (captured in a raw file) so that audio
# output can be created on machines without a sound card.
_vrn_alsa="$_vrn_build/alsa-null.conf"
if [ ! -f "$_vrn_alsa" ]; then
  cat > "$_vrn_alsa" <<ALSA
pcm.!default { type plug slave.pcm "out" }
pcm.out { type file slave.pcm "null" file "$_vrn_build/audio-out.raw" format "raw" }
pcm.null { type null }
ALSA
fi
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$_vrn_alsa"
if [ ! -f "$WINEPREFIX/.vrn-booted" ]; then
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.vrn-booted"
fi
# The virtual display has no window manager. Windows that Wine leaves to one
# wait two seconds for it each time they are hidden or destroyed; the
# program's game window would, at every shutdown.
if [ ! -f "$WINEPREFIX/.vrn-unmanaged" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.vrn-unmanaged"
fi
wineserver -p 60 </dev/null >/dev/null 2>&1 || true
# The first program of a server session starts Wine's background services;
# start them here with detached streams, or they would inherit the output pipe
# of the first test and keep its reader waiting.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
unset _vrn_build _vrn_alsa
