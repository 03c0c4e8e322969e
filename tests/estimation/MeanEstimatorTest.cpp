/*
 * Checks the Mean estimator's parts against plain reference versions. findSweeps splits x into
 * runs that keep one direction, SweepAccumulator resamples each run onto the grid by linear
 * interpolation and averages the runs, and estimateMean falls back to ODR when there are no
 * sweeps. The references scan every step and sum every entry directly, so they can be checked by
 * hand. The accumulator must match them within 1e-12 for one sweep and within 1e-9 for the
 * combined mean. captures() supplies noise, a sine and a hand-built wobble with flat backward
 * steps, samples on grid points and repeated values.
 */
#include "estimation/MeanEstimator.h"
#include "estimation/OdrEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

using namespace esttest;
using estimation::gridX;
using estimation::tableSize;

namespace
{
// Plain reference: every grid entry scans the sweep's steps from the start.
std::vector<double> referenceResample (const std::vector<double>& x, const std::vector<double>& y, const Sweep& s)
{
    // Entries the sweep never reaches keep NaN, so coverage can be compared as well as values.
    std::vector<double> curve (tableSize, noValue);
    const std::size_t len = s.last - s.first + 1;
    const double* xs = x.data() + s.first;
    const double* ys = y.data() + s.first;
    for (int k = 0; k < tableSize; ++k)
    {
        // Grid x is 2k/16383 − 1: entry 0 is −1, entry 16383 is +1, and entries are 2/16383 apart.
        const double xk = (k + k) / 16383.0 - 1.0;
        // The recorded range, not the samples, decides which entries take part; the narrowed and
        // widened sweeps below depend on this.
        if (xk < s.minX || xk > s.maxX)
            continue;
        bool found = false;
        // A step brackets xk when xk lies between its two ends in either order, so the same scan
        // serves rising and falling sweeps; the first bracketing step wins.
        for (std::size_t j = 0; j + 1 < len && ! found; ++j)
        {
            if (xk >= std::min (xs[j], xs[j + 1]) && xk <= std::max (xs[j], xs[j + 1]))
            {
                const double dx = xs[j + 1] - xs[j];
                // Example: a step from (0.1, 1.0) to (0.3, 2.0) gives 1.5 at xk = 0.2; a step
                // shorter than 1e-12 takes the left sample's y instead of dividing by nearly zero.
                curve[static_cast<std::size_t> (k)] = std::abs (dx) >= 1e-12 ? ys[j] + (xk - xs[j]) / dx * (ys[j + 1] - ys[j]) : ys[j];
                found = true;
            }
        }
        if (! found)
        {
            // An entry no step brackets still takes the first or last sample's y when it lies
            // within 1e-10 of that sample.
            if (std::abs (xk - xs[0]) < 1e-10)
                curve[static_cast<std::size_t> (k)] = ys[0];
            else if (std::abs (xk - xs[len - 1]) < 1e-10)
                curve[static_cast<std::size_t> (k)] = ys[len - 1];
        }
    }
    return curve;
}

// Plain reference of the mean: every entry adds up the curves one by one.
std::vector<double> referenceCombine (const std::vector<std::vector<double>>& curves, const std::vector<Sweep>& sweeps)
{
    std::vector<double> out (tableSize, noValue);
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        double risingSum = 0.0, fallingSum = 0.0;
        int risingCount = 0, fallingCount = 0;
        for (std::size_t s = 0; s < curves.size(); ++s)
        {
            if (std::isnan (curves[s][k]))
                continue;
            (sweeps[s].rising ? risingSum : fallingSum) += curves[s][k];
            ++(sweeps[s].rising ? risingCount : fallingCount);
        }
        // With both directions present, each direction's mean weighs half whatever the counts:
        // three rising 0.2 and one falling 0.4 give 0.3, not 0.25.
        if (risingCount > 0 && fallingCount > 0)
            out[k] = (risingSum / risingCount + fallingSum / fallingCount) / 2.0;
        else if (risingCount > 0)
            out[k] = risingSum / risingCount;
        else if (fallingCount > 0)
            out[k] = fallingSum / fallingCount;
    }
    return out;
}

