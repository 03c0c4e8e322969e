#include "estimation/OdrEstimator.h"

#include "estimation/EstimationGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

namespace estimation
{
namespace
{
// The window sums are assembled from moment sums of the sorted samples instead of visiting
// every sample of every window. The grid cells (samples between x_j and x_j+1) are grouped in
// blocks of 128; within a block every cell keeps running sums (from the block's start and
// from its end) of a·e^q and a·y·e^q, e being the sample's distance from the block centre in
// units of the bandwidth. e stays small (|e| < 0.16 at b = 0.05), and a piece of a block is
// always a whole block, a prefix or a suffix, so nothing is ever subtracted. The tricube
// weight of a window centred d bandwidths away is a polynomial in e whose coefficients depend
// only on the offset between block centre and window centre in cells. Cells reaching beyond
// 0.995 b (where the weight is tiny and cancellation would cost precision) and samples
// outside the grid are summed one by one, exactly as the plain definition does; that also
// decides exactly which samples the 1e-10 weight floor excludes.
constexpr int blockCells = 128;
constexpr int blockCount = tableSize / blockCells;
constexpr int slotsPerBlock = blockCells + 1;
// Weight·t² reaches degree 11 in e: twelve moments of a and of a·y (the last one of a·y is
// not needed but keeps the rows even), and twelve coefficients for each of W, W·t, W·t²
// (zero-padded), so every piece is a handful of equal-length element-wise products.
constexpr int momentOrder = 12;
constexpr int momentsX = momentOrder; // Σ a·e^q
constexpr int momentCount = 2 * momentOrder; // then Σ a·y·e^q
constexpr int coefW = 10, coefWt = 11, coefWtt = 12;
constexpr int coefCount = 3 * momentOrder;
constexpr double coreReach = 0.995;
constexpr double weightFloor = 1e-10;

static_assert (tableSize % blockCells == 0, "blocks must tile the grid");

struct BinomialTable
{
    double c[momentOrder][momentOrder] {};

    constexpr BinomialTable()
    {
        for (int q = 0; q < momentOrder; ++q)
        {
            c[q][0] = 1.0;
            for (int r = 1; r <= q; ++r)
                c[q][r] = c[q - 1][r - 1] + (r < q ? c[q - 1][r] : 0.0);
        }
    }

    constexpr const double* operator[] (int q) const { return c[q]; }
};

constexpr BinomialTable binomial;

double clampBandwidth (double b)
{
    if (! (b >= 0.02))
        return 0.02;
    return std::min (b, 0.5);
}

// Polynomial coefficients (in e) of W(δ + e), W·t and W·t² with t = δ + e, for every offset
// m = block centre cell - entry; W = (1 - t³)³ on the right of the centre, (1 + t³)³ on the
// left. 1 ∓ δ³ is factored so that it keeps its precision where the weight is small.
struct CoefficientTable
{
    int minOffset = 0;
    std::vector<double> right, left;

