#!/usr/bin/env bash
# What tools/check-peer-flags.sh answers, one table of recipes: each case is
# a small deps.sh with one peer recipe, checked against a build whose core
# library compiles with -O2 -g -DNDEBUG -fno-strict-aliasing -msse2
# -mfpmath=sse; the case gives the exit code wanted and a text the message
# must hold.
#   tools/check-peer-flags-test.sh [work-folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
rm -rf "$work"
mkdir -p "$work/build/CMakeFiles/vrn_core.dir"
echo 'CXX_FLAGS = -O2 -g -DNDEBUG -Wall -Wextra -fno-strict-aliasing -msse2 -mfpmath=sse -Werror -std=c++17' \
  >"$work/build/CMakeFiles/vrn_core.dir/flags.make"
cat >"$work/deps.cmake" <<'EOF'
vrn_import(zlib /usr/i686-w64-mingw32/lib/libz.a)
vrn_import(benchmark ${VARNHOLD_DEPS_PREFIX}/lib/libbenchmark.a)
vrn_import(peer ${VARNHOLD_DEPS_PREFIX}/lib/libpeer.a)
vrn_import(peer32 ${VARNHOLD_DEPS_PREFIX}/lib/libpeer_32.a)
add_library(vrn_deps INTERFACE)
target_link_libraries(vrn_deps INTERFACE vrn::zlib)
EOF
cat >"$work/bench.cmake" <<'EOF'
target_link_libraries(${name} PRIVATE vrn_all vrn::zlib vrn::benchmark)
target_link_libraries(bench_peer PRIVATE vrn::peer vrn::peer32)
EOF

# recipe NAME BODY: a deps.sh whose peer recipe runs BODY and writes
# lib/libpeer.a; the harness's recipe beside it compiles with -O3, which is
# not a peer's and must not be checked.
recipe() {
  cat >"$work/$1.sh" <<EOF
HOST=i686-w64-mingw32
TCC=\$HOST-gcc-posix
PEER_CFLAGS="-O2 -msse2 -mfpmath=sse -DNDEBUG"
build_benchmark() {
    \$TCC -O3 -c bench.c -o "\$PREFIX/lib/libbenchmark.a"
}
build_peer() {
$2
    \$HOST-ar rcs "\$PREFIX/lib/libpeer.a" "\$o"/*.o
}
EOF
}

failures=0
# check NAME WANTED-EXIT TEXT BODY
check() {
  local name="$1" want="$2" text="$3" rc=0 out
  recipe "$name" "$4"
  out="$("$root/tools/check-peer-flags.sh" "$work/build" "$work/$name.sh" "$work/bench.cmake" "$work/deps.cmake" 2>&1)" ||
    rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAILED: $name: exit $rc (wanted $want), output wanted to hold '$text':"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "the engine's flags through a variable" 0 "2 benchmark peers compile with the engine's flags" \
  '    for f in a b; do
        $TCC $PEER_CFLAGS -c "$f.c" -o "$o/$f.o"
    done'
check "the engine's flags written out, over two lines" 0 "2 benchmark peers" \
  '    $TCC -O2 -msse2 \
        -mfpmath=sse -DNDEBUG -DLUA_32BITS -c a.c -o "$o/a.o"'
check "another optimisation level" 1 "build_peer (peer vrn::peer, lib/libpeer.a) compiles with other flags" \
  '    $TCC -O3 -msse2 -mfpmath=sse -DNDEBUG -c a.c -o "$o/a.o"'
check "no optimisation named" 1 "missing: -O2" \
  '    $TCC -msse2 -mfpmath=sse -DNDEBUG -c a.c -o "$o/a.o"'
check "x87 arithmetic (no target flags)" 1 "missing: -mfpmath=sse -msse2" \
  '    $TCC -O2 -DNDEBUG -c a.c -o "$o/a.o"'
check "other target flags" 1 "not the engine's: -march=native" \
  '    $TCC -O2 -march=native -msse2 -mfpmath=sse -DNDEBUG -c a.c -o "$o/a.o"'
check "a flag the engine does not use" 1 "not the engine's: -ffast-math" \
  '    $TCC $PEER_CFLAGS -ffast-math -c a.c -o "$o/a.o"'
check "assertions left on" 1 "missing: -DNDEBUG" \
  '    $TCC -O2 -msse2 -mfpmath=sse -c a.c -o "$o/a.o"'
check "one of two compiles differs" 1 "-O1" \
  '    $TCC $PEER_CFLAGS -c a.c -o "$o/a.o"
    $TCC -O1 -msse2 -mfpmath=sse -DNDEBUG -c b.c -o "$o/b.o"'
check "a build system with its own flags" 1 "builds through a build system without naming its flags" \
  '    cmake -S "$B" -B "$B/_build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$B/_build"'
check "two builds of the peer, the archive named from a variable" 0 "2 benchmark peers" \
  '    for variant in "" _32; do
        $TCC $PEER_CFLAGS -c a.c -o "$o/a$variant.o"
        $HOST-ar rcs "$PREFIX/lib/libpeer$variant.a" "$o/a$variant.o"
    done'
check "no compile at all" 1 "has no compile line to check" \
  '    cp prebuilt/*.o "$o/"'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
