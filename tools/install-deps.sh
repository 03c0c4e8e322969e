#!/usr/bin/env bash
# Installs what the build needs from Debian's packages; does nothing when all is there.
# With --test also what some tests use (Debian's LV2 tools and plug-ins); when those cannot be
# installed the tests that need them skip, so that is a warning, not a failure. With --fuzz also
# the fuzzing stage's compiler and libFuzzer; without them the stage cannot run, so that fails.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev libxtst-dev
    libfreetype-dev libasound2-dev libcurl4-gnutls-dev libpng-dev libjpeg-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth python3 ca-certificates nodejs npm
)
# lv2info reads the plug-in's LV2 ports; swh-lv2's "Wave shaper" is a device with a known curve.
test_packages=(lilv-utils swh-lv2)
# clang 14 and its libFuzzer runtime.
fuzz_packages=(clang-14 libclang-rt-14-dev)

missing_of() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            # npm may come with the machine's own Node.js instead of Debian's package.
            if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
            if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
            echo "$p"
        fi
    done
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
updated=no
install() {
    echo "Installing: $*"
    if [ "$updated" = no ]; then
        $SUDO apt-get update -qq
        updated=yes
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

mapfile -t missing < <(missing_of "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
    install "${missing[@]}"
fi

if [ "${1:-}" = "--test" ]; then
    mapfile -t missing < <(missing_of "${test_packages[@]}")
    if [ ${#missing[@]} -gt 0 ] && ! install "${missing[@]}"; then
        echo "install-deps: could not install ${missing[*]}; the tests that use them will be skipped" >&2
    fi
fi

if [ "${1:-}" = "--fuzz" ]; then
    mapfile -t missing < <(missing_of "${fuzz_packages[@]}")
    if [ ${#missing[@]} -gt 0 ]; then
        install "${missing[@]}"
    fi
fi