    const double* get (bool rightSide, int offset) const noexcept
    {
        const auto row = static_cast<std::size_t> (offset - minOffset) * coefCount;
        return (rightSide ? right.data() : left.data()) + row;
    }
};

CoefficientTable buildCoefficients (double bandwidth, int minOffset, int maxOffset)
{
    CoefficientTable table;
    table.minOffset = minOffset;
    const auto rows = static_cast<std::size_t> (maxOffset - minOffset + 1);
    table.right.resize (rows * coefCount);
    table.left.resize (rows * coefCount);

    for (int m = minOffset; m <= maxOffset; ++m)
    {
        const long double d = (2.0L * static_cast<long double> (m) / static_cast<long double> (tableSize - 1))
                              / static_cast<long double> (bandwidth);
        for (int side = 0; side < 2; ++side)
        {
            const bool rightSide = side == 0;
            long double a[4];
            if (rightSide)
            {
                a[0] = (1.0L - d) * (1.0L + d + d * d);
                a[1] = -3.0L * d * d;
                a[2] = -3.0L * d;
                a[3] = -1.0L;
            }
            else
            {
                a[0] = (1.0L + d) * (1.0L - d + d * d);
                a[1] = 3.0L * d * d;
                a[2] = 3.0L * d;
                a[3] = 1.0L;
            }

            long double sq[7] = {};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    sq[i + j] += a[i] * a[j];

            long double w[coefW] = {};
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 4; ++j)
                    w[i + j] += sq[i] * a[j];

            long double wt[coefWt] = {};
            for (int q = 0; q < coefWt; ++q)
                wt[q] = (q < coefW ? d * w[q] : 0.0L) + (q > 0 ? w[q - 1] : 0.0L);

            long double wtt[coefWtt] = {};
            for (int q = 0; q < coefWtt; ++q)
                wtt[q] = (q < coefWt ? d * wt[q] : 0.0L) + (q > 0 ? wt[q - 1] : 0.0L);

            double* out = (rightSide ? table.right.data() : table.left.data())
                          + static_cast<std::size_t> (m - minOffset) * coefCount;
            for (int q = 0; q < momentOrder; ++q)
            {
                out[q] = q < coefW ? static_cast<double> (w[q]) : 0.0;
                out[momentOrder + q] = q < coefWt ? static_cast<double> (wt[q]) : 0.0;
                out[2 * momentOrder + q] = static_cast<double> (wtt[q]);
            }
        }
    }
    return table;
}

// Per-power partial sums of one window; summed over the powers once all pieces are in.
struct PieceAccumulator
{
    double w[momentOrder], wy[momentOrder], wt[momentOrder], wty[momentOrder], wtt[momentOrder];

    void clear() noexcept
    {
        for (int q = 0; q < momentOrder; ++q)
            w[q] = wy[q] = wt[q] = wty[q] = wtt[q] = 0.0;
    }

    void add (const double* coef, const double* ex, const double* ey) noexcept
    {
        const double* cw = coef;
        const double* cwt = coef + momentOrder;
        const double* cwtt = coef + 2 * momentOrder;
        for (int q = 0; q < momentOrder; ++q)
        {
            w[q] += cw[q] * ex[q];
            wy[q] += cw[q] * ey[q];
            wt[q] += cwt[q] * ex[q];
            wty[q] += cwt[q] * ey[q];
            wtt[q] += cwtt[q] * ex[q];
        }
    }

    void addTo (WindowSums& s) const noexcept
    {
        for (int q = 0; q < momentOrder; ++q)
        {
            s.sw += w[q];
            s.swy += wy[q];
            s.swt += wt[q];
            s.swty += wty[q];
            s.swtt += wtt[q];
        }
    }
};
} // namespace

namespace
{
// Orders doubles like their bit patterns as unsigned integers (negative ones reversed).
inline uint64_t orderedKey (double v) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x8000000000000000ull) != 0 ? ~bits : (bits | 0x8000000000000000ull);
}

// Sample indices in ascending x. Large captures go through a three-pass radix sort on the top
// 32 bits of the ordered key (several times faster than a comparison sort at 128k samples);
// samples sharing those bits lie within a few parts in 10^7 of each other and are put in
// order afterwards, run by run.
std::vector<uint32_t> sortedOrder (const std::vector<double>& x, const std::vector<uint32_t>& indices)
{
    const std::size_t n = indices.size();
    std::vector<uint32_t> order (indices);
    auto byX = [&x] (uint32_t a, uint32_t b) { return x[a] < x[b]; };
    if (n < 4096)
    {
        std::sort (order.begin(), order.end(), byX);
        return order;
    }

    std::vector<uint32_t> keys (n), keysTmp (n), orderTmp (n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = static_cast<uint32_t> (orderedKey (x[order[i]]) >> 32);

    // 11-bit digits: the bucket heads stay in the first-level cache.
    constexpr int radixBits = 11;
    constexpr std::size_t buckets = std::size_t { 1 } << radixBits;
    std::vector<uint32_t> counts (buckets);
    for (int shift = 0; shift < 32; shift += radixBits)
    {
        std::fill (counts.begin(), counts.end(), 0u);
        for (std::size_t i = 0; i < n; ++i)
            ++counts[(keys[i] >> shift) & (buckets - 1)];
        if (counts[(keys[0] >> shift) & (buckets - 1)] == n)
            continue; // every key has this digit
        uint32_t sum = 0;
        for (auto& c : counts)
        {
            const uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto slot = counts[(keys[i] >> shift) & (buckets - 1)]++;
            keysTmp[slot] = keys[i];
            orderTmp[slot] = order[i];
        }
        keys.swap (keysTmp);
        order.swap (orderTmp);
    }

    for (std::size_t runStart = 0; runStart < n;)
    {
        std::size_t runEnd = runStart + 1;
        while (runEnd < n && keys[runEnd] == keys[runStart])
            ++runEnd;
        if (runEnd - runStart > 1 && ! std::is_sorted (order.begin() + static_cast<std::ptrdiff_t> (runStart),
                                                       order.begin() + static_cast<std::ptrdiff_t> (runEnd), byX))
            std::sort (order.begin() + static_cast<std::ptrdiff_t> (runStart), order.begin() + static_cast<std::ptrdiff_t> (runEnd), byX);
        runStart = runEnd;
    }
    return order;
}
} // namespace

