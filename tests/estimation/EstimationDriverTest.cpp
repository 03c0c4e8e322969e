#include "estimation/BinSmoothing.h"
#include "estimation/MeanEstimator.h"
#include "estimation/OdrEstimator.h"
#include "estimation/TransferFunctionEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

using namespace esttest;
using estimation::gridX;
using estimation::tableSize;

namespace
{
constexpr EstimationAlgorithm bothAlgorithms[] = { EstimationAlgorithm::Mean, EstimationAlgorithm::ODR };

double infinity()
{
    return std::numeric_limits<double>::infinity();
}
} // namespace

TEST (EstimationDriver, InvalidInputs)
{
    const auto s = sine (16384, 997.0);
    struct Case
    {
        const char* name;
        std::vector<double> x, y;
    };
    const std::vector<Case> cases {
        { "no signal on x", std::vector<double> (16384, 0.0), s },
        { "muted device", s, std::vector<double> (16384, 0.0) },
        { "lengths differ", s, std::vector<double> (s.begin(), s.end() - 1) },
        { "empty", {}, {} },
        { "no finite pair", { noValue, 1.0, infinity() }, { 0.5, noValue, 0.5 } },
        { "silent once non-finite pairs are dropped", { 0.0, infinity(), 0.0 }, { 0.3, 0.2, 0.1 } },
    };
    for (const auto& c : cases)
        for (auto algorithm : bothAlgorithms)
        {
            const auto est = estimateTransferFunction (c.x, c.y, 50, algorithm);
            EXPECT_FALSE (est.valid) << c.name;
            EXPECT_TRUE (est.rawTable.empty()) << c.name;
            EXPECT_TRUE (est.table.empty()) << c.name;
        }

    EXPECT_FALSE (estimateTransferFunction (s, s, 50, static_cast<EstimationAlgorithm> (3)).valid);
}

TEST (EstimationDriver, NonFinitePairsAreDropped)
{
    auto x = sine (20000, 997.0);
    auto y = mapSamples (x, [] (double v) { return std::tanh (2 * v); });
    auto dirtyX = x, dirtyY = y;
    std::vector<double> cleanX, cleanY;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (i % 1000 == 17)
            dirtyX[i] = noValue;
        else if (i % 1000 == 400)
            dirtyY[i] = -infinity();
        else if (i == 5555)
            dirtyX[i] = infinity();
        else
        {
            cleanX.push_back (x[i]);
            cleanY.push_back (y[i]);
        }
    }
    for (auto algorithm : bothAlgorithms)
    {
        const auto dirty = estimateTransferFunction (dirtyX, dirtyY, 50, algorithm);
        const auto clean = estimateTransferFunction (cleanX, cleanY, 50, algorithm);
        ASSERT_TRUE (dirty.valid);
        EXPECT_EQ (dirty.rawTable, clean.rawTable);
        EXPECT_EQ (dirty.table, clean.table);
    }
}

TEST (EstimationDriver, DegenerateCapturesStillGiveATable)
{
    // Constant x (DC): no sweeps, ODR covers only entries near x' = 1, the ends are flat and
    // the finished table is constant with the sign of y.
    for (double ySign : { 1.0, -1.0 })
        for (auto algorithm : bothAlgorithms)
        {
            const std::vector<double> x (5000, 0.4);
            const auto y = mapSamples (uniformNoise (5000, 3, 0.1, 0.9), [ySign] (double v) { return ySign * v; });
            const auto est = estimateTransferFunction (x, y, 50, algorithm);
            ASSERT_TRUE (est.valid);
            // The covered entries' means differ in the last bits, and extrapolating that
            // difference over 15000 entries leaves a drift of up to 1e-9 (measured 8e-10).
            for (double v : est.table)
                ASSERT_NEAR (v, ySign, 1e-8);
        }

    // A single pair: bin-mean fallback, one covered entry, a constant table.
    for (auto algorithm : bothAlgorithms)
    {
        const auto est = estimateTransferFunction ({ -0.3 }, { 0.2 }, 50, algorithm);
        ASSERT_TRUE (est.valid);
        for (double v : est.rawTable)
            ASSERT_EQ (v, 1.0); // y' = 0.2 / 0.2
        for (double v : est.table)
            ASSERT_EQ (v, 1.0);
    }
}

