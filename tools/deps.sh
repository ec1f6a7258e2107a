#!/usr/bin/env bash
# Installs the build machine's packages and cross-builds the third-party
# libraries for i686-w64-mingw32 into a cache shared by every clone on this
# machine. Safe to run again: installed packages, downloaded sources and built
# libraries are detected and skipped, so a second run takes well under a second.
#
#   tools/deps.sh            make sure everything is there, print the prefix
#   tools/deps.sh --prefix   same, but stdout holds only the prefix path
#                            (for -DVARNHOLD_DEPS_PREFIX=$(tools/deps.sh --prefix))
#
# Environment: VARNHOLD_DEPS_CACHE (default /var/cache/varnhold-deps).
#
# Cache layout:
#   src/      Debian source packages (.dsc + tarballs), kept between runs
#   build/    extracted and built trees, one per library and version
#   logs/     one log per step; a failure names the log to read
#   prefix/   include/ and lib/ with the installed static target libraries,
#             plus .stamp-<name>-<version> per built library
set -euo pipefail

# Everything but the final prefix line goes to stderr, so callers can capture
# stdout whole.
exec 3>&1 1>&2

MODE=full
case "${1:-}" in
    "") ;;
    --prefix) MODE=prefix ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "deps.sh: unknown argument '$1' (use --prefix)"; exit 2 ;;
esac

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLCHAIN="$ROOT/cmake/toolchain-i686-mingw.cmake"
CACHE="${VARNHOLD_DEPS_CACHE:-/var/cache/varnhold-deps}"
SRC="$CACHE/src"
BUILD="$CACHE/build"
LOGS="$CACHE/logs"
PREFIX="$CACHE/prefix"
JOBS="$(nproc)"

# Bump when a recipe below changes, so existing caches rebuild that library.
# RECIPE_REV is every library's; a library with a revision of its own below
# rebuilds alone when that one is bumped (the cache is shared by every
# checkout on the machine, and the others need not be rebuilt with it).
RECIPE_REV=1
# 2: the peer is compiled with the engine's own code generation flags.
BULLET_REV=2
# 2: compiled with the engine's flags, and a second build with 32-bit numbers.
LUA_REV=2

HOST=i686-w64-mingw32
TCC=$HOST-gcc-posix
TAR=$HOST-ar
TRANLIB=$HOST-ranlib
# The physics benchmarks' peer is built as the engine is built (CMakeLists.txt's
# options, RelWithDebInfo's optimisation): scalar SSE arithmetic, not x87, so
# that the two sides race on the same instructions.
BULLET_CXXFLAGS="-O2 -msse2 -mfpmath=sse -DNDEBUG"
# The script benchmarks' peer, built the same way for the same reason.
LUA_CFLAGS="-O2 -msse2 -mfpmath=sse -DNDEBUG"

# g++ and zlib1g-dev build the zone writer for this machine (it runs during
# the build to make the game folder's zones).
APT_PACKAGES=(g++-mingw-w64-i686 wine wine32:i386 xvfb xauth libgl1-mesa-dri:i386
              libz-mingw-w64-dev dpkg-dev cmake make googletest g++ zlib1g-dev
              flex bison)
# lua5.4 is only the script benchmarks' peer and bullet only the
# physics benchmarks' peer; nothing ships either.
SOURCE_PACKAGES=(libtomcrypt libtommath speex libjpeg-turbo zlib benchmark lua5.4 bullet)

export DEBIAN_FRONTEND=noninteractive
export WINEDEBUG=-all

STEP=""
STEP_LOG=""
on_exit() {
    local rc=$?
    if [ "$rc" -ne 0 ] && [ -n "$STEP" ]; then
        echo "deps.sh: FAILED while $STEP (exit $rc)"
        if [ -n "$STEP_LOG" ] && [ -f "$STEP_LOG" ]; then
            echo "deps.sh: log: $STEP_LOG (last lines follow)"
            tail -n 25 "$STEP_LOG" | sed 's/^/    /'
        fi
    fi
}
trap on_exit EXIT

say() { echo "deps: $*"; }

# step DESCRIPTION LOGNAME: starts a logged step; run its commands with 'log'.
step() {
    STEP="$1"
    STEP_LOG="$LOGS/$2.log"
    : >"$STEP_LOG"
    say "$1 (log: $STEP_LOG)"
}
log() { "$@" >>"$STEP_LOG" 2>&1; }