SortedSamples sortSamples (const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = std::min (x.size(), y.size());
    std::vector<uint32_t> finite;
    finite.reserve (n);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite (x[i]) && std::isfinite (y[i]))
            finite.push_back (static_cast<uint32_t> (i));

    const auto order = sortedOrder (x, finite);

    SortedSamples s;
    s.x.resize (order.size());
    s.y.resize (order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        s.x[i] = x[order[i]];
        s.y[i] = y[order[i]];
    }

    s.cellStart.resize (static_cast<std::size_t> (tableSize) + 1);
    std::size_t i = 0;
    for (int j = 0; j < tableSize; ++j)
    {
        const double xj = gridX (j);
        while (i < s.x.size() && s.x[i] < xj)
            ++i;
        s.cellStart[static_cast<std::size_t> (j)] = static_cast<int32_t> (i);
    }
    while (i < s.x.size() && s.x[i] <= 1.0)
        ++i;
    s.cellStart[static_cast<std::size_t> (tableSize)] = static_cast<int32_t> (i);
    return s;
}

namespace
{
constexpr int slotCount = 2 * slotsPerBlock;

// The entry at or below x whose slope weighs a sample in the refinement.
inline int slopeEntry (double x) noexcept
{
    const double cell = std::floor ((x + 1.0) / gridSpacing);
    return static_cast<int> (std::clamp (cell, 0.0, static_cast<double> (tableSize - 1)));
}

// Computes the window sums of one sorted sample set, pass after pass, reusing its buffers.
// The unweighted moments of every cell are taken once; a refinement pass, whose weights
// depend only on each sample's slope entry, scales them per cell instead of revisiting every
// sample. Samples whose slope entry is not their own cell (those sitting exactly on a grid
// point can round either way) keep moments of their own.
class WindowSumEngine
{
public:
    WindowSumEngine (const SortedSamples& s, double bandwidth);

    // Arbitrary weight factors, one per sorted sample (empty: all 1).
    std::vector<WindowSums> compute (const std::vector<double>& factors);

    // Refinement weights: every sample takes the factor of its slope entry.
    std::vector<WindowSums> computeWithEntryFactors (const std::vector<double>& entryFactors);

private:
    struct OddGroup
    {
        int32_t cell, entry;
        double moments[momentCount];
    };

    template <typename FactorOf, typename Accept>
    void groupMoments (int cell, FactorOf&& factorOf, Accept&& accept, double* out) const;

    // fillBlock (blk, cells) writes the moments of the block's cells (blockCells × momentCount).
    template <typename FillBlock>
    void buildSlots (FillBlock&& fillBlock);

    template <typename FactorOf>
    std::vector<WindowSums> sweepEntries (FactorOf&& factorOf);