TEST (EstimationDriver, ScalingAndNegation)
{
    const auto x = triangle (30000, 441.0);
    const auto y = mapSamples (x, [] (double v) { return std::tanh (1.5 * v + 0.4) - std::tanh (0.4); });
    for (auto algorithm : bothAlgorithms)
    {
        const auto base = estimateTransferFunction (x, y, 50, algorithm);
        const auto scaled = estimateTransferFunction (mapSamples (x, [] (double v) { return 0.37 * v; }),
                                                      mapSamples (y, [] (double v) { return 5.5 * v; }), 50, algorithm);
        EXPECT_LT (maxAbsDiff (base.table, scaled.table), 1e-12);
        EXPECT_LT (maxAbsDiff (base.rawTable, scaled.rawTable), 1e-12);

        const auto negated = estimateTransferFunction (x, mapSamples (y, [] (double v) { return -v; }), 50, algorithm);
        for (int k = 0; k < tableSize; ++k)
        {
            ASSERT_EQ (negated.rawTable[static_cast<std::size_t> (k)], -base.rawTable[static_cast<std::size_t> (k)]);
            ASSERT_EQ (negated.table[static_cast<std::size_t> (k)], -base.table[static_cast<std::size_t> (k)]);
        }
    }
}

TEST (EstimationDriver, NormalizeToPeak)
{
    EXPECT_TRUE (normalizeToPeak ({}).empty());
    EXPECT_TRUE (normalizeToPeak ({ 0.0, -0.0, 0.0 }).empty());
    const auto n = normalizeToPeak ({ noValue, 2.0, -4.0 });
    ASSERT_EQ (n.size(), 3u);
    EXPECT_TRUE (std::isnan (n[0]));
    EXPECT_EQ (n[1], 0.5);
    EXPECT_EQ (n[2], -1.0);
}

TEST (EstimationDriver, GapsAndEnds)
{
    // Valid only at entries 100..200, rising by 0.001 per entry, with a hole at 150..160.
    std::vector<double> grid (tableSize, noValue);
    for (int i = 100; i <= 200; ++i)
        if (i < 150 || i > 160)
            grid[static_cast<std::size_t> (i)] = 0.001 * (i - 100);

    const auto filled = fillInteriorGaps (grid);
    for (int i = 150; i <= 160; ++i)
        EXPECT_NEAR (filled[static_cast<std::size_t> (i)], 0.001 * (i - 100), 1e-15);
    EXPECT_TRUE (std::isnan (filled[99]));
    EXPECT_TRUE (std::isnan (filled[201]));

    const auto done = extrapolateEnds (filled, 100, 200);
    for (int i : { 0, 50, 99, 201, 8000, 16383 })
        EXPECT_NEAR (done[static_cast<std::size_t> (i)], 0.001 * (i - 100), 1e-12) << i;

    // A lone end value extends flat; none gives zeros; one gives a constant.
    std::vector<double> lone (tableSize, noValue);
    lone[3] = 0.2;
    lone[4] = 0.5;
    const auto loneDone = extrapolateEnds (lone, 3, 4);
    EXPECT_NEAR (loneDone[0], 0.2 - 3 * 0.3, 1e-15);
    EXPECT_NEAR (loneDone[10], 0.5 + 6 * 0.3, 1e-15);

    const auto none = completeTable (std::vector<double> (tableSize, noValue), 50);
    ASSERT_TRUE (none.valid);
    EXPECT_TRUE (std::all_of (none.rawTable.begin(), none.rawTable.end(), [] (double v) { return v == 0.0; }));
    EXPECT_TRUE (std::all_of (none.table.begin(), none.table.end(), [] (double v) { return v == 0.0; }));

    std::vector<double> single (tableSize, noValue);
    single[9000] = -0.25;
    const auto one = completeTable (single, 50);
    EXPECT_TRUE (std::all_of (one.rawTable.begin(), one.rawTable.end(), [] (double v) { return v == -0.25; }));
    EXPECT_TRUE (std::all_of (one.table.begin(), one.table.end(), [] (double v) { return v == -1.0; }));
}

