#include "estimation/OdrEstimator.h"

#include "EstimationTestSupport.h"

#include <gtest/gtest.h>

using namespace esttest;
using estimation::gridX;
using estimation::tableSize;

namespace
{
// Plain reference: every sample of every window visited, weights exactly as defined.
struct ReferenceSums
{
    double sw = 0, swt = 0, swtt = 0, swy = 0, swty = 0;          // centred, t = (x - x_k) / b
    double Sw = 0, Swx = 0, Swxx = 0, Swy = 0, Swxy = 0;          // about x = 0, as written
    int count = 0;
};

ReferenceSums referenceSums (const std::vector<double>& xs, const std::vector<double>& ys, int k, double b, const std::vector<double>& factors)
{
    ReferenceSums r;
    const double xk = gridX (k);
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        const double u = std::abs (xs[i] - xk) / b;
        if (! (u < 1.0))
            continue;
        double w = std::pow (1.0 - u * u * u, 3.0);
        if (! factors.empty())
            w *= factors[i];
        if (w <= 1e-10)
            continue;
        const double t = (xs[i] - xk) / b;
        ++r.count;
        r.sw += w;
        r.swt += w * t;
        r.swtt += w * t * t;
        r.swy += w * ys[i];
        r.swty += w * t * ys[i];
        r.Sw += w;
        r.Swx += w * xs[i];
        r.Swxx += w * xs[i] * xs[i];
        r.Swy += w * ys[i];
        r.Swxy += w * xs[i] * ys[i];
    }
    return r;
}

// The fit as literally written, on sums about x = 0.
bool literalFit (const ReferenceSums& r, double xk, double& value)
{
    if (r.count < 2)
        return false;
    const double det = r.Swxx * r.Sw - r.Swx * r.Swx;
    if (std::abs (det) >= 1e-12)
    {
        const double slope = (r.Swxy * r.Sw - r.Swy * r.Swx) / det;
        const double intercept = (r.Swy * r.Swxx - r.Swxy * r.Swx) / det;
        value = slope * xk + intercept;
        return true;
    }
    if (r.Sw > 1e-10)
    {
        value = r.Swy / r.Sw;
        return true;
    }
    return false;
}

double relDiff (double a, double b)
{
    return std::abs (a - b) / std::max (1.0, std::max (std::abs (a), std::abs (b)));
}

// Sample sets that stress the fast sums: dense noise, clusters of repeated x, samples right at
// window and cell edges, samples outside [-1, 1], and a sparse set.
std::vector<std::pair<std::vector<double>, std::vector<double>>> sampleSets()
{
    std::vector<std::pair<std::vector<double>, std::vector<double>>> sets;

    auto x1 = uniformNoise (3000, 11);
    sets.emplace_back (x1, mapSamples (x1, [] (double v) { return std::tanh (2 * v) + 0.1 * std::sin (40 * v); }));

    auto x2 = periodicSine (1200, 48);
    auto y2 = mapSamples (x2, [] (double v) { return std::tanh (2 * v); });
    sets.emplace_back (x2, y2);

    std::vector<double> x3, y3;
    for (int k = 0; k < tableSize; k += 97)
    {
        for (double off : { 0.0, 0.05, -0.05, 0.0499999, 0.05 * 0.995, 1e-17 })
        {
            x3.push_back (gridX (k) + off);
            y3.push_back (std::sin (3.0 * (gridX (k) + off)));
        }
    }
    x3.push_back (-1.02);
    y3.push_back (0.3);
    x3.push_back (1.03);
    y3.push_back (-0.2);
    sets.emplace_back (x3, y3);

    auto x4 = uniformNoise (40, 4);
    sets.emplace_back (x4, uniformNoise (40, 5));

    // Large enough for the radix sort, with repeats, signed zeros and the ends.
    auto x5 = uniformNoise (9000, 12);
    for (std::size_t i = 0; i < x5.size(); i += 9)
        x5[i] = x5[i / 2];
    x5[1] = 0.0;
    x5[2] = -0.0;
    x5[3] = -1.0;
    x5[4] = 1.0;
    sets.emplace_back (x5, mapSamples (x5, [] (double v) { return std::sin (2.0 * v); }));
    return sets;
}
} // namespace

