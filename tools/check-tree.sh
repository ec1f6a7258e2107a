#!/usr/bin/env bash
# Fails when a built zone, map or model file is tracked: the game folder is
# built from the text sources under data/ and nothing built is committed.
#   tools/check-tree.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exit 0   # not a checkout (an exported tree): nothing is tracked
fi
built="$(git -C "$root" ls-files | grep -E '\.ff$|\.d3dbsp$|(^|/)xmodel(parts|surfs|pieces)?/' || true)"
if [ -n "$built" ]; then
  echo "check-tree: built files are tracked; build them from data/ instead:" >&2
  echo "$built" | sed 's/^/  /' >&2
  exit 1
fi