    const SortedSamples& samples;
    double b, invB;
    int reach = 0;
    CoefficientTable coefficients;
    std::vector<int32_t> sampleEntry;  // slope entry of every sorted sample
    std::vector<double> baseMoments;   // per cell, unweighted, samples whose slope entry is the cell
    std::vector<OddGroup> oddGroups;
    std::vector<double> blockCellMoments; // one block's cells, weighted for the current pass
    std::vector<double> slotsAll;      // per block: prefix and suffix sums of its cells
};

WindowSumEngine::WindowSumEngine (const SortedSamples& s, double bandwidth)
    : samples (s), b (bandwidth), invB (1.0 / bandwidth)
{
    // Cells whose far edge lies within coreReach·b of the centre, on either side.
    reach = static_cast<int> (std::floor (coreReach * b / gridSpacing));
    while (reach > 0 && static_cast<double> (reach) * gridSpacing > coreReach * b)
        --reach;
    reach = std::clamp (reach, 0, tableSize);

    const int maxOffset = reach + blockCells;
    coefficients = buildCoefficients (b, -maxOffset, maxOffset);
    slotsAll.assign (static_cast<std::size_t> (blockCount) * slotCount * momentCount, 0.0);
    blockCellMoments.assign (static_cast<std::size_t> (blockCells) * momentCount, 0.0);
    baseMoments.assign (static_cast<std::size_t> (tableSize) * momentCount, 0.0);

    if (samples.cellStart.size() != static_cast<std::size_t> (tableSize) + 1)
        return;

    sampleEntry.resize (samples.x.size());
    for (std::size_t i = 0; i < samples.x.size(); ++i)
        sampleEntry[i] = slopeEntry (samples.x[i]);

    const int32_t* cs = samples.cellStart.data();
    auto one = [] (int32_t) { return 1.0; };
    for (int j = 0; j < tableSize; ++j)
    {
        if (cs[j] == cs[j + 1])
            continue;
        groupMoments (j, one, [this, j] (int32_t i) { return sampleEntry[static_cast<std::size_t> (i)] == j; },
                      baseMoments.data() + static_cast<std::size_t> (j) * momentCount);

        for (int32_t i = cs[j]; i < cs[j + 1]; ++i)
        {
            const int32_t entry = sampleEntry[static_cast<std::size_t> (i)];
            if (entry == j)
                continue;
            const bool seen = std::any_of (oddGroups.begin(), oddGroups.end(),
                                           [j, entry] (const OddGroup& g) { return g.cell == j && g.entry == entry; });
            if (seen)
                continue;
            OddGroup group { j, entry, {} };
            groupMoments (j, one, [this, entry] (int32_t k) { return sampleEntry[static_cast<std::size_t> (k)] == entry; },
                          group.moments);
            oddGroups.push_back (group);
        }
    }
}

// Moments about the block centre of the accepted samples of one cell. They are summed about
// the first accepted sample first: samples sharing one x then add only to the zeroth
// moments, so the block moments stay exactly proportional for x and for y, and a window
// holding nothing but that x gets exactly the mean of its y however many samples it has.
template <typename FactorOf, typename Accept>
void WindowSumEngine::groupMoments (int cell, FactorOf&& factorOf, Accept&& accept, double* out) const
{
    const std::vector<double>& xs = samples.x;
    const std::vector<double>& ys = samples.y;
    const int32_t* cs = samples.cellStart.data();
    const double centre = gridX ((cell / blockCells) * blockCells + blockCells / 2);

    double local[momentCount] = {};
    double anchor = 0.0;
    bool anchored = false;
    for (int32_t i = cs[cell]; i < cs[cell + 1]; ++i)
    {
        if (! accept (i))
            continue;
        const double xi = xs[static_cast<std::size_t> (i)];
        if (! anchored)
        {
            anchor = xi;
            anchored = true;
        }
        const double e = (xi - anchor) * invB;
        double p = factorOf (i);
        double py = p * ys[static_cast<std::size_t> (i)];
        local[0] += p;
        local[momentsX] += py;
        if (e != 0.0)
        {
            for (int q = 1; q < momentOrder; ++q)
            {
                p *= e;
                py *= e;
                local[q] += p;
                local[momentsX + q] += py;
            }
        }
    }
    if (! anchored)
    {
        std::fill (out, out + momentCount, 0.0);
        return;
    }

    // Shift to the block centre: Σ (e + Δ)^q = Σ_r C(q, r) Δ^(q-r) Σ e^r.
    const double delta = (anchor - centre) * invB;
    double deltaPower[momentOrder];
    deltaPower[0] = 1.0;
    for (int q = 1; q < momentOrder; ++q)
        deltaPower[q] = deltaPower[q - 1] * delta;

    for (int q = 0; q < momentOrder; ++q)
    {
        double mx = 0.0, my = 0.0;
        for (int rr = 0; rr <= q; ++rr)
        {
            const double f = binomial[q][rr] * deltaPower[q - rr];
            mx += f * local[rr];
            my += f * local[momentsX + rr];
        }
        out[q] = mx;
        out[momentsX + q] = my;
    }
}

template <typename FillBlock>
void WindowSumEngine::buildSlots (FillBlock&& fillBlock)
{
    // Per block: slot r holds the moments of its first r cells, slot blockCells + 1 + r those
    // of its cells from r on.
    double* cells = blockCellMoments.data();
    for (int blk = 0; blk < blockCount; ++blk)
    {
        fillBlock (blk, cells);
        double* slots = slotsAll.data() + static_cast<std::size_t> (blk) * slotCount * momentCount;
        for (int r = 0; r < blockCells; ++r)
        {
            const double* cell = cells + static_cast<std::size_t> (r) * momentCount;
            const double* before = slots + static_cast<std::size_t> (r) * momentCount;
            double* after = slots + static_cast<std::size_t> (r + 1) * momentCount;
            for (int q = 0; q < momentCount; ++q)
                after[q] = before[q] + cell[q];
        }
        double* suffix = slots + static_cast<std::size_t> (slotsPerBlock) * momentCount;
        for (int r = blockCells - 1; r >= 0; --r)
        {
            const double* cell = cells + static_cast<std::size_t> (r) * momentCount;
            const double* later = suffix + static_cast<std::size_t> (r + 1) * momentCount;
            double* here = suffix + static_cast<std::size_t> (r) * momentCount;
            for (int q = 0; q < momentCount; ++q)
                here[q] = later[q] + cell[q];
        }
    }
}

std::vector<WindowSums> WindowSumEngine::compute (const std::vector<double>& factors)
{
    if (samples.x.empty() || samples.cellStart.size() != static_cast<std::size_t> (tableSize) + 1)
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));

    if (factors.empty())
    {
        std::vector<double> ones (static_cast<std::size_t> (tableSize), 1.0);
        return computeWithEntryFactors (ones);
    }

    auto factorOf = [&factors] (std::ptrdiff_t i) { return factors[static_cast<std::size_t> (i)]; };
    const int32_t* cs = samples.cellStart.data();
    buildSlots ([&] (int blk, double* cells) {
        for (int r = 0; r < blockCells; ++r)
        {
            const int j = blk * blockCells + r;
            double* cell = cells + static_cast<std::size_t> (r) * momentCount;
            if (cs[j] == cs[j + 1])
                std::fill (cell, cell + momentCount, 0.0);
            else
                groupMoments (j, factorOf, [] (int32_t) { return true; }, cell);
        }
    });
    return sweepEntries (factorOf);
}

