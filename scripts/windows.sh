#!/usr/bin/env bash
# Builds Vexlor for 64-bit Windows on this Debian 12 machine and packs the program folder as
# Vexlor-VERSION-windows-x64.zip (in <build folder>/package/; the last line of the output is its
# path). Run as root; safe to run again.
#
# The cross compiler (MinGW-w64, posix threads) and Wine come from the distribution. Qt is built
# for Windows from the distribution's own qt6-base source package of the host Qt's version (only
# Core, Gui, Widgets, Network, Test, the qwindows platform plugin and the Windows styles), SDL3
# from the libsdl3 source package of $SDL3_SUITE (gamepad only, as scripts/setup.sh builds it for
# Linux). Both go into a cache folder named by their version under $VEXLOR_WINDOWS_CACHE and are
# reused when present. Then the program, starslite, vexlor-stage, the launcher and the tests are
# built in $VEXLOR_WINDOWS_BUILD_DIR with cmake/mingw-w64-x86_64.cmake. scripts/windows-test.sh
# runs the tests under Wine.
#
# VEXLOR_JOBS sets the parallel jobs (default: the number of cores). The tests' time-outs are
# scaled by VEXLOR_TEST_TIMEOUT_SCALE (default 10: under Wine the slowest test took 8 times its
# Linux time here).
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd -P)

SDL3_SUITE=${SDL3_SUITE:-trixie}
cache=${VEXLOR_WINDOWS_CACHE:-/var/cache/vexlor}
build=${VEXLOR_WINDOWS_BUILD_DIR:-build-windows}
jobs=${VEXLOR_JOBS:-$(nproc)}
toolchain="$source/cmake/mingw-w64-x86_64.cmake"
host_qt_cmake=/usr/lib/x86_64-linux-gnu/cmake

log() { printf 'windows: %s\n' "$*"; }

# The host's Qt, Linguist tools and (for tools like moc) everything scripts/setup.sh installs.
bash scripts/setup.sh

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 fonts-wine xvfb xauth dpkg-dev)
need=$(for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
done)
if [ -n "$need" ]; then
    log "installing: $(echo $need)"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
fi

# The first URI of the system's own Debian sources, as scripts/setup.sh takes it.
debian_mirror() {
    local uri
    uri=$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' \
            /etc/apt/sources.list | grep -v -- '-security' | head -n 1 || true)
    fi
    printf '%s\n' "$uri"
}

# fetch_source SUITE PACKAGE[=VERSION] FOLDER: unpacks the source package into FOLDER through a
# private apt state (the system's sources and lists stay untouched); prints the source's folder.
fetch_source() {
    local suite=$1 package=$2 folder=$3 mirror
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { log "no Debian mirror found in the apt sources" >&2; return 1; }
    mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache/archives/partial" "$folder/apt/etc"
    chmod 755 "$folder" # apt downloads as its own user
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        "$mirror" "$suite" >"$folder/apt/etc/sources.list"
    local aptopts=(
        -o "Dir::Etc::sourcelist=$folder/apt/etc/sources.list"
        -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$folder/apt/lists"
        -o "Dir::Cache=$folder/apt/cache"
        -o "APT::Get::List-Cleanup=0"
    )
    apt-get "${aptopts[@]}" update -qq >&2
    (cd "$folder" && apt-get "${aptopts[@]}" source -qq "$package" >/dev/null 2>&1) \
        || { log "apt-get source $package failed" >&2; return 1; }
    find "$folder" -mindepth 1 -maxdepth 1 -type d -name "${package%%=*}-*" | head -n 1
}

# Qt for Windows, of the host Qt's version.
qt_debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${qt_debian_version%%+*}
qt_prefix="$cache/qt-$qt_version-mingw-w64"
if [ -f "$qt_prefix/.complete" ]; then
    log "Qt $qt_version for Windows: cached in $qt_prefix"
else
    log "Qt $qt_version for Windows: building into $qt_prefix"
    work=$(mktemp -d /tmp/vexlor-qt-windows.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    src=$(fetch_source bookworm "qt6-base=$qt_debian_version" "$work")
    [ -n "$src" ] || { log "the qt6-base source package did not unpack"; exit 1; }
    rm -rf "$qt_prefix"
    mkdir -p "$work/build"
    # The modules and plugins the program and its tests use; Debian's source has no wintab
    # (tablet events), and without Direct2D Qt 6.4 cannot link the DirectWrite 3 font database.
    (cd "$work/build" && "$src/configure" -prefix "$qt_prefix" \
        -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
        -qt-host-path /usr -release -shared -nomake examples -nomake tests \
        -no-openssl -no-opengl -no-dbus -no-feature-tabletevent -no-direct2d \
        -no-feature-directwrite3 -no-feature-sql -no-feature-printsupport \
        -no-feature-concurrent -no-feature-xml \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" \
        >"$work/configure.log" 2>&1) || { tail -n 60 "$work/configure.log"; exit 1; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 \
        || { grep -m 20 -B 5 'error' "$work/build.log" || tail -n 60 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$qt_prefix/.complete"
    rm -rf "$work"
    trap - EXIT
fi

# SDL3 for Windows, of the version the Linux build uses when it was built from source.
sdl_host_version=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' \
    /usr/local/lib/cmake/SDL3/SDL3ConfigVersion.cmake 2>/dev/null | head -n 1 || true)
sdl_prefix=
if [ -n "$sdl_host_version" ] && [ -f "$cache/sdl3-$sdl_host_version-mingw-w64/.complete" ]; then
    sdl_prefix="$cache/sdl3-$sdl_host_version-mingw-w64"
    log "SDL3 $sdl_host_version for Windows: cached in $sdl_prefix"
else
    work=$(mktemp -d /tmp/vexlor-sdl3-windows.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    src=$(fetch_source "$SDL3_SUITE" libsdl3 "$work")
    [ -n "$src" ] || { log "the libsdl3 source package did not unpack"; exit 1; }
    sdl_version=$(basename "$src")
    sdl_version=${sdl_version#libsdl3-}
    sdl_version=${sdl_version%%+*}
    sdl_prefix="$cache/sdl3-$sdl_version-mingw-w64"
    log "SDL3 $sdl_version for Windows: building into $sdl_prefix"
    rm -rf "$sdl_prefix"
    # Gamepads only: the renderers need Direct3D shader headers the source package does not have.
    cmake -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_INSTALL_TESTS=OFF -DSDL_VIDEO=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_GPU=OFF \
        -DSDL_CAMERA=OFF -DSDL_DIALOG=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_HAPTIC=ON \
        -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON >"$work/configure.log" 2>&1 \
        || { tail -n 60 "$work/configure.log"; exit 1; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 \
        || { tail -n 60 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$sdl_prefix/.complete"
    rm -rf "$work"
    trap - EXIT
fi

# The program, its tools and its tests.
log "building the program and its tests in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVEXLOR_WINDOWS_PREFIXES="$qt_prefix;$sdl_prefix" \
    -DCMAKE_PREFIX_PATH="$qt_prefix;$sdl_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$source/scripts/wine-run.sh" \
    -DVEXLOR_TEST_TIMEOUT_SCALE="${VEXLOR_TEST_TIMEOUT_SCALE:-10}" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$build.configure.log" 2>&1 \
    || { tail -n 60 "$build.configure.log"; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" --parallel "$jobs"

out=$(cd "$build" && cpack --config CPackConfig.cmake)
printf '%s\n' "$out"
archive=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$out" | tail -n 1)
if [ -z "$archive" ] || [ ! -f "$archive" ]; then
    log "CPack made no archive"
    exit 1
fi
printf '%s\n' "$archive"
