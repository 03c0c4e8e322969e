#include "estimation/MeanEstimator.h"

#include "estimation/EstimationGrid.h"
#include "estimation/OdrEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace estimation
{
namespace
{
constexpr double sweepStep = 0.0001;
constexpr int directPieceMax = 8;  // shorter pieces are added entry by entry

// Running sum with Neumaier's compensation: a line added at p and removed again after q
// cancels to the last bit however many other lines came and went before.
struct CompensatedSum
{
    double sum = 0.0, carry = 0.0;

    void add (double v) noexcept
    {
        const double t = sum + v;
        if (std::abs (sum) >= std::abs (v))
            carry += (sum - t) + v;
        else
            carry += (v - t) + sum;
        sum = t;
    }

    double value() const noexcept { return sum + carry; }
};

// First grid entry with x_k >= v (tableSize when none).
int firstEntryAtOrAbove (double v)
{
    if (! (v > -1.0))
        return 0;
    if (v > 1.0)
        return tableSize;
    int k = static_cast<int> (std::ceil ((v + 1.0) * 0.5 * static_cast<double> (tableSize - 1)));
    k = std::clamp (k, 0, tableSize);
    while (k > 0 && gridX (k - 1) >= v)
        --k;
    while (k < tableSize && gridX (k) < v)
        ++k;
    return k;
}

// Last grid entry with x_k <= v (-1 when none).
int lastEntryAtOrBelow (double v)
{
    if (v < -1.0)
        return -1;
    if (! (v < 1.0))
        return tableSize - 1;
    int k = static_cast<int> (std::floor ((v + 1.0) * 0.5 * static_cast<double> (tableSize - 1)));
    k = std::clamp (k, -1, tableSize - 1);
    while (k + 1 < tableSize && gridX (k + 1) <= v)
        ++k;
    while (k >= 0 && gridX (k) > v)
        --k;
    return k;
}

inline double stepValue (const double* xs, const double* ys, std::size_t j, double xk)
{
    const double dx = xs[j + 1] - xs[j];
    if (std::abs (dx) >= 1e-12)
        return ys[j] + (xk - xs[j]) / dx * (ys[j + 1] - ys[j]);
    return ys[j];
}

bool sweepUsable (const std::vector<double>& x, const std::vector<double>& y, const Sweep& sweep)
{
    return x.size() == y.size() && sweep.last < x.size() && sweep.first < sweep.last;
}

// Calls emitLine (p, q, j) for every run of grid entries p..q whose value comes from step j
// of the sweep: the first step in sample order that brackets the entry. The steps chain at
// shared samples, so the entries bracketed by steps 0..j always form one run [covLo, covHi];
// a step only adds what lies outside it, and every entry is visited once. Only entries
// within the sweep's [minX, maxX] are emitted; an entry there that no step brackets takes the
// end sample it lies within 1e-10 of, through emitValue (k, value).
template <typename EmitLine, typename EmitValue>
void forEachSweepPiece (const double* xs, const double* ys, std::size_t len, const Sweep& sweep,
                        EmitLine&& emitLine, EmitValue&& emitValue)
{
    const int kMin = firstEntryAtOrAbove (sweep.minX);
    const int kMax = lastEntryAtOrBelow (sweep.maxX);
    if (kMin > kMax)
        return;

    auto emitClipped = [&] (int p, int q, std::size_t j) {
        p = std::max (p, kMin);
        q = std::min (q, kMax);
        if (p <= q)
            emitLine (p, q, j);
    };

    int covLo = 0, covHi = -1;
    for (std::size_t j = 0; j + 1 < len; ++j)
    {
        const double a = xs[j], b = xs[j + 1];
        if (std::isnan (a) || std::isnan (b))
            continue;
        const int lo = firstEntryAtOrAbove (std::min (a, b));
        const int hi = lastEntryAtOrBelow (std::max (a, b));
        if (lo > hi)
            continue;

        if (covLo > covHi)
        {
            emitClipped (lo, hi, j);
            covLo = lo;
            covHi = hi;
            continue;
        }
        if (lo < covLo)
            emitClipped (lo, std::min (hi, covLo - 1), j);
        if (hi > covHi)
            emitClipped (std::max (lo, covHi + 1), hi, j);
        covLo = std::min (covLo, lo);
        covHi = std::max (covHi, hi);
    }

    // Unbracketed entries can only lie just beyond the samples' range, next to an end sample.
    int done[4];
    int doneCount = 0;
    for (const double end : { xs[0], xs[len - 1] })
    {
        if (std::isnan (end))
            continue;
        for (const int k : { lastEntryAtOrBelow (end), firstEntryAtOrAbove (end) })
        {
            if (k < kMin || k > kMax || (k >= covLo && k <= covHi) || std::find (done, done + doneCount, k) != done + doneCount)
                continue;
            done[doneCount++] = k;
            const double xk = gridX (k);
            if (std::abs (xk - xs[0]) < 1e-10)
                emitValue (k, ys[0]);
            else if (std::abs (xk - xs[len - 1]) < 1e-10)
                emitValue (k, ys[len - 1]);
        }
    }
}
} // namespace

SweepAccumulator::SweepAccumulator()
{
    for (Direction* d : { &rising, &falling })
    {
        d->direct.assign (static_cast<std::size_t> (tableSize), 0.0);
        d->offset.assign (static_cast<std::size_t> (tableSize) + 1, 0.0);
        d->slope.assign (static_cast<std::size_t> (tableSize) + 1, 0.0);
        d->countDelta.assign (static_cast<std::size_t> (tableSize) + 1, 0);
    }
}

void SweepAccumulator::addPiece (Direction& d, int p, int q, double vp, double vq)
{
    d.countDelta[static_cast<std::size_t> (p)] += 1;
    d.countDelta[static_cast<std::size_t> (q) + 1] -= 1;

    // The line through (p, vp) and (q, vq) as offset + k·slope. Pieces this long have
    // |slope| <= 2 / directPieceMax, so the offset stays within a few thousand.
    const double g = (vq - vp) / static_cast<double> (q - p);
    const double c = vp - static_cast<double> (p) * g;
    d.offset[static_cast<std::size_t> (p)] += c;
    d.slope[static_cast<std::size_t> (p)] += g;
    d.offset[static_cast<std::size_t> (q) + 1] -= c;
    d.slope[static_cast<std::size_t> (q) + 1] -= g;
}

void SweepAccumulator::add (const std::vector<double>& x, const std::vector<double>& y, const Sweep& sweep)
{
    if (! sweepUsable (x, y, sweep))
        return;

    const double* xs = x.data() + sweep.first;
    const double* ys = y.data() + sweep.first;
    const std::size_t len = static_cast<std::size_t> (sweep.last - sweep.first) + 1;
    Direction& d = sweep.rising ? rising : falling;

    forEachSweepPiece (
        xs, ys, len, sweep,
        [&] (int p, int q, std::size_t j) {
            if (q - p < directPieceMax)
            {
                for (int k = p; k <= q; ++k)
                    d.direct[static_cast<std::size_t> (k)] += stepValue (xs, ys, j, gridX (k));
                d.countDelta[static_cast<std::size_t> (p)] += 1;
                d.countDelta[static_cast<std::size_t> (q) + 1] -= 1;
            }
            else
            {
                addPiece (d, p, q, stepValue (xs, ys, j, gridX (p)), stepValue (xs, ys, j, gridX (q)));
            }
        },
        [&] (int k, double value) {
            d.direct[static_cast<std::size_t> (k)] += value;
            d.countDelta[static_cast<std::size_t> (k)] += 1;
            d.countDelta[static_cast<std::size_t> (k) + 1] -= 1;
        });
}

void SweepAccumulator::resolve (const Direction& d, std::vector<double>& sums, std::vector<int64_t>& counts)
{
    sums.assign (static_cast<std::size_t> (tableSize), 0.0);
    counts.assign (static_cast<std::size_t> (tableSize), 0);
    int64_t runningCount = 0;
    CompensatedSum offset, slope;
    for (int k = 0; k < tableSize; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        offset.add (d.offset[i]);
        slope.add (d.slope[i]);
        runningCount += d.countDelta[i];
        counts[i] = runningCount;
        if (runningCount > 0)
        {
            // offset and k·slope nearly cancel where many lines overlap; sum them compensated.
            CompensatedSum value;
            value.add (offset.sum);
            value.add (static_cast<double> (k) * slope.sum);
            value.add (offset.carry);
            value.add (static_cast<double> (k) * slope.carry);
            value.add (d.direct[i]);
            sums[i] = value.value();
        }
    }
}

std::vector<double> SweepAccumulator::mean() const
{
    std::vector<double> risingSum, fallingSum;
    std::vector<int64_t> risingCount, fallingCount;
    resolve (rising, risingSum, risingCount);
    resolve (falling, fallingSum, fallingCount);

    std::vector<double> out (static_cast<std::size_t> (tableSize), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        const bool hasRising = risingCount[k] > 0;
        const bool hasFalling = fallingCount[k] > 0;
        if (hasRising && hasFalling)
            out[k] = (risingSum[k] / static_cast<double> (risingCount[k]) + fallingSum[k] / static_cast<double> (fallingCount[k])) / 2.0;
        else if (hasRising)
            out[k] = risingSum[k] / static_cast<double> (risingCount[k]);
        else if (hasFalling)
            out[k] = fallingSum[k] / static_cast<double> (fallingCount[k]);
    }
    return out;
}
} // namespace estimation

