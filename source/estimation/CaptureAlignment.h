#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Pairs X/Y captures, compensating the latency of each signal: a frozen capture for the
// estimator, and the live capture for the display.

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

// How the live display delays X by latencyX and Y by latencyY samples: the newest pairs lose
// headroom samples (the larger latency rounded up), each signal is read whole samples back by
// indexing and a fraction back by linear interpolation (cheaper than the frozen capture's
// cubic, which the display does not need). Negative latencies count as 0.
struct LiveAlignment
{
    LiveAlignment (double latencyX, double latencyY);

    int headroom = 0;
    int wholeX = 0, wholeY = 0;
    double fractionX = 0.0, fractionY = 0.0;
};

// Scales applied after alignment, before clamping to [-1, 1].
struct DisplayGains
{
    double x = 1.0, y = 1.0;
};

// Aligned position k stands for capture index headroom + k, X being read latencyX and Y
// latencyY samples before it; a capture of N pairs has positions 0 to N - headroom - 1, oldest
// first. A read from outside the capture gives 0.

// The newest count aligned pairs, oldest first, scaled and clamped: the live X-versus-Y points.
std::vector<std::pair<double, double>> liveTransferPoints (const std::vector<double>& capturedX,
                                                           const std::vector<double>& capturedY,
                                                           const LiveAlignment& alignment,
                                                           DisplayGains gains,
                                                           int count);

// The time scope's window over aligned positions: windowLength samples (fewer when the capture
// is short, never below 2) starting at the newest rising zero crossing of unscaled aligned X
// (a sample at or below 0 followed by one above) that still leaves a whole window after it.
// Without such a crossing, the newest whole window.
struct ScopeWindow
{
    int start = 0, length = 0;
    bool triggered = false; // a crossing was found
};
ScopeWindow timeScopeWindow (const std::vector<double>& capturedX, const LiveAlignment& alignment, int windowLength);

// Both signals over the triggered window, scaled and clamped: the live time scope.
struct ScopeTraces
{
    std::vector<float> x, y;
};
ScopeTraces liveTimeScope (const std::vector<double>& capturedX,
                           const std::vector<double>& capturedY,
                           const LiveAlignment& alignment,
                           DisplayGains gains,
                           int windowLength);

// The same over a window already found.
ScopeTraces liveTimeScope (const std::vector<double>& capturedX,
                           const std::vector<double>& capturedY,
                           const LiveAlignment& alignment,
                           DisplayGains gains,
                           const ScopeWindow& window);