// What the estimator makes of a single sweep.
std::vector<double> sweepCurve (const std::vector<double>& x, const std::vector<double>& y, const Sweep& sweep)
{
    // A fresh accumulator given one sweep returns that sweep's resampled curve as its mean.
    estimation::SweepAccumulator accumulator;
    accumulator.add (x, y, sweep);
    return accumulator.mean();
}

void expectSameCurve (const std::vector<double>& a, const std::vector<double>& b, double tolerance)
{
    ASSERT_EQ (a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        // Both curves must leave exactly the same entries without value before their values are
        // compared.
        ASSERT_EQ (std::isnan (a[k]), std::isnan (b[k])) << k;
        if (! std::isnan (a[k]))
        {
            ASSERT_NEAR (a[k], b[k], tolerance) << k;
        }
    }
}

struct Capture
{
    const char* name;
    std::vector<double> x, y;
};

std::vector<Capture> captures()
{
    std::vector<Capture> c;
    auto noise = uniformNoise (600, 41);
    c.push_back ({ "noise", noise, mapSamples (noise, [] (double v) { return v * v * v; }) });
    auto s = sine (3000, 997.0);
    c.push_back ({ "sine", s, mapSamples (s, [] (double v) { return std::tanh (2 * v); }) });

    // Slow wobble with flat steps that go backwards by less than 0.0001, samples exactly on
    // grid points, and repeated values.
    std::vector<double> w;
    for (int i = 0; i < 400; ++i)
    {
        double v = -0.9 + i * 0.0045;
        // Every seventh sample steps back by 0.00009, less than the 0.0001 that counts as a move,
        // so the rising run is meant to continue.
        if (i % 7 == 3)
            v -= 0.00009;
        if (i % 11 == 0)
            v = gridX (static_cast<int> ((v + 1.0) * 8191.5));
        w.push_back (v);
    }
    // The falling tail has every fifth step only 0.00005, again a flat step inside a sweep.
    for (int i = 0; i < 300; ++i)
        w.push_back (w.back() - (i % 5 == 0 ? 0.00005 : 0.006));
    c.push_back ({ "wobble", w, mapSamples (w, [] (double v) { return std::sin (3 * v); }) });
    return c;
}
} // namespace

