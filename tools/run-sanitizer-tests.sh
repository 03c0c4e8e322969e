#!/usr/bin/env bash
# Builds the named test executables with a sanitizer and runs them.
# Usage: run-sanitizer-tests.sh thread|address BUILD_DIR JOBS TEST...
set -euo pipefail
kind=$1; dir=$2; jobs=$3; shift 3
here=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=tools/sanitizer-config.sh
source "$here/tools/sanitizer-config.sh"
configure_sanitizer_build "$kind" "$dir"
cmake --build "$dir" -j "$jobs" --target "$@"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/sanitizers/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

# LeakSanitizer's own tracer can crash while it stops the threads at exit ("LeakSanitizer has
# encountered a fatal error"): a tool failure, not a finding. Such a run is repeated once.
run_suite() {
    local log
    log=$(mktemp)
    xvfb-run -a "$dir/$1" --gtest_brief=1 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    if [ "$rc" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
        echo "== $1: LeakSanitizer's tracer failed; running the suite again"
        xvfb-run -a "$dir/$1" --gtest_brief=1
        rc=$?
    fi
    rm -f "$log"
    return "$rc"
}

passed=0
failed=0
for t in "$@"; do
    echo "== $t under $kind sanitizer"
    if run_suite "$t"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "$kind: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