std::vector<WindowSums> WindowSumEngine::computeWithEntryFactors (const std::vector<double>& entryFactors)
{
    if (samples.x.empty() || samples.cellStart.size() != static_cast<std::size_t> (tableSize) + 1
        || entryFactors.size() != static_cast<std::size_t> (tableSize))
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));

    std::size_t nextOdd = 0; // odd groups are listed in cell order
    buildSlots ([&] (int blk, double* cells) {
        for (int r = 0; r < blockCells; ++r)
        {
            const int j = blk * blockCells + r;
            const double a = entryFactors[static_cast<std::size_t> (j)];
            const double* base = baseMoments.data() + static_cast<std::size_t> (j) * momentCount;
            double* cell = cells + static_cast<std::size_t> (r) * momentCount;
            for (int q = 0; q < momentCount; ++q)
                cell[q] = a * base[q];
            for (; nextOdd < oddGroups.size() && oddGroups[nextOdd].cell == j; ++nextOdd)
            {
                const auto& g = oddGroups[nextOdd];
                const double ga = entryFactors[static_cast<std::size_t> (g.entry)];
                for (int q = 0; q < momentCount; ++q)
                    cell[q] += ga * g.moments[q];
            }
        }
    });
    return sweepEntries ([this, &entryFactors] (std::ptrdiff_t i) {
        return entryFactors[static_cast<std::size_t> (sampleEntry[static_cast<std::size_t> (i)])];
    });
}