TEST (MeanSweeps, FindSweepsCases)
{
    struct Case
    {
        const char* name;
        std::vector<double> x;
        std::vector<Sweep> expected;
    };
    // Per the cases: steps of 0.0001 or less are flat, leading flat samples join the first sweep,
    // a turning sample ends one sweep and starts the next, and minX and maxX come from the sweep's
    // samples.
    const std::vector<Case> cases {
        { "empty", {}, {} },
        { "one sample", { 0.5 }, {} },
        { "flat", { 0.1, 0.1, 0.10005, 0.1 }, {} },
        { "steps of exactly 0.0001 are flat", { 0.0, 0.0001, 0.0002 }, {} },
        { "ramp", { -1.0, -0.5, 0.0, 0.5 }, { { 0, 3, true, -1.0, 0.5 } } },
        { "leading flat samples join the first sweep", { 0.2, 0.2, 0.3, 0.4 }, { { 0, 3, true, 0.2, 0.4 } } },
        { "turning samples are shared", { -1.0, 0.0, 1.0, 0.0, -1.0, 0.5 },
          { { 0, 2, true, -1.0, 1.0 }, { 2, 4, false, -1.0, 1.0 }, { 4, 5, true, -1.0, 0.5 } } },
        { "flat steps inside a sweep", { 0.0, 0.5, 0.50005, 0.49998, 0.9, 0.2 },
          { { 0, 4, true, 0.0, 0.9 }, { 4, 5, false, 0.2, 0.9 } } },
        { "noise: every direction change starts a sweep", { 0.1, 0.7, -0.3, 0.2, 0.25 },
          { { 0, 1, true, 0.1, 0.7 }, { 1, 2, false, -0.3, 0.7 }, { 2, 4, true, -0.3, 0.25 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto got = findSweeps (c.x);
        ASSERT_EQ (got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].first, c.expected[i].first);
            EXPECT_EQ (got[i].last, c.expected[i].last);
            EXPECT_EQ (got[i].rising, c.expected[i].rising);
            // The range is compared exactly, since it is taken from samples rather than computed.
            EXPECT_EQ (got[i].minX, c.expected[i].minX);
            EXPECT_EQ (got[i].maxX, c.expected[i].maxX);
        }
    }
}

TEST (MeanSweeps, OneSweepEqualsThePlainDefinition)
{
    for (const auto& c : captures())
    {
        SCOPED_TRACE (c.name);
        for (const auto& sweep : findSweeps (c.x))
            expectSameCurve (sweepCurve (c.x, c.y, sweep), referenceResample (c.x, c.y, sweep), 1e-12);
    }

    // Records whose range differs from their samples': only entries within [minX, maxX]
    // take part, and an unbracketed entry within 1e-10 of an end sample takes its value.
    {
        const std::vector<double> x { 0.1, 0.3, 0.5 }, y { 1.0, 2.0, 4.0 };
        const Sweep narrowed { 0, 2, true, 0.2, 0.45 };
        const auto curve = sweepCurve (x, y, narrowed);
        expectSameCurve (curve, referenceResample (x, y, narrowed), 1e-12);
        // Entry 10000 is x ≈ 0.2208, inside [0.2, 0.45], so it has a value.
        EXPECT_TRUE (std::isnan (curve[static_cast<std::size_t> (9000)])); // x ≈ 0.0987
        EXPECT_FALSE (std::isnan (curve[static_cast<std::size_t> (10000)]));

        // The first sample sits 5e-11 above entry 5000, so no step brackets that entry but the end
        // rule gives it 7.0; entry 4999, about 1.2e-4 lower, stays without value although it lies
        // inside the widened range.
        const double justAbove = gridX (5000) + 5e-11;
        const std::vector<double> ex { justAbove, 0.3, 0.2 }, ey { 7.0, 1.0, 3.0 };
        const Sweep widened { 0, 1, true, gridX (4990), 0.3 };
        const auto endCurve = sweepCurve (ex, ey, widened);
        expectSameCurve (endCurve, referenceResample (ex, ey, widened), 1e-12);
        EXPECT_EQ (endCurve[5000], 7.0);
        EXPECT_TRUE (std::isnan (endCurve[4999]));
    }

    // Unusable sweeps add nothing.
    const std::vector<double> x { 0.0, 0.5 }, y { 1.0, 2.0 };
    // The first sweep has no step at all; the second ends past the two-sample capture.
    for (const Sweep& bad : { Sweep { 1, 1, true, 0.5, 0.5 }, Sweep { 0, 2, true, 0.0, 0.5 } })
    {
        const auto curve = sweepCurve (x, y, bad);
        EXPECT_TRUE (std::all_of (curve.begin(), curve.end(), [] (double v) { return std::isnan (v); }));
    }
    // With y shorter than the sweep, entry 10000 stays without value.
    const auto shortY = sweepCurve (x, { 1.0 }, Sweep { 0, 1, true, 0.0, 0.5 });
    EXPECT_TRUE (std::isnan (shortY[10000]));
}

TEST (MeanSweeps, StreamedMeanEqualsCombinedCurves)
{
    for (const auto& c : captures())
    {
        SCOPED_TRACE (c.name);
        const auto sweeps = findSweeps (c.x);
        std::vector<std::vector<double>> curves;
        for (const auto& s : sweeps)
            curves.push_back (referenceResample (c.x, c.y, s));

        estimation::SweepAccumulator accumulator;
        for (const auto& s : sweeps)
            accumulator.add (c.x, c.y, s);
        expectSameCurve (accumulator.mean(), referenceCombine (curves, sweeps), 1e-9);
    }
}

TEST (MeanSweeps, DirectionsWeighHalfEach)
{
    // Three rising sweeps at 0.2 and one falling at 0.4 over [-0.5, 0.5]; beyond that one
    // direction alone: rising at 0.7 over [0.6, 0.9], falling at -0.1 over [-0.9, -0.6].
    struct Piece
    {
        std::vector<double> x, y;
    };
    const Piece pieces[] = {
        { { -0.5, 0.5 }, { 0.2, 0.2 } }, { { -0.5, 0.5 }, { 0.2, 0.2 } }, { { -0.5, 0.5 }, { 0.2, 0.2 } },
        { { 0.5, -0.5 }, { 0.4, 0.4 } },
        { { 0.6, 0.9 }, { 0.7, 0.7 } },
        { { -0.6, -0.9 }, { -0.1, -0.1 } },
    };
    estimation::SweepAccumulator accumulator;
    for (const auto& p : pieces)
        accumulator.add (p.x, p.y, Sweep { 0, 1, p.x[1] > p.x[0], std::min (p.x[0], p.x[1]), std::max (p.x[0], p.x[1]) });

    const auto mean = accumulator.mean();
    // Maps x to its nearest entry, the inverse of 2k/16383 − 1.
    auto at = [&mean] (double x) { return mean[static_cast<std::size_t> (std::lround ((x + 1.0) * 8191.5))]; };
    EXPECT_NEAR (at (0.0), 0.3, 1e-12) << "not (3 * 0.2 + 0.4) / 4";
    EXPECT_NEAR (at (0.75), 0.7, 1e-12);
    EXPECT_NEAR (at (-0.75), -0.1, 1e-12);
    // −0.95 lies below every piece and 0.55 falls in the gap between 0.5 and 0.6, so neither has a
    // value.
    EXPECT_TRUE (std::isnan (at (-0.95)));
    EXPECT_TRUE (std::isnan (at (0.55)));
}

TEST (MeanEstimator, RampFollowsTheCurveAndTriangleTurnsAreShared)
{
    // One rising sweep from -1 to +1 with y = x³: linear interpolation of 4001 samples.
    std::vector<double> x (4001);
    for (int i = 0; i <= 4000; ++i)
        x[static_cast<std::size_t> (i)] = -1.0 + i / 2000.0;
    const auto y = mapSamples (x, [] (double v) { return v * v * v; });
    const auto est = estimateMean (x, y, 1);
    ASSERT_TRUE (est.valid);
    for (int k = 0; k < tableSize; ++k)
    {
        const double xk = gridX (k);
        ASSERT_NEAR (est.rawTable[static_cast<std::size_t> (k)], xk * xk * xk, 1e-6) << k; // h²/8·max|6x| = 1.9e-7
    }

    // A triangle turning at ±1: entry 16383 gets the turning sample from both sweeps.
    const std::vector<double> tx { -1.0, 0.0, 1.0, 0.0, -1.0 }, ty { -1.0, 0.1, 0.8, -0.1, -1.0 };
    const auto sweeps = findSweeps (tx);
    ASSERT_EQ (sweeps.size(), 2u);
    // Entry 16383 is x = 1, which only the turning sample reaches; both sweeps share it and give
    // 0.8.
    EXPECT_NEAR (sweepCurve (tx, ty, sweeps[0])[16383], 0.8, 1e-12);
    EXPECT_NEAR (sweepCurve (tx, ty, sweeps[1])[16383], 0.8, 1e-12);
    const auto tri = estimateMean (tx, ty, 1);
    EXPECT_EQ (tri.rawTable[16383], 0.8);
    EXPECT_NEAR (tri.rawTable[8192], 0.0, 1e-3); // (0.1 + -0.1) / 2 near x = 0
}

TEST (MeanEstimator, WithoutSweepsFallsBackToOdr)
{
    // x' drifts by less than 0.0001 per sample: no sweep, although it spans 0.18.
    std::vector<double> x (2000), y (2000);
    for (int i = 0; i < 2000; ++i)
    {
        // Each step of 0.00009 is below the 0.0001 threshold, so findSweeps finds nothing although
        // x spans 0.18.
        x[static_cast<std::size_t> (i)] = 1.0 - i * 0.00009;
        y[static_cast<std::size_t> (i)] = 0.5 * x[static_cast<std::size_t> (i)];
    }
    x[0] = 1.0;
    ASSERT_TRUE (findSweeps (x).empty());
    const auto mean = estimateMean (x, y, 50);
    const auto odr = estimateOdr (x, y, 50);
    ASSERT_TRUE (mean.valid);
    // Without sweeps, Mean's raw and finished tables are exactly ODR's.
    EXPECT_EQ (mean.rawTable, odr.rawTable);
    EXPECT_EQ (mean.table, odr.table);
}
