#!/usr/bin/env bash
# Builds the named test executables with a sanitizer and runs them.
# Usage: run-sanitizer-tests.sh thread|address BUILD_DIR JOBS TEST...
set -euo pipefail
kind=$1; dir=$2; jobs=$3; shift 3
here=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_SANITIZE="$kind" > /dev/null
cmake --build "$dir" -j "$jobs" --target "$@"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/sanitizers/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

passed=0
failed=0
for t in "$@"; do
    echo "== $t under $kind sanitizer"
    if xvfb-run -a "$dir/$t" --gtest_brief=1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "$kind: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