std::vector<Sweep> findSweeps (const std::vector<double>& x)
{
    std::vector<Sweep> sweeps;
    const std::size_t n = x.size();
    if (n < 2)
        return sweeps;

    int current = 0;
    std::size_t start = 0;
    double lo = x[0], hi = x[0];
    auto widen = [&lo, &hi] (double v) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    };

    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const double step = x[i + 1] - x[i];
        const int d = step > estimation::sweepStep ? 1 : (step < -estimation::sweepStep ? -1 : 0);

        if (current == 0)
        {
            if (d != 0)
                current = d;
        }
        else if (d != 0 && d != current)
        {
            if (i - start + 1 >= 2)
                sweeps.push_back ({ start, i, current > 0, lo, hi });
            start = i;
            current = d;
            lo = hi = x[i];
        }
        widen (x[i + 1]);
    }

    if (current != 0 && n - start >= 2)
        sweeps.push_back ({ start, n - 1, current > 0, lo, hi });
    return sweeps;
}

TransferFunctionEstimate estimateMean (const std::vector<double>& x, const std::vector<double>& y, int smoothing)
{
    if (x.size() != y.size())
        return {};

    const auto sweeps = findSweeps (x);
    if (sweeps.empty())
        return estimateOdr (x, y, smoothing);

    estimation::SweepAccumulator accumulator;
    for (const auto& sweep : sweeps)
        accumulator.add (x, y, sweep);

    const auto mean = accumulator.mean();
    if (std::all_of (mean.begin(), mean.end(), [] (double v) { return std::isnan (v); }))
        return estimateOdr (x, y, smoothing);

    return completeTable (mean, smoothing);
}
