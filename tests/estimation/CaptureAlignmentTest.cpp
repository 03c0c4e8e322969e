#include "estimation/CaptureAlignment.h"
#include "estimation/TransferFunctionEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

using namespace esttest;

namespace
{
std::vector<double> ramp (int n)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = i;
    return v;
}
} // namespace

TEST (FractionalDelay, AdvancesByTheFractionAndKeepsTheEnds)
{
    // Catmull-Rom reproduces straight lines: the shifted ramp reads i + t inside.
    auto v = ramp (20);
    applyFractionalDelay (v, 0.3);
    for (int i : { 0, 1, 18, 19 })
        EXPECT_EQ (v[static_cast<std::size_t> (i)], i);
    for (int i = 2; i <= 17; ++i)
        EXPECT_NEAR (v[static_cast<std::size_t> (i)], i + 0.3, 1e-13);

    // The cubic through four neighbours, written out once.
    std::vector<double> w { 0.0, 1.0, -2.0, 0.5, 3.0, 1.0 };
    const double t = 0.6, a = w[1], b = w[2], c = w[3], d = w[4];
    const double expected = 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * b - a - 3 * c + d) * t * t * t);
    applyFractionalDelay (w, t);
    EXPECT_NEAR (w[2], expected, 1e-15);

    // A fraction of 1e-9 or less is none.
    for (double none : { 0.0, 1e-9, -0.5 })
    {
        auto u = uniformNoise (10, 4);
        const auto before = u;
        applyFractionalDelay (u, none);
        EXPECT_EQ (u, before) << none;
    }
    auto u = uniformNoise (10, 4);
    const auto before = u;
    applyFractionalDelay (u, 2e-9);
    EXPECT_NE (u, before);
}

TEST (CaptureAlignment, PairsTheNewestSamplesWithTheirLatencies)
{
    const int size = 1000;
    const auto frozen = ramp (size);
    struct Case
    {
        std::size_t captureLength;
        double lx, ly;
        std::size_t count;
        double firstX, firstY; // frozen positions of pair 0
    };
    // start = size - N0; whole offsets read later samples; a fraction spends 2 + 2 pairs.
    const Case cases[] = {
        { 600, 0.0, 0.0, 600, 400.0, 400.0 },
        { 600, 3.0, 0.0, 597, 400.0, 403.0 },
        { 600, 0.0, 3.0, 597, 403.0, 400.0 },
        { 600, 2.5, 0.0, 600 - 5 - 4, 402.5, 405.0 },
        { 600, 1.25, 1.25, 600 - 4 - 4, 402.75, 402.75 },
        { 600, 0.5, 1.75, 600 - 4 - 4, 403.5, 402.25 },
        { 5000, 0.0, 0.0, 1000, 0.0, 0.0 },   // longer than the capture: all of it
        { 600, -2.0, 0.0, 600, 400.0, 400.0 }, // negative latency counts as 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.captureLength << " " << c.lx << " " << c.ly);
        const auto a = alignFrozenCapture (frozen, frozen, c.captureLength, c.lx, c.ly);
        ASSERT_EQ (a.x.size(), c.count);
        ASSERT_EQ (a.y.size(), c.count);
        for (std::size_t j = 0; j < c.count; ++j)
        {
            ASSERT_NEAR (a.x[j], c.firstX + static_cast<double> (j), 1e-9) << j;
            ASSERT_NEAR (a.y[j], c.firstY + static_cast<double> (j), 1e-9) << j;
        }
    }

    // Nothing left to pair.
    EXPECT_TRUE (alignFrozenCapture (frozen, frozen, 3, 3.0, 0.0).x.empty());
    EXPECT_TRUE (alignFrozenCapture (frozen, frozen, 6, 2.5, 0.0).x.empty()); // N = 1 before trimming
    EXPECT_TRUE (alignFrozenCapture (frozen, frozen, 600, 1e12, 0.0).x.empty());
    EXPECT_TRUE (alignFrozenCapture (frozen, frozen, 600, noValue, 0.0).x.empty());
    EXPECT_TRUE (alignFrozenCapture (frozen, ramp (999), 600, 0.0, 0.0).x.empty());
    EXPECT_TRUE (alignFrozenCapture ({}, {}, 600, 0.0, 0.0).x.empty());
}

// A device that delays its output by 3 or 2.5 samples draws a loop in the X-Y plane; the
// matching latency on X straightens it out again.
TEST (CaptureAlignment, RecoversADelayedDevice)
{
    auto f = [] (double v) { return std::tanh (2.0 * v); };
    const auto truth = trueTable (f);
    const int size = 70000;
    const double frequency = 997.0, rate = 48000.0;
    for (double delay : { 3.0, 2.5 })
    {
        SCOPED_TRACE (delay);
        std::vector<double> x (size), y (size);
        for (int i = 0; i < size; ++i)
        {
            x[static_cast<std::size_t> (i)] = std::sin (2.0 * pi * frequency * i / rate);
            y[static_cast<std::size_t> (i)] = f (std::sin (2.0 * pi * frequency * (i - delay) / rate));
        }
        for (auto algorithm : { EstimationAlgorithm::Mean, EstimationAlgorithm::ODR })
        {
            const auto aligned = alignFrozenCapture (x, y, 65536, delay, 0.0);
            const auto fixed = estimateTransferFunction (aligned.x, aligned.y, 50, algorithm);
            const auto raw = alignFrozenCapture (x, y, 65536, 0.0, 0.0);
            const auto looped = estimateTransferFunction (raw.x, raw.y, 50, algorithm);
            ASSERT_TRUE (fixed.valid && looped.valid);
            // Aligned: the plain accuracy of each algorithm (measured 0.0041 Mean, 0.00063
            // ODR, the same for the half-sample delay); unaligned, the loop's branches
            // average into a visibly wrong curve.
            EXPECT_LT (maxAbsDiff (fixed.table, truth), algorithm == EstimationAlgorithm::Mean ? 0.006 : 0.001);
            EXPECT_GT (maxAbsDiff (looped.table, truth), 0.1); // measured 0.15 to 0.2
        }
    }
}
