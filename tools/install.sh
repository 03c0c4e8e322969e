#!/usr/bin/env bash
# Copies the built plug-in into ~/.vst3 and the command-line tool into ~/.local/bin.
set -euo pipefail
build=${1:-build}
bundle=$(find "$build" -path '*/VST3/Tarnwell Probe.vst3' -type d -prune | head -n 1)
if [ -z "$bundle" ]; then
    echo "install: no 'Tarnwell Probe.vst3' under $build; run 'make build' first" >&2
    exit 1
fi
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tarnwell Probe.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed plug-in:  $HOME/.vst3/Tarnwell Probe.vst3"
if [ -x "$build/tarnwell-probe" ]; then
    mkdir -p "$HOME/.local/bin"
    install -m 755 "$build/tarnwell-probe" "$HOME/.local/bin/tarnwell-probe"
    echo "Installed command:  $HOME/.local/bin/tarnwell-probe"
fi
