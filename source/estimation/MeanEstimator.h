#pragma once

#include "estimation/TransferFunctionEstimator.h"

#include <cstdint>
#include <vector>

// "Mean": cuts x' into monotonic runs (sweeps), resamples each sweep's y' onto the grid by
// linear interpolation and averages the sweeps per entry, rising and falling sweeps carrying
// equal weight as groups. Falls back to estimateOdr when no sweep covers the grid.

struct Sweep
{
    uint64_t first = 0; // index of the run's first sample
    uint64_t last = 0;  // index of its last sample (shared with the next sweep)
    bool rising = false;
    double minX = 0.0, maxX = 0.0;
};

// Steps of magnitude up to 0.0001 are flat; runs shorter than 2 samples are dropped.
std::vector<Sweep> findSweeps (const std::vector<double>& x);

TransferFunctionEstimate estimateMean (const std::vector<double>& x, const std::vector<double>& y, int smoothing);

namespace estimation
{
// Streams sweeps into per-entry sums and counts without materialising their curves. A sweep's
// curve takes, at each grid entry within its [minX, maxX], the linear interpolation of the
// first step in sample order that brackets the entry. mean() is, per entry, (rising mean +
// falling mean) / 2 where both directions have a value, the one direction's mean otherwise,
// NaN where none has.
class SweepAccumulator
{
public:
    SweepAccumulator();

    void add (const std::vector<double>& x, const std::vector<double>& y, const Sweep& sweep);
    std::vector<double> mean() const;

private:
    struct Direction
    {
        std::vector<double> direct;      // values added entry by entry
        std::vector<double> offset;      // difference array of line offsets
        std::vector<double> slope;       // difference array of line slopes
        std::vector<int64_t> countDelta; // difference array of counts
    };

    static void addPiece (Direction& d, int p, int q, double vp, double vq);
    static void resolve (const Direction& d, std::vector<double>& sums, std::vector<int64_t>& counts);

    Direction rising, falling;
};
} // namespace estimation