mkdir -p "$SRC" "$BUILD" "$LOGS" "$PREFIX/include" "$PREFIX/lib"

# Serialise concurrent runs (several checkouts can configure at once); the
# waiting run then finds everything built and returns at once.
exec 9>"$CACHE/.lock"
flock 9

APT_OPTS=(-q -y -o DPkg::Lock::Timeout=600)

# ---------------------------------------------------------------- packages
apt_packages() {
    local missing=() p st
    for p in "${APT_PACKAGES[@]}"; do
        # A removed package whose config files remain is still known to dpkg,
        # so look at its status. (Captured first: grep -q closing a pipe early
        # would fail the pipeline under pipefail.)
        st="$(dpkg -s "$p" 2>/dev/null || true)"
        grep -q '^Status: install ok installed' <<<"$st" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    step "installing packages: ${missing[*]}" apt
    if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
        log dpkg --add-architecture i386
    fi
    log apt-get "${APT_OPTS[@]}" update
    log apt-get "${APT_OPTS[@]}" install "${missing[@]}"
}

# ---------------------------------------------------------------- sources
have_deb_src() {
    grep -qsE '^[[:space:]]*Types:.*\bdeb-src\b' /etc/apt/sources.list.d/*.sources && return 0
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    return 1
}

add_deb_src() {
    have_deb_src && return 0
    local d=/etc/apt/sources.list.d
    if [ -f "$d/debian.sources" ]; then
        [ -e "$d/debian-src.sources" ] ||
            sed 's/^Types: deb$/Types: deb-src/' "$d/debian.sources" >"$d/debian-src.sources"
    elif [ -f /etc/apt/sources.list ]; then
        [ -e "$d/debian-src.list" ] ||
            sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list >"$d/debian-src.list"
    else
        echo "deps.sh: found neither $d/debian.sources nor /etc/apt/sources.list to derive a source list from"
        return 1
    fi
}

# latest_dsc NAME: path of the newest downloaded .dsc of source package NAME.
latest_dsc() {
    local f
    f="$(printf '%s\n' "$SRC/$1"_*.dsc | sort -V | tail -n 1)"
    [ -f "$f" ] && printf '%s\n' "$f"
}

# download_source NAME: fetch the newest version of source package NAME that
# the archive actually serves. A suite's index can list a version whose files
# are not on the mirror (seen with the security suite), so older listed
# versions are tried in turn.
download_source() {
    local p="$1" v tmp
    local versions=()
    mapfile -t versions < <(apt-cache showsrc --only-source "$p" 2>/dev/null |
                            sed -n 's/^Version: //p' | sort -u -V -r)
    [ ${#versions[@]} -gt 0 ] || { echo "deps.sh: apt knows no source package '$p'"; return 1; }
    for v in "${versions[@]}"; do
        # A scratch folder per try: only a complete set is moved in, so an
        # interrupted or failed download is never taken for a finished one.
        tmp="$(mktemp -d "$SRC/.download.XXXXXX")"
        echo "== $p=$v" >>"$STEP_LOG"
        if (cd "$tmp" && apt-get -q --download-only source "$p=$v") >>"$STEP_LOG" 2>&1; then
            mv -f "$tmp"/* "$SRC"/
            rmdir "$tmp"
            say "downloaded source $p $v"
            return 0
        fi
        rm -rf "$tmp"
    done
    echo "deps.sh: could not download any version of source package '$p' (${versions[*]})"
    return 1
}

fetch_sources() {
    local missing=() p
    for p in "${SOURCE_PACKAGES[@]}"; do
        latest_dsc "$p" >/dev/null || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    step "downloading Debian sources: ${missing[*]}" sources
    rm -rf "$SRC"/.download.*
    add_deb_src
    log apt-get "${APT_OPTS[@]}" update
    for p in "${missing[@]}"; do
        download_source "$p"
        latest_dsc "$p" >/dev/null || { echo "deps.sh: no .dsc for $p after download"; return 1; }
    done
}

# ---------------------------------------------------------------- builds
# Each library: NAME, its source package, a recipe function. The stamp holds
# a key (recipe revision and what the library was built against); a stamp
# with the same key means the library is installed and current.
src_version() { local d; d="$(latest_dsc "$1")"; d="${d##*/}"; d="${d#"$1"_}"; printf '%s\n' "${d%.dsc}"; }

# prepare NAME SRCPKG: extract a fresh tree into $B for building.
prepare() {
    local dsc
    dsc="$(latest_dsc "$2")"
    B="$BUILD/$1-$(src_version "$2")"
    rm -rf "$B"
    log dpkg-source -x "$dsc" "$B"
}

build_minizip() {
    prepare minizip zlib
    local m="$B/contrib/minizip" o="$B/minizip-obj" f
    mkdir -p "$o"
    for f in unzip ioapi iowin32 zip; do
        log $TCC -O2 -I"$m" -c "$m/$f.c" -o "$o/$f.o"
    done
    rm -f "$PREFIX/lib/libminizip.a"
    log $TAR rcs "$PREFIX/lib/libminizip.a" "$o"/unzip.o "$o"/ioapi.o "$o"/iowin32.o "$o"/zip.o
    rm -rf "$PREFIX/include/minizip"
    mkdir -p "$PREFIX/include/minizip"
    cp "$m"/unzip.h "$m"/ioapi.h "$m"/iowin32.h "$m"/zip.h "$PREFIX/include/minizip/"
}

build_libtommath() {
    prepare libtommath libtommath
    log make -C "$B" -j"$JOBS" CC=$TCC AR=$TAR RANLIB=$TRANLIB libtommath.a
    rm -f "$PREFIX"/include/tommath*.h
    cp "$B"/tommath*.h "$PREFIX/include/"
    cp "$B/libtommath.a" "$PREFIX/lib/"
}

build_libtomcrypt() {
    prepare libtomcrypt libtomcrypt
    # Built against the installed libtommath headers; the math descriptor is
    # ltm_desc, so users compile with -DUSE_LTM -DLTM_DESC as well.
    rm -f "$PREFIX"/include/tomcrypt*.h
    log make -C "$B" -j"$JOBS" CC=$TCC AR=$TAR RANLIB=$TRANLIB \
        CFLAGS="-O2 -DUSE_LTM -DLTM_DESC -I$PREFIX/include" library
    cp "$B"/src/headers/*.h "$PREFIX/include/"
    cp "$B/libtomcrypt.a" "$PREFIX/lib/"
}

build_speex() {
    prepare speex speex
    rm -rf "$PREFIX/include/speex"
    (cd "$B" && ./configure --host=$HOST CC=$TCC AR=$TAR RANLIB=$TRANLIB \
        --disable-shared --enable-static --disable-binaries --prefix="$PREFIX") >>"$STEP_LOG" 2>&1
    # Only the library and its headers: the sample programs are not needed.
    log make -C "$B/libspeex" -j"$JOBS"
    log make -C "$B/libspeex" install
    log make -C "$B/include" install
    rm -f "$PREFIX/lib/libspeex.la"
}

build_libjpeg_turbo() {
    prepare libjpeg-turbo libjpeg-turbo
    log cmake -S "$B" -B "$B/_build" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DWITH_SIMD=0 -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 \
        -DCMAKE_INSTALL_PREFIX="$PREFIX"
    log cmake --build "$B/_build" --target jpeg-static -j"$JOBS"
    cp "$B"/jpeglib.h "$B"/jmorecfg.h "$B"/jerror.h "$B/_build/jconfig.h" "$PREFIX/include/"
    cp "$B/_build/libjpeg.a" "$PREFIX/lib/"
}

build_benchmark() {
    prepare benchmark benchmark
    # Debian's patches take the version from GIT_VERSION instead of git tags.
    local up
    up="$(src_version benchmark)"
    up="${up%-*}"
    log cmake -S "$B" -B "$B/_build" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=OFF \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DGIT_VERSION="$up"
    log cmake --build "$B/_build" --target benchmark benchmark_main -j"$JOBS"
    rm -rf "$PREFIX/include/benchmark"
    mkdir -p "$PREFIX/include/benchmark"
    cp "$B"/include/benchmark/*.h "$PREFIX/include/benchmark/"
    # export.h is generated into the build tree.
    find "$B/_build" -path '*/include/benchmark/*.h' -exec cp {} "$PREFIX/include/benchmark/" \;
    cp "$B/_build/src/libbenchmark.a" "$B/_build/src/libbenchmark_main.a" "$PREFIX/lib/"
}

build_lua() {
    prepare lua lua5.4
    # Debian's Makefile goes through libtool; the library is every source but
    # the two programs, compiled and archived directly. Two builds: the stock
    # one (64-bit integers and doubles), and one with 32-bit integers and
    # floats as the engine's scripts have. Both go into one benchmark, so
    # every global symbol of the second is renamed from lua... to l32_lua...
    # (lua32_names.h maps the API's names onto them), and its luaconf.h says
    # LUA_32BITS.
    local o="$B/lua-obj" o32="$B/lua32-obj" f n
    mkdir -p "$o" "$o32" "$B/src32"
    # The sources too: a quoted include looks beside its source first.
    cp "$B"/src/*.h "$B"/src/*.c "$B/src32/"
    sed -i 's/^#define LUA_32BITS\t0$/#define LUA_32BITS\t1/' "$B/src32/luaconf.h"
    grep -q '^#define LUA_32BITS.1$' "$B/src32/luaconf.h" || { echo "deps.sh: LUA_32BITS not found in luaconf.h"; return 1; }
    for f in "$B"/src/*.c; do
        case "${f##*/}" in lua.c|luac.c) continue ;; esac
        n="$(basename "${f%.c}").o"
        log $TCC $LUA_CFLAGS -c "$f" -o "$o/$n"
        log $TCC $LUA_CFLAGS -c "$B/src32/${f##*/}" -o "$o32/$n"
    done
    # Every external symbol the 32-bit objects define (they carry the
    # target's leading underscore).
    $HOST-nm -g --defined-only "$o32"/*.o | awk 'NF == 3 { print $3 }' | sort -u >"$B/lua32-syms.txt"
    grep -qx '_lua_newstate' "$B/lua32-syms.txt" || { echo "deps.sh: no lua_newstate among the 32-bit symbols"; return 1; }
    awk '{ print $1, "_l32" $1 }' "$B/lua32-syms.txt" >"$B/lua32-syms.map"
    for f in "$o32"/*.o; do
        log $HOST-objcopy --redefine-syms="$B/lua32-syms.map" "$f"
    done
    {
        echo "/* The 32-bit build's names: include before lua.h, lauxlib.h, lualib.h. */"
        echo "#pragma once"
        sed 's/^_\(.*\)$/#define \1 l32_\1/' "$B/lua32-syms.txt"
    } >"$B/lua32_names.h"
    # Archives written aside and moved in whole, headers laid out aside and
    # put in place by renames: other checkouts build from this cache
    # meanwhile.
    rm -f "$B/liblua5.4.a" "$B/liblua5.4-32.a"
    log $TAR rcs "$B/liblua5.4.a" "$o"/*.o
    log $TAR rcs "$B/liblua5.4-32.a" "$o32"/*.o
    local inc="$B/include-lua" inc32="$B/include-lua32" d
    rm -rf "$inc" "$inc32"
    mkdir -p "$inc" "$inc32"
    cp "$B"/src/lua.h "$B"/src/luaconf.h "$B"/src/lualib.h "$B"/src/lauxlib.h "$inc/"
    cp "$B"/src32/lua.h "$B"/src32/luaconf.h "$B"/src32/lualib.h "$B"/src32/lauxlib.h "$B/lua32_names.h" "$inc32/"
    mv -f "$B/liblua5.4.a" "$PREFIX/lib/liblua5.4.a"
    mv -f "$B/liblua5.4-32.a" "$PREFIX/lib/liblua5.4-32.a"
    for d in lua5.4:"$inc" lua5.4-32:"$inc32"; do
        rm -rf "$PREFIX/include/${d%%:*}.old"
        if [ -d "$PREFIX/include/${d%%:*}" ]; then
            mv "$PREFIX/include/${d%%:*}" "$PREFIX/include/${d%%:*}.old"
        fi
        mv "${d#*:}" "$PREFIX/include/${d%%:*}"
        rm -rf "$PREFIX/include/${d%%:*}.old"
    done
}

build_bullet() {
    prepare bullet bullet
    # The rigid-body core only (linear math, collision, dynamics), static and
    # single precision, compiled directly: its own build wants the demos'
    # graphics packages.
    local o="$B/bullet-obj"
    mkdir -p "$o"
    (cd "$B/src" && find LinearMath BulletCollision BulletDynamics -name '*.cpp') >"$B/sources.txt"
    # One object per source, named after its path so equal file names in
    # two folders do not collide.
    (cd "$B/src" && xargs -P "$JOBS" -I{} sh -c \
        "$HOST-g++-posix $BULLET_CXXFLAGS -I. -c {} -o \"$o/\$(echo {} | tr / _).o\"" \
        <"$B/sources.txt") >>"$STEP_LOG" 2>&1
    # Written aside and moved in whole, so a build linking it meanwhile never
    # sees half an archive.
    rm -f "$B/libbullet.a"
    log $TAR rcs "$B/libbullet.a" "$o"/*.o
    mv -f "$B/libbullet.a" "$PREFIX/lib/libbullet.a"
    # The headers, the soft-body part's among them, are laid out aside and
    # put in place by renames, so that a compile meanwhile finds them all.
    local inc="$B/include-bullet"
    rm -rf "$inc"
    mkdir -p "$inc"
    (cd "$B/src" && find . -maxdepth 1 -name '*.h' -exec cp {} "$inc/" \; &&
        find LinearMath BulletCollision BulletDynamics BulletSoftBody -name '*.h' -exec cp --parents {} "$inc/" \;)
    rm -rf "$PREFIX/include/bullet.old"
    if [ -d "$PREFIX/include/bullet" ]; then
        mv "$PREFIX/include/bullet" "$PREFIX/include/bullet.old"
    fi
    mv "$inc" "$PREFIX/include/bullet"
    rm -rf "$PREFIX/include/bullet.old"
    # The soft-body part is built against these headers and with the same
    # flags: it follows.
    rm -f "$PREFIX"/.stamp-bulletsoftbody-*
}

build_bulletsoftbody() {
    prepare bulletsoftbody bullet
    # The soft-body part on top of the rigid-body core above, as a library of
    # its own (linked after libbullet.a), compiled the same way. Its archive
    # is written aside and moved in whole, so a build linking the rigid-body
    # core meanwhile never sees half of it.
    local o="$B/softbody-obj"
    mkdir -p "$o"
    (cd "$B/src" && find BulletSoftBody -name '*.cpp') >"$B/sources.txt"
    (cd "$B/src" && xargs -P "$JOBS" -I{} sh -c \
        "$HOST-g++-posix $BULLET_CXXFLAGS -I. -c {} -o \"$o/\$(echo {} | tr / _).o\"" \
        <"$B/sources.txt") >>"$STEP_LOG" 2>&1
    rm -f "$B/libbulletsoftbody.a"
    log $TAR rcs "$B/libbulletsoftbody.a" "$o"/*.o
    mv -f "$B/libbulletsoftbody.a" "$PREFIX/lib/libbulletsoftbody.a"
    # Its headers came with the rigid-body core's; copied again over them
    # (the same files) for a cache whose core was installed without them.
    (cd "$B/src" && find BulletSoftBody -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
}

# ensure NAME SRCPKG KEY: build NAME unless its stamp holds KEY.
ensure() {
    local name="$1" pkg="$2" key="$3" ver stamp
    ver="$(src_version "$pkg")"
    stamp="$PREFIX/.stamp-$name-$ver"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
        return 0
    fi
    rm -f "$PREFIX/.stamp-$name-"*
    step "building $name $ver" "build-$name"
    "build_${name//-/_}"
    printf '%s\n' "$key" >"$stamp"
    say "built $name $ver"
}

build_all() {
    [ -f "$TOOLCHAIN" ] || { echo "deps.sh: missing toolchain file $TOOLCHAIN"; return 1; }
    ensure minizip zlib "rev=$RECIPE_REV"
    ensure libtommath libtommath "rev=$RECIPE_REV"
    # libtomcrypt calls into libtommath's mp_int: rebuild when that changes.
    ensure libtomcrypt libtomcrypt "rev=$RECIPE_REV libtommath=$(src_version libtommath)"
    ensure speex speex "rev=$RECIPE_REV"
    ensure libjpeg-turbo libjpeg-turbo "rev=$RECIPE_REV"
    ensure benchmark benchmark "rev=$RECIPE_REV"
    ensure lua lua5.4 "rev=$RECIPE_REV lua-rev=$LUA_REV"
    ensure bullet bullet "rev=$RECIPE_REV bullet-rev=$BULLET_REV"
    # Built against the rigid-body core's headers and with its flags: rebuild
    # when either changes.
    ensure bulletsoftbody bullet "rev=$RECIPE_REV bullet-rev=$BULLET_REV bullet=$(src_version bullet)"
}

apt_packages
fetch_sources
build_all
STEP=""

[ "$MODE" = full ] && say "target libraries ready in $PREFIX (GoogleTest source: /usr/src/googletest)"
printf '%s\n' "$PREFIX" >&3
