#include "estimation/CaptureAlignment.h"
#include "estimation/TransferFunctionEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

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

//==================================================================================================
// The live display's alignment: linear interpolation, read back from the newest sample.

TEST (LiveAlignment, SplitsEachLatencyIntoWholeSamplesAndAFraction)
{
    struct Case
    {
        double lx, ly;
        int headroom, wholeX, wholeY;
        double fractionX, fractionY;
    };
    const Case cases[] = {
        { 0.0, 0.0, 0, 0, 0, 0.0, 0.0 },
        { 2.5, 0.0, 3, 0, 3, 0.5, 0.0 },   // X between whole samples, Y three back
        { 0.0, 3.0, 3, 3, 0, 0.0, 0.0 },
        { 1.25, 0.5, 2, 0, 1, 0.75, 0.5 },
        { 512.0, 511.99, 512, 0, 0, 0.0, 0.01 },
        { -2.0, 0.0, 0, 0, 0, 0.0, 0.0 },  // negative latency counts as 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lx << " " << c.ly);
        const LiveAlignment a (c.lx, c.ly);
        EXPECT_EQ (a.headroom, c.headroom);
        EXPECT_EQ (a.wholeX, c.wholeX);
        EXPECT_EQ (a.wholeY, c.wholeY);
        EXPECT_NEAR (a.fractionX, c.fractionX, 1e-9);
        EXPECT_NEAR (a.fractionY, c.fractionY, 1e-9);
    }
}

TEST (LiveAlignment, TransferPointsAreTheNewestPairsReadBackByEachLatency)
{
    // A ramp reads its own index, so a read between samples shows the interpolation.
    const int size = 5000, count = 2048;
    const auto x = ramp (size);
    std::vector<double> y (x);
    for (auto& v : y)
        v = -v;
    const double newest = size - 1;

    for (const auto& latencies : { std::make_pair (0.0, 0.0), std::make_pair (2.5, 0.0), std::make_pair (0.0, 3.0),
                                  std::make_pair (1.25, 0.5) })
    {
        SCOPED_TRACE (testing::Message() << latencies.first << " " << latencies.second);
        const auto points = liveTransferPoints (x, y, LiveAlignment (latencies.first, latencies.second),
                                                { 1e-4, 1e-4 }, count);
        ASSERT_EQ (points.size(), static_cast<std::size_t> (count));
        for (int j = 0; j < count; ++j)
        {
            const double back = count - 1 - j;
            ASSERT_NEAR (points[static_cast<std::size_t> (j)].first, 1e-4 * (newest - back - latencies.first), 1e-12) << j;
            ASSERT_NEAR (points[static_cast<std::size_t> (j)].second, -1e-4 * (newest - back - latencies.second), 1e-12) << j;
        }
    }

    // More points than the capture holds: a signal read from before its first sample reads 0.
    const auto few = liveTransferPoints ({ 0.5, 0.5, 0.5 }, { 0.25, 0.25, 0.25 }, LiveAlignment (1.0, 0.0), {}, 4);
    ASSERT_EQ (few.size(), 4u);
    EXPECT_EQ (few[0], std::make_pair (0.0, 0.0));
    EXPECT_EQ (few[1], std::make_pair (0.0, 0.25));
    EXPECT_EQ (few[2], std::make_pair (0.5, 0.25));
}

TEST (LiveAlignment, GainsScaleThenClip)
{
    const std::vector<double> x (100, 0.4), y (100, -0.3);
    struct Case
    {
        DisplayGains gains;
        double x, y;
    };
    const Case cases[] = {
        { { 2.0, 0.5 }, 0.8, -0.15 },
        { { 10.0, 10.0 }, 1.0, -1.0 },
        { { 0.0, 1.0 }, 0.0, -0.3 },
    };
    for (const auto& c : cases)
    {
        const auto points = liveTransferPoints (x, y, LiveAlignment (0.0, 0.0), c.gains, 10);
        EXPECT_DOUBLE_EQ (points.back().first, c.x);
        EXPECT_DOUBLE_EQ (points.back().second, c.y);
        const auto traces = liveTimeScope (x, y, LiveAlignment (0.0, 0.0), c.gains, 10);
        EXPECT_FLOAT_EQ (traces.x.back(), static_cast<float> (c.x));
        EXPECT_FLOAT_EQ (traces.y.back(), static_cast<float> (c.y));
    }
}

