#!/usr/bin/env bash
# Runs the measurement demo with the freshly built tool.
set -euo pipefail
build=${1:-build}
if [ -x "$build/tarnwell-probe" ] && "$build/tarnwell-probe" --help 2>/dev/null | grep -q '^ *demo'; then
    exec "$build/tarnwell-probe" demo
fi
echo "Built: $(find "$build" -path '*/VST3/Tarnwell Probe.vst3' -type d -prune | head -n 1)"