TEST (OdrWindowSums, SortedSamplesAreOrderedAndComplete)
{
    for (const auto& [x, y] : sampleSets())
    {
        const auto sorted = estimation::sortSamples (x, y);
        ASSERT_EQ (sorted.x.size(), x.size());
        EXPECT_TRUE (std::is_sorted (sorted.x.begin(), sorted.x.end()));
        std::vector<std::pair<double, double>> a, b;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            a.emplace_back (x[i], y[i]);
            b.emplace_back (sorted.x[i], sorted.y[i]);
        }
        std::sort (a.begin(), a.end());
        std::sort (b.begin(), b.end());
        EXPECT_EQ (a, b);
        for (int j = 0; j < tableSize; j += 1 + j / 50)
        {
            const auto start = static_cast<std::size_t> (sorted.cellStart[static_cast<std::size_t> (j)]);
            EXPECT_TRUE (start == sorted.x.size() || sorted.x[start] >= gridX (j));
            EXPECT_TRUE (start == 0 || sorted.x[start - 1] < gridX (j));
        }
    }
    // Non-finite pairs are left out.
    EXPECT_EQ (estimation::sortSamples ({ 0.1, noValue, 0.3 }, { 1.0, 2.0, std::numeric_limits<double>::infinity() }).x.size(), 1u);
}

TEST (OdrWindowSums, FastSumsEqualThePlainDefinition)
{
    const double b = 0.05;
    for (const auto& [x, y] : sampleSets())
    {
        const auto sorted = estimation::sortSamples (x, y);
        for (int weighted = 0; weighted < 2; ++weighted)
        {
            std::vector<double> factors;
            if (weighted)
            {
                const auto s = uniformNoise (static_cast<int> (sorted.x.size()), 77, -10.0, 10.0);
                for (double slope : s)
                    factors.push_back (1.0 / (1.0 + slope * slope));
            }
            const auto fast = estimation::computeWindowSums (sorted, b, factors);
            for (int k = 0; k < tableSize; k += 7)
            {
                const auto ref = referenceSums (sorted.x, sorted.y, k, b, factors);
                const auto& f = fast[static_cast<std::size_t> (k)];
                ASSERT_EQ (f.count, ref.count) << "entry " << k;
                const double scale = std::max (1.0, ref.sw);
                EXPECT_LE (std::abs (f.sw - ref.sw), 1e-9 * scale) << k;
                EXPECT_LE (std::abs (f.swt - ref.swt), 1e-9 * scale) << k;
                EXPECT_LE (std::abs (f.swtt - ref.swtt), 1e-9 * scale) << k;
                EXPECT_LE (std::abs (f.swy - ref.swy), 1e-9 * scale) << k;
                EXPECT_LE (std::abs (f.swty - ref.swty), 1e-9 * scale) << k;
            }
        }
    }
}

TEST (OdrWindowSums, RefinementFactorsPerEntryEqualThePlainDefinition)
{
    // Samples exactly on grid points test the entry each one is weighed by: floor((x + 1) / h)
    // rounds below the cell holding such a sample for some grid points.
    const double h = 2.0 / 16383.0;
    for (auto [x, y] : sampleSets())
    {
        for (int k = 3; k < tableSize; k += 211)
        {
            x.push_back (gridX (k));
            y.push_back (std::cos (5.0 * gridX (k)));
            x.push_back (gridX (k));
            y.push_back (0.25);
        }
        const auto sorted = estimation::sortSamples (x, y);
        const auto slopes = uniformNoise (tableSize, 19, -12.0, 12.0);
        std::vector<double> entryFactors;
        for (double s : slopes)
            entryFactors.push_back (1.0 / (1.0 + s * s));

        std::vector<double> sampleFactors;
        int offCell = 0;
        for (double xi : sorted.x)
        {
            const int j = static_cast<int> (std::clamp (std::floor ((xi + 1.0) / h), 0.0, 16383.0));
            sampleFactors.push_back (entryFactors[static_cast<std::size_t> (j)]);
            if (xi >= -1.0 && xi <= 1.0 && (xi < gridX (j) || (j < tableSize - 1 && xi >= gridX (j + 1))))
                ++offCell; // weighed by a neighbouring entry
        }

        const auto fast = estimation::computeWindowSumsWithEntryFactors (sorted, 0.05, entryFactors);
        for (int k = 0; k < tableSize; k += 5)
        {
            const auto ref = referenceSums (sorted.x, sorted.y, k, 0.05, sampleFactors);
            const auto& f = fast[static_cast<std::size_t> (k)];
            ASSERT_EQ (f.count, ref.count) << "entry " << k;
            const double scale = std::max (1.0, ref.sw);
            EXPECT_LE (std::abs (f.sw - ref.sw), 1e-9 * scale) << k;
            EXPECT_LE (std::abs (f.swt - ref.swt), 1e-9 * scale) << k;
            EXPECT_LE (std::abs (f.swtt - ref.swtt), 1e-9 * scale) << k;
            EXPECT_LE (std::abs (f.swy - ref.swy), 1e-9 * scale) << k;
            EXPECT_LE (std::abs (f.swty - ref.swty), 1e-9 * scale) << k;
        }
        EXPECT_GT (offCell, 0);
    }
}