TEST (LiveAlignment, TimeScopeTriggersOnTheNewestRisingCrossingThatLeavesAWholeWindow)
{
    // Rising crossings where i % 100 == 0 (the sample before is at or below 0).
    const int size = 131072;
    std::vector<double> x (static_cast<std::size_t> (size));
    for (int i = 0; i < size; ++i)
        x[static_cast<std::size_t> (i)] = (i % 100) < 50 ? 0.01 + (i % 100) : -1.0;

    struct Case
    {
        int window;
        double lx, ly;
        int start, length; // aligned positions
    };
    const Case cases[] = {
        { 500, 0.0, 0.0, 130500, 500 },     // the newest whole window would begin at 130572
        { 1024, 0.0, 0.0, 130000, 1024 },   // 130048
        { 8192, 0.0, 0.0, 122800, 8192 },   // 122880
        { 172, 0.0, 0.0, 130900, 172 },     // a crossing exactly at the last whole window counts
        { 173, 0.0, 0.0, 130800, 173 },     // one sample later it does not
        { 500, 3.0, 5.0, 130498, 500 },     // X read 2 samples later than aligned: crossings at 98, 198, ...
        { 200000, 0.0, 0.0, 1, 131071 },    // longer than the capture: all but one pair
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.window << " " << c.lx << " " << c.ly);
        const auto window = timeScopeWindow (x, LiveAlignment (c.lx, c.ly), c.window);
        EXPECT_EQ (window.start, c.start);
        EXPECT_EQ (window.length, c.length);
        EXPECT_EQ (window.triggered, c.window < 200000);
    }

    // Exact zeros: 0 then positive is a crossing, 0 then 0 is not.
    EXPECT_EQ (timeScopeWindow ({ -1.0, 1.0, 0.0, 1.0, 1.0, 1.0 }, LiveAlignment (0.0, 0.0), 3).start, 3);
    EXPECT_EQ (timeScopeWindow ({ -1.0, 1.0, 0.0, 0.0, 0.0, 0.0 }, LiveAlignment (0.0, 0.0), 3).start, 1);

    // No rising crossing (a positive offset, silence): the newest whole window.
    for (double level : { 0.3, 0.0, -0.2 })
    {
        const auto window = timeScopeWindow (std::vector<double> (1000, level), LiveAlignment (0.0, 0.0), 500);
        EXPECT_EQ (window.start, 500) << level;
        EXPECT_EQ (window.length, 500) << level;
        EXPECT_FALSE (window.triggered) << level;
    }

    // Too short for a window: at least two samples, starting at 0.
    const auto tiny = timeScopeWindow ({ 0.5, 0.5 }, LiveAlignment (0.0, 0.0), 500);
    EXPECT_EQ (tiny.start, 0);
    EXPECT_EQ (tiny.length, 2);
}

TEST (LiveAlignment, TimeScopeShowsBothSignalsFromTheTrigger)
{
    // Y tells the capture index; X crosses upwards at i % 100 == 0.
    const int size = 20000;
    std::vector<double> x (static_cast<std::size_t> (size)), y (static_cast<std::size_t> (size));
    for (int i = 0; i < size; ++i)
    {
        x[static_cast<std::size_t> (i)] = std::sin (2.0 * pi * (i % 100) / 100.0 + 0.01);
        y[static_cast<std::size_t> (i)] = i * 1e-5;
    }

    // The scale clips X hard, yet the trigger reads the unscaled signal: the same start.
    for (const double gainX : { 1.0, 50.0 })
    {
        SCOPED_TRACE (gainX);
        const LiveAlignment a (0.0, 2.0);
        const auto window = timeScopeWindow (x, a, 1024);
        const auto traces = liveTimeScope (x, y, a, { gainX, 1.0 }, 1024);
        ASSERT_EQ (traces.x.size(), 1024u);
        ASSERT_EQ (traces.y.size(), 1024u);
        EXPECT_EQ ((window.start + 2) % 100, 0);
        EXPECT_GT (traces.x[0], 0.0f);
        for (std::size_t i : { std::size_t { 0 }, std::size_t { 500 }, std::size_t { 1023 } })
        {
            // Aligned position k stands for capture index k + 2: X is read there, Y 2 samples back.
            const auto k = static_cast<std::size_t> (window.start) + i;
            EXPECT_FLOAT_EQ (traces.y[i], static_cast<float> (static_cast<double> (k) * 1e-5)) << i;
            EXPECT_FLOAT_EQ (traces.x[i], static_cast<float> (std::clamp (gainX * x[k + 2], -1.0, 1.0))) << i;
        }
    }
}
