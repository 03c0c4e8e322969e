#pragma once

#include <vector>

// How many samples the device's output y lags its input x: y[n] ~ f(x[n - delay]).
// The whole part comes from the peak of |cross-correlation| (so a device that inverts
// polarity is found too); the fraction from maximising |correlation| against x shifted
// by a cubic interpolator. A periodic test tone fits equally well one period later; the
// smallest such delay is reported.
struct LatencyEstimate
{
    double delay = 0.0;      // samples; negative when x lags y
    double correlation = 0.0; // normalised |correlation| at the delay, 0..1
    bool valid = false;      // false for silence, too few samples or non-finite input
};

LatencyEstimate estimateLatency (const std::vector<double>& x, const std::vector<double>& y, int maxLag = 1024);
