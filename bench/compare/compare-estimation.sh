#!/usr/bin/env bash
# Estimation speed of this tree against another revision (default main) in one benchmark run:
#   bench/compare/compare-estimation.sh [REVISION] [benchmark options...]
# e.g. bench/compare/compare-estimation.sh main --benchmark_repetitions=5 \
#        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
# The other revision's source/estimation is compiled apart, its symbols get the prefix
# "other_" (objcopy), and both estimators are linked into one program (build-compare/).
# Both trees' estimation types must have the same layout.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
revision=${1:-main}
shift || true
out="$root/build-compare"
flags=(-std=c++20 -O3 -DNDEBUG)
rm -rf "$out/other" "$out/this"
mkdir -p "$out/other" "$out/this"

git -C "$root" archive "$revision" source/estimation | tar -x -C "$out/other"
for f in "$out"/other/source/estimation/*.cpp; do
    g++ "${flags[@]}" -I"$out/other/source" -c "$f" -o "$out/other/$(basename "$f" .cpp).o"
done
ld -r "$out"/other/*.o -o "$out/other-all.o"
nm --defined-only "$out/other-all.o" | awk '$2 ~ /^[TWDBRVtwdbr]$/ { print $3 " other_" $3 }' | sort -u > "$out/rename.txt"
objcopy --redefine-syms="$out/rename.txt" "$out/other-all.o" "$out/other.o"

for f in "$root"/source/estimation/*.cpp; do
    g++ "${flags[@]}" -I"$root/source" -c "$f" -o "$out/this/$(basename "$f" .cpp).o"
done
g++ "${flags[@]}" -I"$root/source" "$root/bench/compare/compare_estimation.cpp" "$out"/this/*.o "$out/other.o" \
    -lbenchmark -lpthread -o "$out/compare_estimation"
echo "$revision: $(git -C "$root" rev-parse --short "$revision")" > "$out/revision.txt"
"$out/compare_estimation" "$@"