template <typename FactorOf>
std::vector<WindowSums> WindowSumEngine::sweepEntries (FactorOf&& factorOf)
{
    std::vector<WindowSums> out (static_cast<std::size_t> (tableSize));
    const std::vector<double>& xs = samples.x;
    const std::vector<double>& ys = samples.y;
    const auto n = static_cast<std::ptrdiff_t> (xs.size());
    const int32_t* cs = samples.cellStart.data();

    double moments[momentCount];
    PieceAccumulator pieces;
    auto addCells = [&] (bool rightSide, int k, int j0, int j1) {
        if (j0 >= j1)
            return;
        for (int blk = j0 / blockCells; blk <= (j1 - 1) / blockCells; ++blk)
        {
            const int first = blk * blockCells;
            const int r0 = std::max (j0, first) - first;
            const int r1 = std::min (j1, first + blockCells) - first;
            if (cs[first + r0] == cs[first + r1])
                continue;

            const double* slots = slotsAll.data() + static_cast<std::size_t> (blk) * slotCount * momentCount;
            const double* m;
            if (r0 == 0)
                m = slots + static_cast<std::size_t> (r1) * momentCount;
            else if (r1 == blockCells)
                m = slots + static_cast<std::size_t> (slotsPerBlock + r0) * momentCount;
            else
            {
                // Only when a whole side of the window fits inside one block (tiny bandwidths).
                const double* hi = slots + static_cast<std::size_t> (r1) * momentCount;
                const double* lo = slots + static_cast<std::size_t> (r0) * momentCount;
                for (int q = 0; q < momentCount; ++q)
                    moments[q] = hi[q] - lo[q];
                m = moments;
            }

            pieces.add (coefficients.get (rightSide, first + blockCells / 2 - k), m, m + momentsX);
        }
    };

    std::ptrdiff_t windowStart = 0, windowEnd = 0;
    for (int k = 0; k < tableSize; ++k)
    {
        const double xk = gridX (k);
        while (windowStart < n && xs[static_cast<std::size_t> (windowStart)] < xk - b)
            ++windowStart;
        if (windowEnd < windowStart)
            windowEnd = windowStart;
        while (windowEnd < n && xs[static_cast<std::size_t> (windowEnd)] <= xk + b)
            ++windowEnd;

        WindowSums& s = out[static_cast<std::size_t> (k)];
        const int jLo = std::max (k - reach, 0);
        const int jHi = std::min (k + reach, tableSize);

        pieces.clear();
        addCells (false, k, jLo, k);
        addCells (true, k, k, jHi);
        pieces.addTo (s);

        const std::ptrdiff_t coreStart = cs[jLo];
        const std::ptrdiff_t coreEnd = cs[jHi];
        double minX = std::numeric_limits<double>::infinity();
        double maxX = -minX;
        int32_t count = static_cast<int32_t> (coreEnd - coreStart);
        if (coreEnd > coreStart)
        {
            minX = xs[static_cast<std::size_t> (coreStart)];
            maxX = xs[static_cast<std::size_t> (coreEnd - 1)];
        }

        // Local sums: s lives in the output array, which the compiler cannot tell apart
        // from the sample arrays.
        double sw = 0.0, swt = 0.0, swtt = 0.0, swy = 0.0, swty = 0.0;
        std::ptrdiff_t firstCounted = -1, lastCounted = -1;
        auto addDirect = [&] (std::ptrdiff_t from, std::ptrdiff_t to) {
            for (std::ptrdiff_t i = from; i < to; ++i)
            {
                const double d = xs[static_cast<std::size_t> (i)] - xk;
                const double u = std::abs (d) * invB;
                if (! (u < 1.0))
                    continue;
                const double v = 1.0 - u * u * u;
                double w = v * v * v;
                w *= factorOf (i);
                if (! (w > weightFloor))
                    continue;

                const double t = d * invB;
                const double wy = w * ys[static_cast<std::size_t> (i)];
                const double wt = w * t;
                sw += w;
                swt += wt;
                swtt += wt * t;
                swy += wy;
                swty += wy * t;
                if (firstCounted < 0)
                    firstCounted = i;
                lastCounted = i;
                ++count;
            }
        };
        addDirect (windowStart, std::max (windowStart, coreStart));
        addDirect (std::min (windowEnd, coreEnd), windowEnd);
        s.sw += sw;
        s.swt += swt;
        s.swtt += swtt;
        s.swy += swy;
        s.swty += swty;

        // Samples are sorted, so the counted ones span from the first to the last counted.
        if (firstCounted >= 0)
        {
            minX = std::min (minX, xs[static_cast<std::size_t> (firstCounted)]);
            maxX = std::max (maxX, xs[static_cast<std::size_t> (lastCounted)]);
        }

        s.count = count;
        s.minX = count > 0 ? minX : 0.0;
        s.maxX = count > 0 ? maxX : 0.0;
    }
    return out;
}
} // namespace

