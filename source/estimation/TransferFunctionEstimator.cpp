#include "estimation/TransferFunctionEstimator.h"

#include "estimation/BinSmoothing.h"
#include "estimation/MeanEstimator.h"
#include "estimation/OdrEstimator.h"
#include "estimation/ReusedMemory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace
{
void divideInto (const std::vector<double>& values, double divisor, std::vector<double>& out)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i] / divisor;
}
} // namespace

std::vector<double> normalizeToPeak (const std::vector<double>& values)
{
    double peak = 0.0;
    for (double v : values)
        if (std::abs (v) > peak)
            peak = std::abs (v);

    if (values.empty() || peak == 0.0)
        return {};

    std::vector<double> out (values.size());
    divideInto (values, peak, out);
    return out;
}

std::vector<double> fillInteriorGaps (const std::vector<double>& grid)
{
    std::vector<double> out (grid);
    const auto n = static_cast<long long> (grid.size());

    long long previous = -1; // last valid entry seen
    for (long long i = 0; i < n; ++i)
    {
        if (std::isnan (grid[static_cast<std::size_t> (i)]))
            continue;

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
    if (lo < 0 || hi < 0 || lo >= n || hi >= n)
        return out;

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
    if (x.size() != y.size())
        return {};

    // NaN cannot be ordered or cast to an index, and an infinite sample would make every
    // other sample zero after normalising: such pairs carry no usable measurement.
    // The level meter's peaks (largest magnitudes) are the normalisation's.
    bool allFinite = true;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const bool finite = x[i] - x[i] == 0.0 && y[i] - y[i] == 0.0; // v - v is 0 exactly for finite v
        allFinite &= finite;
    }
    LevelMeter levels;
    if (allFinite)
        levels.add (x, y);
    else
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::isfinite (x[i]) && std::isfinite (y[i]))
                levels.add (x[i], y[i]);
    const SignalLevels raw = levels.result();
    const double xPeak = raw.peakX, yPeak = raw.peakY;
    if (xPeak == 0.0 || yPeak == 0.0)
        return {};

    // Mean reads the normalised pairs in capture order: one copy, divided on the way, which
    // the report reads too. ODR normalises the pairs while it sorts them, and the report
    // divides the capture as it reads it; only a capture with non-finite pairs is copied
    // for it (without them). The copies' memory is kept for the next estimate.
    struct Normalised
    {
        std::vector<double> x, y;
    };
    const estimation::Reused<Normalised> normalised;
    std::vector<double>& xn = normalised->x;
    std::vector<double>& yn = normalised->y;
    auto normalisedCopies = [&] {
        if (allFinite)
        {
            xn.resize (x.size());
            yn.resize (y.size());
            divideInto (x, xPeak, xn);
            divideInto (y, yPeak, yn);
            return;
        }
        xn.clear();
        yn.clear();
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            if (std::isfinite (x[i]) && std::isfinite (y[i]))
            {
                xn.push_back (x[i] / xPeak);
                yn.push_back (y[i] / yPeak);
            }
        }
    };

    TransferFunctionEstimate estimate;
    switch (algorithm)
    {
        case EstimationAlgorithm::ODR:
            estimate = estimation::estimateOdrScaled (x, y, xPeak, yPeak, smoothing);
            if (estimate.valid && context.report)
            {
                if (allFinite)
                {
                    estimate.report = computeMeasurementReport (x, y, xPeak, yPeak, estimate.rawTable, raw, context);
                    return estimate;
                }
                normalisedCopies();
            }
            break;
        case EstimationAlgorithm::Mean:
            normalisedCopies();
            estimate = estimateMean (xn, yn, smoothing);
            break;
        default:
            return {};
    }

    if (estimate.valid && context.report)
        estimate.report = computeMeasurementReport (xn, yn, estimate.rawTable, raw, context);
    return estimate;
}
