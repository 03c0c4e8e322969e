#pragma once

#include <cstddef>
#include <vector>

// Pairs a frozen X/Y capture for the estimator, compensating the latency of each signal.

// Advances v by t samples (0 < t < 1) with a Catmull-Rom cubic; the two values at each end
// stay unshifted. t <= 1e-9 leaves v unchanged.
void applyFractionalDelay (std::vector<double>& v, double t);

struct AlignedCapture
{
    std::vector<double> x, y; // equal length; both empty when nothing is left to pair
};

// Takes the newest captureLength pairs of the frozen capture (fewer if it holds fewer) and
// delays X by latencyX and Y by latencyY samples relative to each other: whole samples by
// indexing, fractions by applyFractionalDelay, after which two pairs at each end are dropped.
// Negative latencies count as 0; non-finite ones, or captures of different lengths, leave
// nothing to pair.
AlignedCapture alignFrozenCapture (const std::vector<double>& frozenX,
                                   const std::vector<double>& frozenY,
                                   std::size_t captureLength,
                                   double latencyX,
                                   double latencyY);