TEST (EstimationDriver, FinishedTableIsTheRawTableFinalized)
{
    const auto x = sine (16384, 997.0);
    const auto y = mapSamples (x, [] (double v) { return std::tanh (2 * v); });
    for (auto algorithm : bothAlgorithms)
        for (int smoothing : { 1, 7, 50, 100 })
        {
            const auto est = estimateTransferFunction (x, y, smoothing, algorithm);
            ASSERT_TRUE (est.valid);
            ASSERT_EQ (est.rawTable.size(), static_cast<std::size_t> (tableSize));
            EXPECT_EQ (est.table, finalizeTable (est.rawTable, smoothing));
        }
}

// Accuracy on known devices (65536 samples, the default length; smoothing 50, the default).
// Tolerances sit about 1.3 to 1.5 times above the figures measured with this code:
// - ODR: the local linear fit with bandwidth 0.05 is exact for lines and smooth curves up to
//   about 7e-4; a hard clip's knee is rounded by the window (measured 0.0144 to 0.0148).
// - Mean on a 997 Hz sine or triangle (about 48 samples per period): linear interpolation
//   between samples up to 0.13 apart lies on one side of a curved function, so the error is
//   the interpolation bias (tanh: 0.0041 sine, 0.0019 triangle; hard clip knee: 0.038, 0.028).
// - Mean on white noise: each sweep is a line between two random samples, so the average of
//   sweeps is a blurred curve (measured 0.11 to 0.29): defined, but not what Mean is for.
TEST (EstimationAccuracy, KnownDevices)
{
    struct Device
    {
        const char* name;
        std::function<double (double)> f;
    };
    const Device tanh2 { "tanh(2x)", [] (double v) { return std::tanh (2 * v); } };
    const Device hardClip { "hard clip", [] (double v) { return std::clamp (2 * v, -1.0, 1.0); } };
    const Device asymmetric { "asymmetric soft clip", [] (double v) { return std::tanh (1.5 * v + 0.4) - std::tanh (0.4); } };

    const int n = 65536;
    const auto sineX = sine (n, 997.0);
    const auto triangleX = triangle (n, 997.0);
    const auto noiseX = uniformNoise (n, 1);

    struct Case
    {
        const Device* device;
        const std::vector<double>* x;
        const char* signal;
        double meanTolerance, odrTolerance;
    };
    const Case cases[] = {
        { &tanh2, &sineX, "sine", 0.006, 0.001 },
        { &tanh2, &triangleX, "triangle", 0.003, 0.001 },
        { &tanh2, &noiseX, "noise", 0.2, 0.001 },
        { &hardClip, &sineX, "sine", 0.05, 0.02 },
        { &hardClip, &triangleX, "triangle", 0.04, 0.02 },
        { &hardClip, &noiseX, "noise", 0.4, 0.02 },
        { &asymmetric, &sineX, "sine", 0.003, 0.0006 },
        { &asymmetric, &triangleX, "triangle", 0.0013, 0.0006 },
        { &asymmetric, &noiseX, "noise", 0.15, 0.0006 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.device->name) + " / " + c.signal);
        const auto truth = trueTable (c.device->f);
        const auto y = mapSamples (*c.x, c.device->f);
        const auto mean = estimateTransferFunction (*c.x, y, 50, EstimationAlgorithm::Mean);
        const auto odr = estimateTransferFunction (*c.x, y, 50, EstimationAlgorithm::ODR);
        ASSERT_TRUE (mean.valid && odr.valid);
        EXPECT_LT (maxAbsDiff (mean.table, truth), c.meanTolerance);
        EXPECT_LT (maxAbsDiff (odr.table, truth), c.odrTolerance);
    }
}
