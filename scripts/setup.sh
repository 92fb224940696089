#!/usr/bin/env bash
# Installs what Vexlor needs to build and test on Debian 12 (run as root; safe to run again).
# Qt 6, the Linguist tools, Xvfb, a Japanese font, Clang with its sanitizer and libFuzzer run-time
# (for the checked builds of scripts/test.sh) and the validators of the desktop entry and the
# metainfo (for the archive check) come from the distribution. SDL3 comes from
# the distribution's libsdl3-dev where the package manager offers it; otherwise the libsdl3 source
# package of a newer Debian suite is built, gamepad support only, into $SDL3_PREFIX.
set -euo pipefail

SDL3_PREFIX=${SDL3_PREFIX:-/usr/local}
SDL3_SUITE=${SDL3_SUITE:-trixie}

packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libgl-dev libxkbcommon-dev
    xvfb xauth fonts-ipafont-gothic
    libudev-dev dpkg-dev
    clang libclang-rt-dev llvm
    desktop-file-utils appstream
)

log() { printf 'setup: %s\n' "$*"; }

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$p"
    done
}

apt_updated=no
apt_update_once() {
    if [ "$apt_updated" = no ]; then
        apt-get update -qq
        apt_updated=yes
    fi
}

install_packages() {
    local need
    need=$(missing_packages "$@")
    if [ -n "$need" ]; then
        apt_update_once
        log "installing: $(echo $need)"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
    fi
}

# The first URI of the system's own Debian sources, so that no host name is written down here.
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

build_sdl3_from_source() {
    local work mirror src
    work=$(mktemp -d /tmp/vexlor-sdl3.XXXXXX)
    chmod 755 "$work" # apt downloads as its own user
    trap 'rm -rf "$work"' RETURN
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { log "no Debian mirror found in the apt sources"; return 1; }

    # A private apt state: the system's sources and lists stay untouched.
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/etc"
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        "$mirror" "$SDL3_SUITE" >"$work/apt/etc/sources.list"
    local aptopts=(
        -o "Dir::Etc::sourcelist=$work/apt/etc/sources.list"
        -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$work/apt/lists"
        -o "Dir::Cache=$work/apt/cache"
        -o "APT::Get::List-Cleanup=0"
    )
    log "fetching the libsdl3 source package ($SDL3_SUITE)"
    apt-get "${aptopts[@]}" update -qq
    (cd "$work" && apt-get "${aptopts[@]}" source -qq libsdl3 >/dev/null)
    src=$(find "$work" -maxdepth 1 -type d -name 'libsdl3-*' | head -n 1)
    [ -n "$src" ] || { log "the libsdl3 source package did not unpack"; return 1; }

    log "building SDL3 (gamepad only) into $SDL3_PREFIX"
    cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$SDL3_PREFIX" \
        -DSDL_UNIX_CONSOLE_BUILD=ON -DSDL_SHARED=ON -DSDL_STATIC=OFF \
        -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
        -DSDL_VIDEO=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_GPU=OFF -DSDL_CAMERA=OFF \
        -DSDL_DIALOG=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_HAPTIC=ON \
        -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON >"$work/configure.log" \
        || { cat "$work/configure.log"; return 1; }
    cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" || { tail -n 50 "$work/build.log"; return 1; }
    cmake --install "$work/build" >/dev/null
    ldconfig
}

install_packages "${packages[@]}"

if [ -f "$SDL3_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ] || [ -z "$(missing_packages libsdl3-dev)" ]; then
    :
else
    apt_update_once
    if apt-cache show libsdl3-dev >/dev/null 2>&1; then
        install_packages libsdl3-dev
    else
        build_sdl3_from_source
    fi
fi
log "ready"