std::vector<WindowSums> computeWindowSums (const SortedSamples& samples, double bandwidth, const std::vector<double>& factors)
{
    if (! (bandwidth > 0.0))
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));
    WindowSumEngine engine (samples, bandwidth);
    return engine.compute (factors);
}

std::vector<WindowSums> computeWindowSumsWithEntryFactors (const SortedSamples& samples, double bandwidth,
                                                           const std::vector<double>& entryFactors)
{
    if (! (bandwidth > 0.0))
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));
    WindowSumEngine engine (samples, bandwidth);
    return engine.computeWithEntryFactors (entryFactors);
}

bool localLinearValue (const WindowSums& s, double bandwidth, double& value)
{
    if (s.count < 2)
        return false;

    // Centred sums: det is the weighted spread of x itself, free of the cancellation that
    // sums about x = 0 suffer. A window is treated as "all samples at one x" when they are
    // (exactly), when det falls below 1e-12 in units of x², or when det is below what
    // rounding of the sums can produce.
    const double det = s.sw * s.swtt - s.swt * s.swt;
    const bool singleX = s.minX == s.maxX;
    const bool degenerate = singleX || det * bandwidth * bandwidth < 1e-12 || det <= 1e-9 * s.sw * s.swtt;

    if (! degenerate)
    {
        value = (s.swy * s.swtt - s.swty * s.swt) / det;
        return true;
    }
    if (s.sw > 1e-10)
    {
        value = s.swy / s.sw;
        return true;
    }
    return false;
}

namespace
{
LocalLinearFit fitFromSums (const std::vector<WindowSums>& sums, double bandwidth)
{
    LocalLinearFit result;
    result.fit.assign (static_cast<std::size_t> (tableSize), std::numeric_limits<double>::quiet_NaN());
    result.count.assign (static_cast<std::size_t> (tableSize), 0);
    for (std::size_t k = 0; k < sums.size() && k < result.fit.size(); ++k)
    {
        result.count[k] = sums[k].count;
        double v = 0.0;
        if (localLinearValue (sums[k], bandwidth, v))
            result.fit[k] = v;
    }
    return result;
}

// 1 / (1 + s²) for every entry, s being the slope of cur there, clamped to [-10, 10].
std::vector<double> slopeFactors (const std::vector<double>& cur)
{
    const double h = gridSpacing;
    std::vector<double> factors (static_cast<std::size_t> (tableSize));
    for (int j = 0; j < tableSize; ++j)
    {
        double s;
        if (j == 0)
            s = (cur[1] - cur[0]) / h;
        else if (j == tableSize - 1)
            s = (cur[static_cast<std::size_t> (tableSize - 1)] - cur[static_cast<std::size_t> (tableSize - 2)]) / h;
        else
            s = (cur[static_cast<std::size_t> (j + 1)] - cur[static_cast<std::size_t> (j - 1)]) / (2.0 * h);
        if (std::isnan (s))
            s = 0.0;
        s = std::clamp (s, -10.0, 10.0);
        factors[static_cast<std::size_t> (j)] = 1.0 / (1.0 + s * s);
    }
    return factors;
}
} // namespace
} // namespace estimation