TEST (OdrWindowSums, FitsEqualTheLiteralRuleOnWellSpreadWindows)
{
    auto x = uniformNoise (4000, 21);
    auto y = mapSamples (x, [] (double v) { return 0.8 * v * v * v - 0.3 * v + 0.05 * std::cos (25 * v); });
    const auto fit = fitLocalLinear (x, y, 0.05);
    const auto sorted = estimation::sortSamples (x, y);
    for (int k = 0; k < tableSize; k += 5)
    {
        const auto ref = referenceSums (sorted.x, sorted.y, k, 0.05, {});
        double expected = 0.0;
        ASSERT_TRUE (literalFit (ref, gridX (k), expected));
        EXPECT_NEAR (fit.fit[static_cast<std::size_t> (k)], expected, 1e-9) << k;
        EXPECT_EQ (fit.count[static_cast<std::size_t> (k)], ref.count);
    }
}

TEST (OdrWindowSums, DegenerateWindowsGiveTheMeanOfY)
{
    // Sums in t = (x - x_k) / b; b = 0.05. Two samples of weight 1 at t = 0.5, y 1 and 3.
    auto sums = [] (double sw, double swt, double swtt, double swy, double swty, int count, double minX, double maxX) {
        estimation::WindowSums s;
        s.sw = sw;
        s.swt = swt;
        s.swtt = swtt;
        s.swy = swy;
        s.swty = swty;
        s.count = count;
        s.minX = minX;
        s.maxX = maxX;
        return s;
    };
    struct Case
    {
        const char* name;
        estimation::WindowSums s;
        bool fits;
        double value;
    };
    const Case cases[] = {
        { "one sample", sums (1, 0.5, 0.25, 2, 1, 1, 0.1, 0.1), false, 0 },
        // Rounding left det at 1e-13 although both samples sit at one x.
        { "single x with rounding", sums (2, 1, 0.5 + 5e-14, 4, 2, 2, 0.1, 0.1), true, 2 },
        // Distinct x, but their spread is below what rounding of the sums can tell.
        { "spread below rounding", sums (2, 1, 0.5 * (1 + 1e-10), 4, 2, 2, 0.1, 0.1000001), true, 2 },
        // det·b² = 1e-12·0.8: below the absolute floor.
        { "tiny det", sums (2, 1, 0.5 + 0.4e-12 / 0.0025, 4, 2, 2, 0.1, 0.1000001), true, 2 },
        // Samples at t = 0.25 (y = 2) and t = 0.75 (y = 3): the line through them meets t = 0 at 1.5.
        { "line", sums (2, 1, 0.625, 5, 2.75, 2, 0.1, 0.125), true, 1.5 },
        { "negligible weight", sums (1e-11, 5e-12, 2.5e-12, 1e-11, 5e-12, 2, 0.1, 0.1), false, 0 },
    };
    for (const auto& c : cases)
    {
        double v = 12345.0;
        EXPECT_EQ (estimation::localLinearValue (c.s, 0.05, v), c.fits) << c.name;
        if (c.fits)
        {
            EXPECT_NEAR (v, c.value, 1e-9) << c.name;
        }
    }
}

TEST (OdrWindowSums, BandwidthIsClampedInTheFirstPass)
{
    auto x = uniformNoise (2000, 8);
    auto y = mapSamples (x, [] (double v) { return v * v; });
    EXPECT_EQ (fitLocalLinear (x, y, 0.001).fit, fitLocalLinear (x, y, 0.02).fit);
    EXPECT_EQ (fitLocalLinear (x, y, 3.0).fit, fitLocalLinear (x, y, 0.5).fit);
}

