/*
 * Checks the Savitzky-Golay smoothing used on estimated bins: coefficients against known tables
 * and the closed form, exact reproduction of cubics away from the ends, mirrored ends, and the
 * window shrinking on short tables. It then checks the half-step shift on lines and finalizeTable,
 * which, as the tests show, shifts, smooths and divides a table by its peak magnitude without
 * touching its input.
 */
#include "estimation/BinSmoothing.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

using namespace esttest;

TEST (SavitzkyGolay, CoefficientsOfWindowsFiveAndSeven)
{
    const auto c5 = estimation::savitzkyGolayCoefficients (5, 3);
    const double e5[] = { -3, 12, 17, 12, -3 };
    ASSERT_EQ (c5.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (c5[static_cast<std::size_t> (i)], e5[i] / 35.0, 1e-15);

    const auto c7 = estimation::savitzkyGolayCoefficients (7, 3);
    const double e7[] = { -2, 3, 6, 7, 6, 3, -2 };
    ASSERT_EQ (c7.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (c7[static_cast<std::size_t> (i)], e7[i] / 21.0, 1e-15);

    // A quadratic through three points passes through all of them, so degree 2 on window 3 keeps
    // the centre sample as it is.
    const auto c3 = estimation::savitzkyGolayCoefficients (3, 2);
    ASSERT_EQ (c3.size(), 3u);
    EXPECT_NEAR (c3[0], 0.0, 1e-15);
    EXPECT_NEAR (c3[1], 1.0, 1e-15);
    EXPECT_NEAR (c3[2], 0.0, 1e-15);
}

TEST (SavitzkyGolay, EveryWindowMatchesTheClosedFormAndKeepsCubicsAwayFromTheEnds)
{
    const int n = 400;
    std::vector<double> cubic (n);
    for (int i = 0; i < n; ++i)
    {
        const double u = (i - 180.0) / 97.0;
        cubic[static_cast<std::size_t> (i)] = 0.3 - 1.1 * u + 0.7 * u * u + 0.45 * u * u * u;
    }

    for (int w = 3; w <= 99; w += 2)
    {
        SCOPED_TRACE (w);
        // A cubic needs at least four points, so degree 3 is only asked for from window 5 up.
        if (w >= 5)
        {
            // Quadratic and cubic smoothing share the closed form of the cubic fit's centre value.
            const auto c = estimation::savitzkyGolayCoefficients (w, 3);
            // Worked for w = 5: m = 2 and denom = 3 * 5 * 7 = 105; the centre is 3 * 17 / 105 =
            // 17/35 and u = ±2 gives (51 - 60) / 105 = -3/35, as in the table above.
            const double m = (w - 1) / 2;
            const double denom = (2 * m - 1) * (2 * m + 1) * (2 * m + 3);
            for (int u = static_cast<int> (-m); u <= m; ++u)
                EXPECT_NEAR (c[static_cast<std::size_t> (u + m)], (3.0 * (3 * m * m + 3 * m - 1) - 15.0 * u * u) / denom, 1e-14);
        }

        const auto out = savitzkyGolaySmooth (cubic, w);
        const int m = (w - 1) / 2;
        double worst = 0.0;
        // Only the interior is checked, where the whole window fits; a cubic fit reproduces a
        // cubic there up to rounding.
        for (int i = m; i < n - m; ++i)
            worst = std::max (worst, std::abs (out[static_cast<std::size_t> (i)] - cubic[static_cast<std::size_t> (i)]));
        EXPECT_LT (worst, 1e-11);
    }
}

TEST (SavitzkyGolay, MirrorsAboutBothEndsWithoutRepeatingThem)
{
    const auto v = uniformNoise (23, 5);
    const int n = static_cast<int> (v.size());
    const auto c = estimation::savitzkyGolayCoefficients (7, 3);
    const auto out = savitzkyGolaySmooth (v, 7);

    // Mirror index: t < 0 reads -t and t >= n reads 2n - t - 2, so with n = 23, t = 23 reads 21
    // and t = 24 reads 20; the end sample itself is not repeated.
    auto at = [&] (int t) { return v[static_cast<std::size_t> (t < 0 ? -t : (t >= n ? 2 * n - t - 2 : t))]; };
    for (int j : { 0, 1, 2, n - 3, n - 2, n - 1 })
    {
        double expected = 0.0;
        for (int u = -3; u <= 3; ++u)
            expected += c[static_cast<std::size_t> (u + 3)] * at (j + u);
        EXPECT_NEAR (out[static_cast<std::size_t> (j)], expected, 1e-14) << j;
    }
    // Spelled out at the start: v[-1] reads v[1], v[-2] reads v[2].
    const double first = (-2 * v[3] + 3 * v[2] + 6 * v[1] + 7 * v[0] + 6 * v[1] + 3 * v[2] - 2 * v[3]) / 21.0;
    EXPECT_NEAR (out[0], first, 1e-14);
}

TEST (SavitzkyGolay, ShortTablesShrinkTheWindow)
{
    const std::vector<double> two { 1.0, 5.0 };
    // Two entries are returned unchanged even with window 51.
    EXPECT_EQ (savitzkyGolaySmooth (two, 51), two);

    // Six entries: the window becomes 5.
    const auto six = uniformNoise (6, 9);
    EXPECT_EQ (savitzkyGolaySmooth (six, 51), savitzkyGolaySmooth (six, 5));
}

TEST (BinSmoothing, SpikeWithWindowFive)
{
    std::vector<double> raw (16384, 0.0);
    raw[1000] = 1.0;
    // A unit spike comes back as the coefficients themselves, which are symmetric, with nothing
    // beyond two bins either side.
    const auto smoothed = savitzkyGolaySmooth (raw, 5);
    const double expected[] = { -3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (smoothed[static_cast<std::size_t> (998 + i)], expected[i], 1e-14);
    EXPECT_EQ (smoothed[997], 0.0);
    EXPECT_EQ (smoothed[1003], 0.0);
}

TEST (BinSmoothing, ShiftHalfStepOnALineAndShortTables)
{
    const int n = 50;
    std::vector<double> line (n);
    for (int i = 0; i < n; ++i)
        line[static_cast<std::size_t> (i)] = 0.25 * i - 3.0;
    const auto shifted = shiftHalfStep (line);
    // The two samples at each end stay as they are and the interior reads the line half a step
    // back; a four-entry table has no interior and is returned unchanged.
    for (int i : { 0, 1, n - 2, n - 1 })
        EXPECT_EQ (shifted[static_cast<std::size_t> (i)], line[static_cast<std::size_t> (i)]);
    for (int i = 2; i <= n - 3; ++i)
        EXPECT_NEAR (shifted[static_cast<std::size_t> (i)], 0.25 * (i - 0.5) - 3.0, 1e-14);

    const std::vector<double> four { 1.0, -2.0, 4.0, 0.5 };
    EXPECT_EQ (shiftHalfStep (four), four);
}

TEST (BinSmoothing, FinalizeTable)
{
    const int n = 16384;
    std::vector<double> line (n);
    for (int i = 0; i < n; ++i)
        line[static_cast<std::size_t> (i)] = 0.001 * i - 5.0;
    const auto noisy = [] {
        auto v = uniformNoise (16384, 3);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] += std::sin (i * 0.001);
        return v;
    }();

    // smoothing 1 on a line: half-step shifted, ends kept, then divided by the peak.
    {
        const auto t = finalizeTable (line, 1);
        const double peak = line[n - 1]; // the largest magnitude, kept by the shift
        EXPECT_NEAR (t[0], line[0] / peak, 1e-15);
        EXPECT_NEAR (t[1], line[1] / peak, 1e-15);
        // With peak = 0.001 * 16383 - 5 = 11.383, bin 5000 reads the line at 4999.5, that is
        // -0.0005 / 11.383.
        EXPECT_NEAR (t[5000], (0.001 * 4999.5 - 5.0) / peak, 1e-13);
        EXPECT_EQ (t[n - 1], 1.0);
    }

    struct Same
    {
        int a, b;
    };
    // Smoothing 1, 2, 3, 0 and -7 all give the same table, 50 and 51 share one, as do 98 and 99,
    // and 250 matches 100; 50 and 52 differ.
    for (const auto& c : { Same { 1, 2 }, Same { 1, 3 }, Same { 1, 0 }, Same { 1, -7 }, Same { 100, 250 }, Same { 98, 99 }, Same { 50, 51 } })
        EXPECT_EQ (finalizeTable (noisy, c.a), finalizeTable (noisy, c.b)) << c.a << " vs " << c.b;
    EXPECT_NE (finalizeTable (noisy, 50), finalizeTable (noisy, 52));

    EXPECT_TRUE (finalizeTable ({}, 50).empty());
    for (double c : { 0.37, -2.5 })
    {
        // A constant table normalises to magnitude 1 everywhere, keeping its sign.
        const auto t = finalizeTable (std::vector<double> (n, c), 50);
        EXPECT_EQ (*std::min_element (t.begin(), t.end()), c > 0 ? 1.0 : -1.0);
        EXPECT_EQ (*std::max_element (t.begin(), t.end()), c > 0 ? 1.0 : -1.0);
    }
    // An all-zero table stays all zero.
    const auto zeros = finalizeTable (std::vector<double> (n, 0.0), 50);
    EXPECT_TRUE (std::all_of (zeros.begin(), zeros.end(), [] (double v) { return v == 0.0; }));

    // The result has peak magnitude 1 and the input stays untouched.
    const auto copy = noisy;
    const auto t = finalizeTable (noisy, 50);
    double peak = 0.0;
    for (double v : t)
        peak = std::max (peak, std::abs (v));
    EXPECT_EQ (peak, 1.0);
    EXPECT_EQ (noisy, copy);
}