LocalLinearFit fitLocalLinear (const std::vector<double>& x, const std::vector<double>& y, double bandwidth)
{
    const double b = estimation::clampBandwidth (bandwidth);
    const auto samples = estimation::sortSamples (x, y);
    return estimation::fitFromSums (estimation::computeWindowSums (samples, b, {}), b);
}

std::vector<double> refineOrthogonal (const std::vector<double>& x, const std::vector<double>& y, double bandwidth, double tolerance)
{
    using namespace estimation;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> result (static_cast<std::size_t> (tableSize), nan);

    // Both passes use the same (clamped) window so the result's mask matches its values.
    const double b = clampBandwidth (bandwidth);
    const auto samples = sortSamples (x, y);
    if (samples.x.empty())
        return result;

    WindowSumEngine engine (samples, b);
    const LocalLinearFit first = fitFromSums (engine.compute ({}), b);
    if (std::all_of (first.fit.begin(), first.fit.end(), [] (double v) { return std::isnan (v); }))
        return result;

    std::vector<double> cur (first.fit);
    for (double& v : cur)
        if (std::isnan (v))
            v = 0.0;

    constexpr int maxPasses = 5;
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        const auto sums = engine.computeWithEntryFactors (slopeFactors (cur));
        std::vector<double> next (cur);
        double change = 0.0;
        for (std::size_t k = 0; k < next.size(); ++k)
        {
            double v = 0.0;
            if (localLinearValue (sums[k], b, v))
                next[k] = v;
            const double diff = std::abs (next[k] - cur[k]);
            if (diff > change)
                change = diff;
        }
        cur = std::move (next);
        if (change < tolerance)
            break;
    }

    for (std::size_t k = 0; k < result.size(); ++k)
        if (first.count[k] >= 2)
            result[k] = cur[k];
    return result;
}

TransferFunctionEstimate estimateBinMean (const std::vector<double>& x, const std::vector<double>& y, int smoothing)
{
    using namespace estimation;
    std::vector<double> sums (static_cast<std::size_t> (tableSize), 0.0);
    std::vector<int64_t> counts (static_cast<std::size_t> (tableSize), 0);

    const std::size_t n = std::min (x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        if (! std::isfinite (x[i]) || ! std::isfinite (y[i]))
            continue;
        const double c = std::clamp (x[i], -1.0, 1.0);
        const double position = std::trunc ((c + 1.0) * 0.5 * static_cast<double> (tableSize - 1));
        const int bin = static_cast<int> (std::clamp (position, 0.0, static_cast<double> (tableSize - 1)));
        sums[static_cast<std::size_t> (bin)] += y[i];
        ++counts[static_cast<std::size_t> (bin)];
    }

    std::vector<double> means (static_cast<std::size_t> (tableSize), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < means.size(); ++k)
        if (counts[k] > 0)
            means[k] = sums[k] / static_cast<double> (counts[k]);

    return completeTable (means, smoothing);
}

TransferFunctionEstimate estimateOdr (const std::vector<double>& x, const std::vector<double>& y, int smoothing)
{
    const auto fit = refineOrthogonal (x, y, 0.05, 0.0001);
    if (std::all_of (fit.begin(), fit.end(), [] (double v) { return std::isnan (v); }))
        return estimateBinMean (x, y, smoothing);
    return completeTable (fit, smoothing);
}