namespace
{
// Plain reference of the refinement: same passes, weights and stopping rule, literal sums.
std::vector<double> referenceRefine (const std::vector<double>& x, const std::vector<double>& y)
{
    const double b = 0.05, h = 2.0 / 16383.0;
    std::vector<double> first (tableSize, noValue), cur (tableSize);
    std::vector<int> count (tableSize);
    for (int k = 0; k < tableSize; ++k)
    {
        const auto r = referenceSums (x, y, k, b, {});
        count[static_cast<std::size_t> (k)] = r.count;
        double v;
        if (literalFit (r, gridX (k), v))
            first[static_cast<std::size_t> (k)] = v;
        cur[static_cast<std::size_t> (k)] = std::isnan (first[static_cast<std::size_t> (k)]) ? 0.0 : first[static_cast<std::size_t> (k)];
    }
    for (int pass = 0; pass < 5; ++pass)
    {
        std::vector<double> factors (x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const int j = static_cast<int> (std::clamp (std::floor ((x[i] + 1.0) / h), 0.0, 16383.0));
            double s = j == 0 ? (cur[1] - cur[0]) / h
                     : j == 16383 ? (cur[16383] - cur[16382]) / h
                                  : (cur[static_cast<std::size_t> (j + 1)] - cur[static_cast<std::size_t> (j - 1)]) / (2 * h);
            s = std::clamp (s, -10.0, 10.0);
            factors[i] = 1.0 / (1.0 + s * s);
        }
        std::vector<double> next (cur);
        double change = 0.0;
        for (int k = 0; k < tableSize; ++k)
        {
            double v;
            if (literalFit (referenceSums (x, y, k, b, factors), gridX (k), v))
                next[static_cast<std::size_t> (k)] = v;
            change = std::max (change, std::abs (next[static_cast<std::size_t> (k)] - cur[static_cast<std::size_t> (k)]));
        }
        cur = next;
        if (change < 1e-4)
            break;
    }
    for (int k = 0; k < tableSize; ++k)
        if (count[static_cast<std::size_t> (k)] < 2)
            cur[static_cast<std::size_t> (k)] = noValue;
    return cur;
}
} // namespace

TEST (OdrRefinement, EqualsThePlainReferenceIncludingSteepSlopes)
{
    // A steep step (slope far above the clamp of 10) and a smooth part, sparse enough that
    // some entries see a single sample.
    auto x = uniformNoise (700, 31);
    auto y = mapSamples (x, [] (double v) { return v < 0.2 ? 0.5 * v : 0.5 * v + std::tanh (400 * (v - 0.2)); });
    const auto fast = refineOrthogonal (x, y, 0.05, 1e-4);
    const auto ref = referenceRefine (x, y);
    for (int k = 0; k < tableSize; ++k)
    {
        ASSERT_EQ (std::isnan (fast[static_cast<std::size_t> (k)]), std::isnan (ref[static_cast<std::size_t> (k)])) << k;
        if (! std::isnan (ref[static_cast<std::size_t> (k)]))
        {
            ASSERT_LE (relDiff (fast[static_cast<std::size_t> (k)], ref[static_cast<std::size_t> (k)]), 1e-9) << k;
        }
    }
}

TEST (OdrRefinement, LinesAreReproduced)
{
    // A wire driven by a full-scale sine, and a line with offset sampled densely.
    for (const auto& [slope, offset] : { std::pair { 1.0, 0.0 }, std::pair { 0.5, 0.25 } })
    {
        auto x = slope == 1.0 ? sine (20000, 997.0) : uniformNoise (20000, 2);
        auto y = mapSamples (x, [s = slope, o = offset] (double v) { return s * v + o; });
        const auto fit = refineOrthogonal (x, y, 0.05, 1e-4);
        for (int k = 0; k < tableSize; ++k)
            ASSERT_NEAR (fit[static_cast<std::size_t> (k)], slope * gridX (k) + offset, 1e-12) << k;
    }
}

