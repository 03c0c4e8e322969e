#!/usr/bin/env bash
# Copies the built plug-in into ~/.vst3 and ~/.lv2 and the command-line tool into ~/.local/bin.
set -euo pipefail
build=${1:-build}

install_bundle() { # FORMAT-FOLDER BUNDLE-NAME DESTINATION
    local bundle
    bundle=$(find "$build" -path "*/$1/$2" -type d -prune | head -n 1)
    if [ -z "$bundle" ]; then
        echo "install: no '$2' under $build; run 'make build' first" >&2
        exit 1
    fi
    mkdir -p "$3"
    rm -rf "${3:?}/$2"
    cp -R "$bundle" "$3/"
    echo "Installed plug-in:  $3/$2"
}
install_bundle VST3 "Tarnwell Probe.vst3" "$HOME/.vst3"
install_bundle LV2 "Tarnwell Probe.lv2" "$HOME/.lv2"

if [ -x "$build/tarnwell-probe" ]; then
    mkdir -p "$HOME/.local/bin"
    install -m 755 "$build/tarnwell-probe" "$HOME/.local/bin/tarnwell-probe"
    echo "Installed command:  $HOME/.local/bin/tarnwell-probe"
fi
