#include "EstimationTestSupport.h"

#include "estimation/CloneComparison.h"
#include "estimation/TableCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace esttest;

TEST (TableCurve, InterpolatesBetweenEntriesAndHoldsTheEnds)
{
    // y = x^2 on the grid: linear interpolation is exact at the entries and lies above the
    // parabola in between by at most h^2/4 at the midpoint.
    const auto table = mapSamples (trueTable ([] (double x) { return x; }), [] (double x) { return x * x; });
    const double h = estimation::gridSpacing;
    const double mid = estimation::gridX (9000) + 0.5 * h;

    struct Case
    {
        double x, expected;
    };
    for (const auto& c : { Case { -1.0, 1.0 }, Case { 1.0, 1.0 }, Case { estimation::gridX (1234), table[1234] },
                           Case { mid, mid * mid + h * h / 4.0 }, Case { -7.0, 1.0 }, Case { 3.5, 1.0 },
                           Case { std::numeric_limits<double>::infinity(), 1.0 } })
        EXPECT_NEAR (evaluateTable (table, c.x), c.expected, 1e-12) << c.x;

    // An asymmetric table shows which end is held where.
    const auto ramp = trueTable ([] (double x) { return 0.5 * x + 0.25; });
    EXPECT_DOUBLE_EQ (evaluateTable (ramp, -2.0), ramp.front());
    EXPECT_DOUBLE_EQ (evaluateTable (ramp, 2.0), ramp.back());
    EXPECT_TRUE (std::isnan (evaluateTable (ramp, std::nan (""))));
}

namespace
{
// One-pole low-pass: a device with memory before its curve.
std::vector<double> lowPass (const std::vector<double>& x, double coefficient)
{
    std::vector<double> y (x.size());
    double state = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = state += coefficient * (x[i] - state);
    return y;
}
} // namespace

TEST (CloneComparison, SeparatesACurveErrorFromADevicesMemory)
{
    const auto x = sine (96000, 1000.0, 48000.0, 0.9);
    const auto device = mapSamples (x, [] (double v) { return std::tanh (2.0 * v); });

    // A clone at another level is matched by the gain alone.
    const auto quieter = mapSamples (device, [] (double v) { return 0.25 * v; });
    const auto exact = compareCloneWithDevice ({ x }, { quieter }, { device }, 48000.0);
    ASSERT_TRUE (exact.valid) << exact.error;
    EXPECT_NEAR (exact.gain, 4.0, 1e-9);
    EXPECT_LT (exact.errorToSignalDb, -150.0);
    EXPECT_NEAR (exact.fundamentalHz, 1000.0, 48000.0 / 65536.0);
    EXPECT_NEAR (exact.bandLowHz, exact.fundamentalHz / std::sqrt (2.0), 1e-9);
    EXPECT_NEAR (exact.bandHighHz, exact.fundamentalHz * std::sqrt (2.0), 1e-9);

    // A curve that is a little off errs in the harmonics: the first harmonic band is far
    // closer than the whole.
    const auto softer = mapSamples (x, [] (double v) { return std::tanh (1.6 * v); });
    const auto curveError = compareCloneWithDevice ({ x }, { softer }, { device }, 48000.0);
    ASSERT_TRUE (curveError.valid);
    EXPECT_GT (curveError.errorToSignalDb, -40.0);
    EXPECT_LT (curveError.bandErrorToSignalDb, curveError.errorToSignalDb - 20.0);

    // The right curve behind a filter the clone lacks: the fundamental itself differs in
    // phase, so the band is hardly closer than the whole.
    const auto filtered = mapSamples (lowPass (x, 0.5), [] (double v) { return std::tanh (2.0 * v); });
    const auto memory = compareCloneWithDevice ({ x }, { device }, { filtered }, 48000.0);
    ASSERT_TRUE (memory.valid);
    EXPECT_GT (memory.errorToSignalDb, -30.0);
    EXPECT_GT (memory.bandErrorToSignalDb, memory.errorToSignalDb - 3.0);
}

TEST (CloneComparison, RefusesWhatCannotBeCompared)
{
    const auto x = sine (4800, 440.0);
    const std::vector<double> silence (x.size(), 0.0);
    const std::vector<double> shorter (x.begin(), x.end() - 1);
    auto withNan = x;
    withNan[100] = std::nan ("");

    struct Case
    {
        const char* what;
        ChannelSignals input, clone, device;
    };
    const std::vector<Case> cases {
        { "silent device", { x }, { x }, { silence } },
        { "silent input", { silence }, { x }, { x } },
        { "lengths differ", { x }, { x }, { shorter } },
        { "channels differ", { x }, { x }, { x, x } },
        { "not finite", { x }, { withNan }, { x } },
        { "too short", { { 0.5, -0.5 } }, { { 0.5, -0.5 } }, { { 0.5, -0.5 } } },
    };
    for (const auto& c : cases)
    {
        const auto r = compareCloneWithDevice (c.input, c.clone, c.device, 48000.0);
        EXPECT_FALSE (r.valid) << c.what;
        EXPECT_FALSE (r.error.empty()) << c.what;
    }
}
