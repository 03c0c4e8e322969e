# Sourced by the sanitizer and fuzzing scripts: configures BUILD_DIR for KIND (thread|address).
# -O1 with line tables only: reports keep their files and lines, and a cold build is much quicker.
# The address build is made with clang and also builds the libFuzzer targets, so that the suites
# under AddressSanitizer and the fuzzers share one build of JUCE and of our code.
configure_sanitizer_build() {
    local kind=$1 dir=$2 here debug compilers=()
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    debug=-g1
    if [ "$kind" = address ]; then
        compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTARNWELL_FUZZ=ON)
        debug=-gline-tables-only
        # A folder configured with another compiler (GCC made this build before) starts afresh.
        if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14$' "$dir/CMakeCache.txt"; then
            rm -rf "$dir"
        fi
    fi
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_SANITIZE="$kind" \
        "${compilers[@]}" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 $debug -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $debug -DNDEBUG" > /dev/null
}
