#!/usr/bin/env bash
# Builds the libFuzzer targets (in the clang address sanitizer build, see sanitizer-config.sh) and
# runs each for a fixed time, JOBS targets at once.
# Usage: run-fuzzers.sh BUILD_DIR JOBS SECONDS_PER_TARGET
#
# The corpora start from seeds written by tarnwell-fuzz-seeds and grow in BUILD_DIR/corpus across
# runs. First every target replays its saved crash inputs (fuzz/regressions/<target>); then it
# fuzzes. A crash stops that target and leaves the input in BUILD_DIR/artifacts/<target>: copy it
# into fuzz/regressions/<target> together with the fix, so the regression test keeps it fixed.
set -euo pipefail
dir=$1; jobs=$2; seconds=$3
here=$(cd "$(dirname "$0")/.." && pwd)
targets=(state preset audio update)

# shellcheck source=tools/sanitizer-config.sh
source "$here/tools/sanitizer-config.sh"
configure_sanitizer_build address "$dir"
cmake --build "$dir" -j "$jobs" --target tarnwell-fuzz-seeds "${targets[@]/#/fuzz_}"

# The processor creates its preset folder under HOME: keep that out of the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

"$dir/tarnwell-fuzz-seeds" "$dir/seeds" < /dev/null > /dev/null

# Replays, then fuzzes, one target; prints what happened and leaves its summary row in
# $scratch/<target>.row. Fails when the target crashed.
fuzz_one() {
    local t=$1 exe="$dir/fuzz_$1" log="$dir/fuzz_$1.log"
    mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"

    local fixtures=("$here/fuzz/regressions/$t"/*)
    if [ -e "${fixtures[0]}" ] && ! "$exe" "${fixtures[@]}" < /dev/null > "$log" 2>&1; then
        echo "== fuzz_$t: a saved crash input fails again"; tail -30 "$log"
        printf '%-8s %12s %10s %8s   %s\n' "$t" "-" "-" "-" "REGRESSION" > "$scratch/$t.row"
        return 1
    fi

    echo "== fuzz_$t for $seconds s"
    local status=0
    "$exe" "$dir/corpus/$t" "$dir/seeds/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/$t/" -print_final_stats=1 < /dev/null > "$log" 2>&1 || status=$?

    local runs rate corpus result="no crash"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    corpus=$(find "$dir/corpus/$t" -type f | wc -l)
    if [ "$status" -ne 0 ]; then
        local artifact
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
        echo "== fuzz_$t found a crash: ${artifact:-see $log}"
        grep -m1 -A12 -E "ERROR|runtime error|fuzz check failed|deadly signal" "$log" || tail -30 "$log"
        result="CRASH ${artifact:-}"
    fi
    printf '%-8s %12s %10s %8s   %s\n' "$t" "${runs:-?}" "${rate:-?}" "$corpus" "$result" > "$scratch/$t.row"
    [ "$status" -eq 0 ]
}

# The targets share nothing but the seeds: run them side by side, one per core.
crashed=0
pids=()
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    fuzz_one "$t" &
    pids+=("$!")
done
for pid in "${pids[@]}"; do
    wait "$pid" || crashed=1
done

echo
printf '%-8s %12s %10s %8s   %s\n' target executions "per second" corpus result
for t in "${targets[@]}"; do cat "$scratch/$t.row"; done
exit "$crashed"