TEST (OdrRefinement, AllPairsAtOneXGiveTheirMeanWithinTheBandwidth)
{
    std::vector<double> x (500, 0.6), y = uniformNoise (500, 6);
    double mean = 0.0;
    for (double v : y)
        mean += v / 500.0;

    const auto fit = refineOrthogonal (x, y, 0.05, 1e-4);
    for (int k = 0; k < tableSize; ++k)
    {
        const double d = std::abs (gridX (k) - 0.6) / 0.05;
        if (d < 0.999)
        {
            ASSERT_NEAR (fit[static_cast<std::size_t> (k)], mean, 1e-12) << k;
        }
        else if (d >= 1.0)
        {
            ASSERT_TRUE (std::isnan (fit[static_cast<std::size_t> (k)])) << k;
        }
    }
}

TEST (OdrRefinement, SingleSampleWindowsHaveNoFit)
{
    const std::vector<double> x { -0.5, 0.5, 0.52 }, y { 1.0, 2.0, 3.0 };
    const auto first = fitLocalLinear (x, y, 0.05);
    EXPECT_EQ (first.count[static_cast<std::size_t> (4096)], 1); // x_4096 ≈ -0.49994
    EXPECT_TRUE (std::isnan (first.fit[4096]));
    const auto fit = refineOrthogonal (x, y, 0.05, 1e-4);
    EXPECT_TRUE (std::isnan (fit[4096]));
    EXPECT_FALSE (std::isnan (fit[12287])); // x ≈ 0.5, both 0.5 and 0.52 inside
}

TEST (OdrEstimator, BinMeanPlacesSamplesAndFallsBackForASinglePair)
{
    // Pairs chosen so that every bin holds one sample: the raw table equals the values.
    const double lo = gridX (16382), hi = gridX (16383);
    const std::vector<double> x { 1.0, -1.0, 0.5 * (lo + hi), 0.0 }, y { 4.0, -2.0, 3.0, 1.0 };
    const auto est = estimateBinMean (x, y, 1);
    ASSERT_TRUE (est.valid);
    EXPECT_EQ (est.rawTable[16383], 4.0);
    EXPECT_EQ (est.rawTable[0], -2.0);
    EXPECT_EQ (est.rawTable[16382], 3.0);
    EXPECT_EQ (est.rawTable[8191], 1.0); // x = 0 lies in bin 8191

    const auto single = estimateOdr ({ 0.3 }, { -0.7 }, 50);
    ASSERT_TRUE (single.valid);
    for (double v : single.rawTable)
        ASSERT_EQ (v, -0.7);
    for (double v : single.table)
        ASSERT_EQ (v, -1.0);
}

// The most common test tone: 1000 Hz at 48 kHz repeats every 48 samples, so x' takes only 48
// values and many windows hold samples at a single x'. Such windows must give the mean of y',
// not a slope fitted to rounding noise (which showed as spikes of 0.26, 0.9 from float32).
// What remains are the rule's flat steps: a window holding only the samples at x' = 0 keeps
// their mean out to |x_k| just below 0.05, where the true curve has reached
// tanh(0.1) / tanh(2) = 0.1035, so the table is off by 0.1034 there (measured) and jumps by at
// most 0.0143 between neighbouring entries (measured).
TEST (OdrEstimator, ExactlyRepeatingToneHasNoSpikes)
{
    auto f = [] (double v) { return std::tanh (2.0 * v); };
    const auto truth = trueTable (f);
    for (bool float32 : { false, true })
    {
        SCOPED_TRACE (float32 ? "float32" : "double");
        auto x = periodicSine (65536, 48);
        auto y = mapSamples (x, f);
        if (float32)
        {
            x = toFloat32 (x);
            y = toFloat32 (y);
        }
        const auto est = estimateTransferFunction (x, y, 1, EstimationAlgorithm::ODR);
        ASSERT_TRUE (est.valid);
        EXPECT_LT (maxAbsDiff (est.table, truth), 0.11);

        double jump = 0.0;
        for (std::size_t k = 1; k < est.table.size(); ++k)
            jump = std::max (jump, std::abs (est.table[k] - est.table[k - 1]));
        EXPECT_LT (jump, 0.02);

        // The flat step around x' = 0: the samples there are 0 and sin(pi) = 1.2e-16, so the
        // windows are degenerate in all but the last bits and give the mean of y', 0.
        for (int k = 8192 - 400; k <= 8191 + 400; ++k)
            ASSERT_NEAR (est.rawTable[static_cast<std::size_t> (k)], 0.0, 1e-15) << k;
    }
}
