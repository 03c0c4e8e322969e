/*
 * Turns raw input/output pairs into a finished table. Non-finite pairs are dropped and
 * level-metered, each side is scaled to its own peak, and then either the ODR or the Mean
 * estimator runs. The estimators leave NaN where they had no data, and completeTable turns such a
 * grid into a full table in three steps: interior gaps are bridged, the ends are extended, and
 * then the table is smoothed by finalizeTable. The measurement report is computed from the
 * normalised pairs and the unsmoothed table.
 */
#include "estimation/TransferFunctionEstimator.h"

#include "estimation/BinSmoothing.h"
#include "estimation/MeanEstimator.h"
#include "estimation/OdrEstimator.h"

#include <cmath>
#include <cstddef>
#include <limits>

std::vector<double> normalizeToPeak (const std::vector<double>& values)
{
    // Starting at zero means an empty or all-zero input leaves peak at zero, which the check below
    // turns into an empty result. For example, {2, -4} has peak 4 and becomes {0.5, -1}.
    double peak = 0.0;
    for (double v : values)
        if (std::abs (v) > peak)
            peak = std::abs (v);

    if (values.empty() || peak == 0.0)
        return {};

    std::vector<double> out (values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i] / peak;
    return out;
}

std::vector<double> fillInteriorGaps (const std::vector<double>& grid)
{
    std::vector<double> out (grid);
    const auto n = static_cast<long long> (grid.size());

    // Starting at -1 means a leading NaN run is never filled, and nothing after the last valid
    // entry is touched either; both are left for extrapolateEnds.
    long long previous = -1; // last valid entry seen
    for (long long i = 0; i < n; ++i)
    {
        if (std::isnan (grid[static_cast<std::size_t> (i)]))
            continue;

        // Fills a gap only once a valid entry closes it. For example, valid values 1 at entry 3
        // and 4 at entry 6 give span 3, so entry 4 becomes 2 and entry 5 becomes 3.
        if (previous >= 0 && i - previous > 1)
        {
            const double vp = grid[static_cast<std::size_t> (previous)];
            const double vq = grid[static_cast<std::size_t> (i)];
            const double span = static_cast<double> (i - previous);
            for (long long j = previous + 1; j < i; ++j)
                out[static_cast<std::size_t> (j)] = vp + static_cast<double> (j - previous) / span * (vq - vp);
        }
        previous = i;
    }
    return out;
}

std::vector<double> extrapolateEnds (const std::vector<double>& grid, int lo, int hi)
{
    std::vector<double> out (grid);
    const auto n = static_cast<int> (grid.size());
    // Bounds that are out of range leave the grid unchanged.
    if (lo < 0 || hi < 0 || lo >= n || hi >= n)
        return out;

    // The first difference inside the valid range continues outwards, or the end is held flat when
    // the neighbour is NaN. For example, grid[lo] = 0.2 and grid[lo + 1] = 0.25 give 0.1 two
    // entries below lo. After fillInteriorGaps with lo < hi, that neighbour is always filled.
    const double slopeLow = (lo + 1 < n && ! std::isnan (grid[static_cast<std::size_t> (lo + 1)]))
                                ? grid[static_cast<std::size_t> (lo + 1)] - grid[static_cast<std::size_t> (lo)]
                                : 0.0;
    for (int i = 0; i < lo; ++i)
        out[static_cast<std::size_t> (i)] = grid[static_cast<std::size_t> (lo)] + static_cast<double> (i - lo) * slopeLow;

    const double slopeHigh = (hi >= 1 && ! std::isnan (grid[static_cast<std::size_t> (hi - 1)]))
                                 ? grid[static_cast<std::size_t> (hi)] - grid[static_cast<std::size_t> (hi - 1)]
                                 : 0.0;
    for (int j = hi + 1; j < n; ++j)
        out[static_cast<std::size_t> (j)] = grid[static_cast<std::size_t> (hi)] + static_cast<double> (j - hi) * slopeHigh;

    return out;
}

TransferFunctionEstimate completeTable (const std::vector<double>& grid, int smoothing)
{
    const auto n = static_cast<int> (grid.size());
    int lo = -1, hi = -1;
    for (int i = 0; i < n; ++i)
    {
        if (! std::isnan (grid[static_cast<std::size_t> (i)]))
        {
            if (lo < 0)
                lo = i;
            hi = i;
        }
    }

    TransferFunctionEstimate result;
    // A grid with no fit at all still yields a valid, all-zero table. A single fitted entry cannot
    // give a slope, so its value fills the whole table.
    if (lo < 0)
        result.rawTable.assign (grid.size(), 0.0);
    else if (lo == hi)
        result.rawTable.assign (grid.size(), grid[static_cast<std::size_t> (lo)]);
    else
        result.rawTable = extrapolateEnds (fillInteriorGaps (grid), lo, hi);

    result.table = finalizeTable (result.rawTable, smoothing);
    result.valid = true;
    return result;
}

TransferFunctionEstimate estimateTransferFunction (const std::vector<double>& x,
                                                   const std::vector<double>& y,
                                                   int smoothing,
                                                   EstimationAlgorithm algorithm,
                                                   const MeasurementContext& context)
{
    // Unequal lengths cannot be paired by index, so the result stays invalid.
    if (x.size() != y.size())
        return {};

    // NaN cannot be ordered or cast to an index, and an infinite sample would make every
    // other sample zero after normalising: such pairs carry no usable measurement.
    std::vector<double> finiteX, finiteY;
    finiteX.reserve (x.size());
    finiteY.reserve (y.size());
    LevelMeter levels;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (std::isfinite (x[i]) && std::isfinite (y[i]))
        {
            finiteX.push_back (x[i]);
            finiteY.push_back (y[i]);
            levels.add (x[i], y[i]);
        }
    }

    // Each side is scaled to its own peak, so the estimators see both x and y in [-1, 1].
    const auto xn = normalizeToPeak (finiteX);
    const auto yn = normalizeToPeak (finiteY);
    // An empty result means one side was silent or no finite pairs remained.
    if (xn.empty() || yn.empty() || xn.size() != yn.size())
        return {};

    TransferFunctionEstimate estimate;
    switch (algorithm)
    {
        case EstimationAlgorithm::ODR:
            estimate = estimateOdr (xn, yn, smoothing);
            break;
        case EstimationAlgorithm::Mean:
            estimate = estimateMean (xn, yn, smoothing);
            break;
        // Any algorithm value other than the two handled here gives an invalid estimate.
        default:
            return {};
    }

    // The report is skipped both for invalid estimates and when the context asks for the fit
    // alone.
    if (estimate.valid && context.report)
        estimate.report = computeMeasurementReport (xn, yn, estimate.rawTable, levels.result(), context);
    return estimate;
}
