#include "estimation/OdrEstimator.h"

#include "estimation/EstimationGrid.h"
#include "estimation/ReusedMemory.h"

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
// blocks of 128; every block keeps running sums (from its start and from its end) of a·e^q
// and a·y·e^q, e being the sample's distance from the block centre in units of the
// bandwidth. e stays small (|e| < 0.16 at b = 0.05), and a piece of a block is always a whole
// block, a prefix or a suffix, so nothing is ever subtracted. The tricube weight of a window
// centred δ bandwidths away is a polynomial in e whose coefficients (its Taylor coefficients
// at δ) depend only on the offset between block centre and window centre in cells; the sums
// weighted by t and t² (t = δ + e) follow from the same coefficients applied to the moments
// one and two powers up. Cells reaching so far out that a sample's weight could come near
// the 1e-10 floor, and samples outside the grid, are summed one by one, exactly as the plain
// definition does; that decides exactly which samples the floor excludes.
//
// Entries are visited block by block: a block adds its pieces to runs of consecutive
// entries, each run sharing one kind of piece, and both coefficients and running sums are
// stored entry-contiguous, so the inner loops are plain element-wise arithmetic over entries.
constexpr int blockCells = 128;
constexpr int blockCount = tableSize / blockCells;
constexpr int slotsPerBlock = blockCells + 1;
// Weight·t² reaches degree 11 in e: twelve moments of a and of a·y (the last one of a·y is
// not needed but keeps the rows even). The weight itself has degree 9: ten coefficients.
constexpr int momentOrder = 12;
constexpr int momentsX = momentOrder; // Σ a·e^q, then Σ a·y·e^q
constexpr int momentCount = 2 * momentOrder;
constexpr int weightTerms = 10;
constexpr double weightFloor = 1e-10;

static_assert (tableSize % blockCells == 0, "blocks must tile the grid");

// The arithmetic loops are kernels: structs whose run() is always inlined, so that runKernel
// can have them compiled twice, plainly and for AVX2 with FMA (four lanes and fused
// multiply-adds instead of two lanes), and pick by what the processor has. A check at run
// time rather than ifunc clones, whose resolvers a sanitizer instruments before its runtime
// is up.
#define TARNWELL_KERNEL [[gnu::always_inline]] static void

#if defined(__GNUC__) && defined(__x86_64__)
template <typename Kernel, typename... Args>
__attribute__ ((target ("avx2,fma"))) void runWithAvx2 (Args... args) noexcept
{
    Kernel::run (args...);
}

bool processorHasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
}

template <typename Kernel, typename... Args>
void runKernel (Args... args) noexcept
{
    if (processorHasAvx2())
        runWithAvx2<Kernel> (args...);
    else
        Kernel::run (args...);
}
#else
template <typename Kernel, typename... Args>
void runKernel (Args... args) noexcept
{
    Kernel::run (args...);
}
#endif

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

inline double tricube (double u) noexcept
{
    const double v = 1.0 - u * u * u;
    return v * v * v;
}

// How far from an entry its samples are summed from moments, in cells on either side. Block
// pieces reach as far as 0.995·b: nearer the window's edge the weight is so small that a
// block's expansion about its centre would lose its relative precision. The next two cells,
// each expanded about its own grid point, follow when every sample there still keeps a
// weight well above the floor, factor included (pair). Samples beyond are summed one by one;
// so is everything when the window is narrower than a block or the factors vanish.
struct Reach
{
    int blocks = 0;
    bool pair = false;

    int core() const noexcept { return blocks + (pair ? 2 : 0); }
};

Reach coreReach (double bandwidth, double minFactor)
{
    Reach reach;
    if (! (minFactor > 0.0) || ! (bandwidth > 0.0))
        return reach;
    auto safe = [&] (int cells) {
        return tricube (static_cast<double> (cells) * gridSpacing / bandwidth) * minFactor > 4.0 * weightFloor;
    };
    constexpr double blockReach = 0.995;
    int blocks = static_cast<int> (std::min (std::floor (blockReach * bandwidth / gridSpacing), static_cast<double> (tableSize)));
    while (blocks > 0 && ! (static_cast<double> (blocks) * gridSpacing <= blockReach * bandwidth && safe (blocks)))
        --blocks;
    if (blocks < blockCells)
        return reach;
    reach.blocks = blocks;
    reach.pair = blocks + 2 <= tableSize && safe (blocks + 2);
    return reach;
}

// Taylor coefficients in e of W(δ + e) for the windows on one side of a block centre, one
// column per entry offset k - c (c the block's centre cell), stored [term][column]; W is
// (1 - t³)³ to the right of the window centre and (1 + t³)³ to its left. 1 ∓ δ³ is factored
// so that it keeps its precision where the weight is small.
struct SideCoefficients
{
    int firstOffset = 0; // k - c of column 0
    int columns = 0;
    std::vector<double> coef;  // weightTerms × columns
    std::vector<double> delta; // δ = (x_c - x_k) / b per column
};

SideCoefficients buildSideCoefficients (bool rightSide, double bandwidth, int firstOffset, int lastOffset)
{
    SideCoefficients side;
    side.firstOffset = firstOffset;
    side.columns = lastOffset - firstOffset + 1;
    const auto columns = static_cast<std::size_t> (side.columns);
    side.coef.assign (weightTerms * columns, 0.0);
    side.delta.assign (columns, 0.0);

    for (std::size_t col = 0; col < columns; ++col)
    {
        const int m = -(firstOffset + static_cast<int> (col)); // c - k
        const long double d = (2.0L * static_cast<long double> (m) / static_cast<long double> (tableSize - 1))
                              / static_cast<long double> (bandwidth);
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

        long double w[weightTerms] = {};
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 4; ++j)
                w[i + j] += sq[i] * a[j];

        for (int q = 0; q < weightTerms; ++q)
            side.coef[static_cast<std::size_t> (q) * columns + col] = static_cast<double> (w[q]);
        side.delta[col] = static_cast<double> (d);
    }
    return side;
}

// Per-entry sums in separate arrays, so that runs of entries are contiguous.
struct SumArrays
{
    std::vector<double> sw, swt, swtt, swy, swty, minX, maxX;
    std::vector<int32_t> count;

    void reset()
    {
        for (auto* v : { &sw, &swt, &swtt, &swy, &swty })
            v->assign (static_cast<std::size_t> (tableSize), 0.0);
        minX.assign (static_cast<std::size_t> (tableSize), 0.0);
        maxX.assign (static_cast<std::size_t> (tableSize), 0.0);
        count.assign (static_cast<std::size_t> (tableSize), 0);
    }

    WindowSums at (std::size_t k) const
    {
        WindowSums s;
        s.sw = sw[k];
        s.swt = swt[k];
        s.swtt = swtt[k];
        s.swy = swy[k];
        s.swty = swty[k];
        s.count = count[k];
        s.minX = minX[k];
        s.maxX = maxX[k];
        return s;
    }
};

// Adds one piece to each of `count` consecutive entries. coef and delta point at the first
// entry's column (coefficient rows coefStride apart), mom at its moments (rows momStride
// apart); each advances by one column per entry when the entries differ in it and stays put
// when they share it.
template <bool perEntryCoefficients, bool perEntryMoments>
struct AddPieces
{
    TARNWELL_KERNEL run (int count,
                         const double* __restrict coef,
                         std::ptrdiff_t coefStride,
                         const double* __restrict delta,
                         const double* __restrict mom,
                         std::ptrdiff_t momStride,
                         double* __restrict sw,
                         double* __restrict swt,
                         double* __restrict swtt,
                         double* __restrict swy,
                         double* __restrict swty) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const std::ptrdiff_t ci = perEntryCoefficients ? i : 0;
            const std::ptrdiff_t mi = perEntryMoments ? i : 0;
            double d0 = 0.0, d1 = 0.0, d2 = 0.0, e0 = 0.0, e1 = 0.0;
            // Unrolled so that the loop over entries is what gets vectorised.
#pragma GCC unroll 10
            for (int q = 0; q < weightTerms; ++q)
            {
                const double c = coef[q * coefStride + ci];
                d0 += c * mom[q * momStride + mi];
                d1 += c * mom[(q + 1) * momStride + mi];
                d2 += c * mom[(q + 2) * momStride + mi];
                e0 += c * mom[(momentsX + q) * momStride + mi];
                e1 += c * mom[(momentsX + q + 1) * momStride + mi];
            }
            // Σ W·t = δ·Σ W + Σ W·e and Σ W·t² = δ²·Σ W + 2δ·Σ W·e + Σ W·e².
            const double d = delta[ci];
            sw[i] += d0;
            swt[i] += d * d0 + d1;
            swtt[i] += d * (d * d0 + 2.0 * d1) + d2;
            swy[i] += e0;
            swty[i] += d * e0 + e1;
        }
    }
};

// One cell's piece with one coefficient column: its five contributions, unscaled.
struct CellPiece
{
    double d0, d1, d2, e0, e1;
};

[[gnu::always_inline]] inline CellPiece cellPiece (const double* __restrict coef, const double* __restrict mom, std::ptrdiff_t momStride) noexcept
{
    CellPiece p { 0.0, 0.0, 0.0, 0.0, 0.0 };
#pragma GCC unroll 10
    for (int q = 0; q < weightTerms; ++q)
    {
        const double c = coef[q];
        p.d0 += c * mom[q * momStride];
        p.d1 += c * mom[(q + 1) * momStride];
        p.d2 += c * mom[(q + 2) * momStride];
        p.e0 += c * mom[(momentsX + q) * momStride];
        p.e1 += c * mom[(momentsX + q + 1) * momStride];
    }
    return p;
}

// The five contributions of a block's cells as edge cells of one kind, from their moments
// about their grid points (atCell[q·blockCells + r]): coef is the kind's coefficient column,
// out the first of its five sums at the block's first cell (the sums tableSize apart).
struct EdgeCellsOfBlock
{
    TARNWELL_KERNEL run (const double* __restrict coef, double delta, const double* __restrict atCell, double* __restrict out) noexcept
    {
        double* sw = out;
        double* swt = out + tableSize;
        double* swtt = out + 2 * tableSize;
        double* swy = out + 3 * tableSize;
        double* swty = out + 4 * tableSize;
        for (int r = 0; r < blockCells; ++r)
        {
            const CellPiece p = cellPiece (coef, atCell + r, blockCells);
            sw[r] = p.d0;
            swt[r] = delta * p.d0 + p.d1;
            swtt[r] = delta * (delta * p.d0 + 2.0 * p.d1) + p.d2;
            swy[r] = p.e0;
            swty[r] = delta * p.e0 + p.e1;
        }
    }
};

// Where a window's sums go, entry by entry.
struct SumPointers
{
    double *sw, *swt, *swtt, *swy, *swty, *minX, *maxX;
    int32_t* count;
};

// Per entry k: the samples of its core cells [k - reach, k + reach) counted, and the samples
// of the two cells the window's edges cut through (k - reach - 1 and k + reach) weighed one
// by one as the plain definition does, four at a time. Each sample takes the factor of its
// slope entry.
struct CutCells
{
    TARNWELL_KERNEL run (const double* __restrict xs,
                         const double* __restrict ys,
                         const uint16_t* __restrict entries,
                         const double* __restrict entryFactors,
                         const int32_t* __restrict cs,
                         int reach,
                         double bandwidth,
                         SumPointers out) noexcept
    {
        using Lanes = double __attribute__ ((vector_size (4 * sizeof (double))));
        using Mask = int64_t __attribute__ ((vector_size (4 * sizeof (int64_t))));
        constexpr double infinity = std::numeric_limits<double>::infinity();
        const double invB = 1.0 / bandwidth;
        for (int k = 0; k < tableSize; ++k)
        {
            const double xk = gridX (k);
            const double windowLow = xk - bandwidth, windowHigh = xk + bandwidth;
            const int32_t coreStart = cs[std::max (k - reach, 0)];
            const int32_t coreEnd = cs[std::min (k + reach, tableSize)];
            int32_t count = coreEnd - coreStart;
            double minX = count > 0 ? xs[coreStart] : infinity;
            double maxX = count > 0 ? xs[coreEnd - 1] : -infinity;

            Lanes sw {}, swt {}, swtt {}, swy {}, swty {};
            Lanes low = Lanes {} + infinity, high = Lanes {} - infinity;
            Mask counted {};
            double sw1 = 0.0, swt1 = 0.0, swtt1 = 0.0, swy1 = 0.0, swty1 = 0.0;
            // Only the samples within [x_k - b, x_k + b], as the plain definition visits
            // (whole groups of four below it are skipped, and the walk ends above it; the
            // samples are sorted).
            auto cell = [&] (int32_t from, int32_t to) {
                int32_t i = from;
                while (i + 4 <= to && xs[i + 3] < windowLow)
                    i += 4;
                for (; i + 4 <= to && ! (xs[i] > windowHigh); i += 4)
                {
                    Lanes x, y;
                    std::memcpy (&x, xs + i, sizeof (x));
                    std::memcpy (&y, ys + i, sizeof (y));
                    const Lanes factor { entryFactors[entries[i]], entryFactors[entries[i + 1]], entryFactors[entries[i + 2]],
                                         entryFactors[entries[i + 3]] };
                    const Lanes t = (x - xk) * invB;
                    const Lanes u = t < 0.0 ? -t : t;
                    const Lanes v = 1.0 - u * u * u;
                    const Lanes weight = v * v * v * factor;
                    const Mask in = (u < 1.0) & (weight > weightFloor);
                    const Lanes w = in ? weight : Lanes {};
                    const Lanes wt = w * t, wy = w * y;
                    sw += w;
                    swt += wt;
                    swtt += wt * t;
                    swy += wy;
                    swty += wy * t;
                    counted -= in;
                    low = in && x < low ? x : low;
                    high = in && x > high ? x : high;
                }
                for (; i < to && ! (xs[i] > windowHigh); ++i)
                {
                    const double t = (xs[i] - xk) * invB;
                    const double u = std::abs (t);
                    const double weight = tricube (u) * entryFactors[entries[i]];
                    if (! (u < 1.0) || ! (weight > weightFloor))
                        continue;
                    sw1 += weight;
                    swt1 += weight * t;
                    swtt1 += weight * t * t;
                    swy1 += weight * ys[i];
                    swty1 += weight * ys[i] * t;
                    ++count;
                    minX = std::min (minX, xs[i]);
                    maxX = std::max (maxX, xs[i]);
                }
            };
            if (k - reach - 1 >= 0)
                cell (cs[k - reach - 1], cs[k - reach]);
            if (k + reach < tableSize)
                cell (cs[k + reach], cs[k + reach + 1]);

            auto total = [] (const Lanes& v) { return (v[0] + v[1]) + (v[2] + v[3]); };
            out.sw[k] += total (sw) + sw1;
            out.swt[k] += total (swt) + swt1;
            out.swtt[k] += total (swtt) + swtt1;
            out.swy[k] += total (swy) + swy1;
            out.swty[k] += total (swty) + swty1;
            count += static_cast<int32_t> (counted[0] + counted[1] + counted[2] + counted[3]);
            minX = std::min (minX, std::min (std::min (low[0], low[1]), std::min (low[2], low[3])));
            maxX = std::max (maxX, std::max (std::max (high[0], high[1]), std::max (high[2], high[3])));
            out.count[k] = count;
            out.minX[k] = count > 0 ? minX : 0.0;
            out.maxX[k] = count > 0 ? maxX : 0.0;
        }
    }
};

// s_m[i] += a[i]·c_m[i] for the five sums.
struct AddScaled
{
    TARNWELL_KERNEL run (int count,
                         const double* __restrict a,
                         const double* __restrict c0,
                         const double* __restrict c1,
                         const double* __restrict c2,
                         const double* __restrict c3,
                         const double* __restrict c4,
                         double* __restrict s0,
                         double* __restrict s1,
                         double* __restrict s2,
                         double* __restrict s3,
                         double* __restrict s4) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            s0[i] += a[i] * c0[i];
            s1[i] += a[i] * c1[i];
            s2[i] += a[i] * c2[i];
            s3[i] += a[i] * c3[i];
            s4[i] += a[i] * c4[i];
        }
}
};

// The entry at or below x whose slope weighs a sample in the refinement is
// floor((x + 1) / h) clamped to the grid (truncation is the floor once the quotient is
// clamped to >= 0). The sort's buckets cut each cell in sixteen by x (so that few of them
// hold more than one sample): the quotient times sixteen, which is exact, so a bucket
// divided by sixteen is the slope entry.
constexpr int bucketsPerCell = 16;
constexpr int bucketsPerBlock = bucketsPerCell * blockCells;

inline int sortBucketOf (double x) noexcept
{
    const double cell = std::clamp ((x + 1.0) / gridSpacing, 0.0, static_cast<double> (tableSize - 1));
    return static_cast<int> (cell * bucketsPerCell);
}

// sortBucketOf (raw / scale) without the divisions wherever a multiplication cannot land on
// the other side of a whole number: its rounding moves the quotient by less than 1e-10, so
// away from a whole number by more than 1e-6 both have the same floor.
inline int sortBucketOfRaw (double raw, double scale, double inverseScale) noexcept
{
    constexpr double bucketsPerUnit = 0.5 * static_cast<double> (tableSize - 1) * bucketsPerCell;
    constexpr double lastBucket = static_cast<double> ((tableSize - 1) * bucketsPerCell);
    const double approx = (raw * inverseScale + 1.0) * bucketsPerUnit;
    if (approx >= 0.0 && approx < lastBucket)
    {
        const int whole = static_cast<int> (approx); // the floor, as approx >= 0
        const double fraction = approx - static_cast<double> (whole);
        if (fraction > 1e-6 && fraction < 1.0 - 1e-6)
            return whole;
    }
    return sortBucketOf (raw / scale);
}

struct SamplePair
{
    double x, y;
};

// xOut[i] = in[i].x / xScale and yOut[i] = in[i].y / yScale.
struct NormalisePairs
{
    TARNWELL_KERNEL run (const SamplePair* __restrict in, double xScale, double yScale, double* __restrict xOut, double* __restrict yOut,
                         std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            xOut[i] = in[i].x / xScale;
            yOut[i] = in[i].y / yScale;
        }
    }
};

// Puts samples in ascending x, keeping each y with its x, by moving each one down past the
// larger ones before it: fast where few are out of place.
void insertionSort (double* xs, double* ys, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i)
    {
        const double xi = xs[i], yi = ys[i];
        if (! (xs[i - 1] > xi))
            continue;
        std::size_t j = i;
        for (; j > 0 && xs[j - 1] > xi; --j)
        {
            xs[j] = xs[j - 1];
            ys[j] = ys[j - 1];
        }
        xs[j] = xi;
        ys[j] = yi;
    }
}

// The same for many samples in any order.
void sortMany (double* xs, double* ys, std::size_t count)
{
    if (std::is_sorted (xs, xs + count))
        return;
    std::vector<SamplePair> pairs (count);
    for (std::size_t i = 0; i < count; ++i)
        pairs[i] = { xs[i], ys[i] };
    std::sort (pairs.begin(), pairs.end(), [] (const SamplePair& p, const SamplePair& q) { return p.x < q.x; });
    for (std::size_t i = 0; i < count; ++i)
    {
        xs[i] = pairs[i].x;
        ys[i] = pairs[i].y;
    }
}
} // namespace

SortedSamples sortSamples (const std::vector<double>& x, const std::vector<double>& y)
{
    return sortSamples (x, y, 1.0, 1.0);
}

// A counting sort on the slope entry (which never decreases with x), then each bucket, a
// handful of samples on average, in order by x. The buckets are the refinement's grouping.
SortedSamples sortSamples (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale)
{
    SortedSamples s;
    sortSamplesInto (x, y, xScale, yScale, s);
    return s;
}

void sortSamplesInto (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale, SortedSamples& s)
{
    const std::size_t n = std::min (x.size(), y.size());
    const double* xIn = x.data();
    const double* yIn = y.data();
    const double toX = 1.0 / xScale;

    // Every pair's block in input order (none for a non-finite pair), kept in the entry
    // array until the sorted entries replace it.
    constexpr uint16_t noBlock = blockCount;
    s.entry.resize (n);
    uint16_t* blockOf = s.entry.data();
    std::vector<int32_t> blockStart (static_cast<std::size_t> (blockCount) + 2, 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        // v - v is 0 exactly for finite v.
        const bool finite = xIn[i] - xIn[i] == 0.0 && yIn[i] - yIn[i] == 0.0;
        blockOf[i] = finite ? static_cast<uint16_t> (sortBucketOfRaw (xIn[i], xScale, toX) / bucketsPerBlock) : noBlock;
        ++blockStart[static_cast<std::size_t> (blockOf[i]) + 1];
    }
    for (int blk = 0; blk < blockCount; ++blk)
        blockStart[static_cast<std::size_t> (blk) + 1] += blockStart[static_cast<std::size_t> (blk)];
    const auto count = static_cast<std::size_t> (blockStart[blockCount]);

    // Scattering straight to the buckets would store to random places all over the output.
    // By block first, as pairs (one running stream per block), then within each block (which
    // fits the first-level cache), every store lands near the previous one of its stream.
    const Reused<std::vector<SamplePair>> pairsByBlock;
    std::vector<SamplePair>& byBlock = *pairsByBlock;
    byBlock.resize (count);
    std::vector<int32_t> next (blockStart.begin(), blockStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (blockOf[i] != noBlock)
            byBlock[static_cast<std::size_t> (next[blockOf[i]]++)] = { xIn[i], yIn[i] };

    // Within a block normalised (the divisions vectorise), by bucket, then in order by x.
    s.x.resize (count);
    s.y.resize (count);
    s.entry.resize (count);
    double* xOut = s.x.data();
    double* yOut = s.y.data();
    uint16_t* entryOut = s.entry.data();
    std::vector<uint16_t> bucket;
    std::vector<double> blockX, blockY;
    int32_t bucketEnd[bucketsPerBlock + 1];
    // Each cell starts, near enough, where its first bucket does (the exact start is settled
    // below, where a sample on a grid point may belong to the cell below its slope entry's).
    s.cellStart.resize (static_cast<std::size_t> (tableSize) + 1);
    int32_t* cellStart = s.cellStart.data();
    for (int blk = 0; blk < blockCount; ++blk)
    {
        const auto from = static_cast<std::size_t> (blockStart[static_cast<std::size_t> (blk)]);
        const auto to = static_cast<std::size_t> (blockStart[static_cast<std::size_t> (blk) + 1]);
        const std::size_t size = to - from;
        if (size == 0)
        {
            std::fill (cellStart + blk * blockCells, cellStart + (blk + 1) * blockCells, static_cast<int32_t> (from));
            continue;
        }
        const SamplePair* pairs = byBlock.data() + from;
        blockX.resize (size);
        blockY.resize (size);
        runKernel<NormalisePairs> (pairs, xScale, yScale, blockX.data(), blockY.data(), size);
        bucket.resize (size);
        std::fill (bucketEnd, bucketEnd + bucketsPerBlock + 1, 0);
        constexpr int32_t fewSamples = 32;
        bool crowded = false;
        for (std::size_t i = 0; i < size; ++i)
        {
            bucket[i] = static_cast<uint16_t> (sortBucketOfRaw (blockX[i], 1.0, 1.0) - blk * bucketsPerBlock);
            crowded |= ++bucketEnd[bucket[i] + 1] > fewSamples;
        }
        for (int j = 0; j < bucketsPerBlock; ++j)
            bucketEnd[j + 1] += bucketEnd[j];
        for (int r = 0; r < blockCells; ++r)
            cellStart[blk * blockCells + r] = static_cast<int32_t> (from) + bucketEnd[r * bucketsPerCell];
        const auto firstEntry = static_cast<uint16_t> (blk * blockCells);
        for (std::size_t i = 0; i < to - from; ++i)
        {
            const auto at = from + static_cast<std::size_t> (bucketEnd[bucket[i]]++);
            xOut[at] = blockX[i];
            yOut[at] = blockY[i];
            entryOut[at] = static_cast<uint16_t> (firstEntry + bucket[i] / bucketsPerCell);
        }
        // bucketEnd[j] now ends bucket j (it started where bucket j - 1 ends). Buckets too full
        // for an insertion sort are sorted on their own, then one insertion sort runs over the
        // block: no sample moves past the start of its bucket, as every sample of an earlier
        // bucket has a smaller x.
        for (int j = 0; crowded && j < bucketsPerBlock; ++j)
        {
            const int32_t first = j == 0 ? 0 : bucketEnd[j - 1];
            if (bucketEnd[j] - first > fewSamples)
                sortMany (xOut + from + first, yOut + from + first, static_cast<std::size_t> (bucketEnd[j] - first));
        }
        insertionSort (xOut + from, yOut + from, to - from);
    }

    // The first sample with x >= x_j for every j (and the first above +1), moved from where its
    // bucket starts; the samples are sorted, so a step or none settles it.
    const double* xs = s.x.data();
    const auto n32 = static_cast<int32_t> (count);
    cellStart[tableSize] = n32;
    for (int j = 0; j <= tableSize; ++j)
    {
        int32_t& start = cellStart[j];
        if (j < tableSize)
        {
            const double xj = gridX (j);
            while (start > 0 && xs[start - 1] >= xj)
                --start;
            while (start < n32 && xs[start] < xj)
                ++start;
        }
        else
        {
            while (start > 0 && xs[start - 1] > 1.0)
                --start;
        }
    }
}

namespace
{
// Moments of a group of samples about their first sample (local) and that sample's x.
struct AnchoredMoments
{
    double local[momentCount];
    double anchor;
};

// Moments about another point, `shift` bandwidths below the anchor, written out[q·stride]:
// Σ (e + Δ)^q = Σ_r C(q, r) Δ^(q-r) Σ e^r.
void shiftMoments (const AnchoredMoments& m, double shift, double* out, std::ptrdiff_t stride)
{
    double shiftPower[momentOrder];
    shiftPower[0] = 1.0;
    for (int q = 1; q < momentOrder; ++q)
        shiftPower[q] = shiftPower[q - 1] * shift;

    for (int q = 0; q < momentOrder; ++q)
    {
        double mx = 0.0, my = 0.0;
        for (int rr = 0; rr <= q; ++rr)
        {
            const double f = binomial[q][rr] * shiftPower[q - rr];
            mx += f * m.local[rr];
            my += f * m.local[momentsX + rr];
        }
        out[q * stride] = mx;
        out[(momentsX + q) * stride] = my;
    }
}

// shiftMoments for the cells of a block at once, the moments of a (half 0) or of a·y (half 1):
// local[moment][cell] about each cell's anchor, shift[cell] bandwidths below it;
// out[moment][cell] likewise. The loops over moments have fixed bounds (the triangle is cut
// by a test that unrolling resolves), so they unroll completely and the loop over cells is
// what gets vectorised, every cell's terms kept in registers.
template <int half>
struct ShiftColumns
{
    TARNWELL_KERNEL run (const double (*__restrict local)[blockCells], const double* __restrict shift, double (*__restrict out)[blockCells])
    {
        const double (*__restrict in)[blockCells] = local + half * momentsX;
        double (*__restrict to)[blockCells] = out + half * momentsX;
        for (int r = 0; r < blockCells; ++r)
        {
            double power[momentOrder];
            power[0] = 1.0;
#pragma GCC unroll 12
            for (int q = 1; q < momentOrder; ++q)
                power[q] = power[q - 1] * shift[r];
#pragma GCC unroll 12
            for (int q = 0; q < momentOrder; ++q)
            {
                double sum = 0.0;
#pragma GCC unroll 12
                for (int rr = 0; rr < momentOrder; ++rr)
                    if (rr <= q)
                        sum += binomial[q][rr] * power[q - rr] * in[rr][r];
                to[q][r] = sum;
            }
        }
    }
};

// Computes the window sums of one sorted sample set, pass after pass, reusing its buffers.
// The unweighted moments of every cell are taken once; a refinement pass, whose weights
// depend only on each sample's slope entry, scales them per cell instead of revisiting every
// sample. Samples whose slope entry is not their own cell (those sitting exactly on a grid
// point can round either way) keep moments of their own.
//
// A cell's moments are kept about its block's centre (for the block pieces). As an edge cell
// it always lies at the same four offsets from the entries it serves, so its contributions
// there are worked out once from its moments about its own grid point and only scaled by
// the factor in each pass.
// Per kind of edge cell, the five contributions of every cell ([kind][sum][cell]), unweighted.
struct EdgeContributions
{
    int blocks = -1;
    std::vector<double> values;

    double* at (int kind, int sum) noexcept
    {
        return values.data() + (static_cast<std::size_t> (kind) * 5 + static_cast<std::size_t> (sum)) * tableSize;
    }
};

// The engine's large buffers (about 6.5 MB), which a caller may keep from one engine to the
// next.
struct EngineMemory
{
    std::vector<double> baseCentred; // about the block centre, per block [moment][cell]
    EdgeContributions baseEdges;
    SumArrays sums;
};

class WindowSumEngine
{
public:
    WindowSumEngine (const SortedSamples& s, double bandwidth, EngineMemory& memory);

    // Arbitrary weight factors, one per sorted sample (empty: all 1).
    const SumArrays& compute (const std::vector<double>& factors);

    // Refinement weights: every sample takes the factor of its slope entry.
    const SumArrays& computeWithEntryFactors (const std::vector<double>& entryFactors);

private:
    // The edge cells of entry k: right of it the cells k + blocks and k + blocks + 1, left of
    // it the cells k - blocks - 1 and k - blocks - 2.
    static constexpr int edgeKinds = 4;
    static int edgeOffset (int blocks, int kind) noexcept
    {
        return kind < 2 ? blocks + kind : -(blocks + 1 + (kind - 2));
    }

    struct OddGroup
    {
        int32_t cell, entry;
        double centred[momentCount], atCell[momentCount];
    };

    struct Coefficients
    {
        int blocks = -1;
        SideCoefficients right, left, edge[edgeKinds];
    };

    bool usable() const noexcept;

    template <typename FactorOf, typename Accept>
    bool anchoredMoments (int cell, FactorOf&& factorOf, Accept&& accept, AnchoredMoments& out) const;

    // Writes the moments about the block centre (centred[q·centredStride]) and about the
    // cell's grid point (atCell[q·cellStride]); zeros when there are none.
    template <typename FactorOf, typename Accept>
    void cellMomentsAt (int cell, FactorOf&& factorOf, Accept&& accept, double* centred, std::ptrdiff_t centredStride,
                        double* atCell, std::ptrdiff_t cellStride) const;

    // The same for every cell of a block, [moment][cell] (blockCells columns); accept (i, cell).
    template <typename FactorOf, typename Accept>
    void blockMomentsAt (int blk, FactorOf&& factorOf, Accept&& accept, double* centred, double* atCell) const;

    // Every cell's moments, weighted by factorOf (i): about the block centres into
    // `centred` (per block [moment][cell]) when given, and as edge contributions for `blocks`.
    template <typename FactorOf, typename Accept>
    void takeMoments (FactorOf&& factorOf, Accept&& accept, double* centred, int blocks, EdgeContributions& edges);

    // The contributions of the block's cells (moments about their grid points,
    // atCell[q·blockCells + r]) as edge cells.
    void edgeContributions (int blk, const double* atCell, EdgeContributions& edges) const;

    // fillBlock (blk, cells) writes the block-centred moments of the block's cells
    // ([moment][cell], blockCells columns). Edge cells add their contributions times
    // edgeFactors[cell]; addEdgeExtras (add) may add more through add (cell, moments, factor).
    // entryFactors: the factor of each slope entry when every sample takes its entry's
    // (nullptr when the factors are per sample).
    template <typename FillBlock, typename AddEdgeExtras, typename FactorOf>
    const SumArrays& run (Reach reach, FillBlock&& fillBlock, EdgeContributions& edges, const double* edgeFactors,
                          AddEdgeExtras&& addEdgeExtras, FactorOf&& factorOf, const double* entryFactors);

    void prepareCoefficients (int blocks);
    void addBlockPieces (int blk, int blocks);
    void addEdgeCells (int blocks, EdgeContributions& edges, const double* edgeFactors);
    void addEdgeCell (int blocks, int cell, const double* moments, double factor);

    template <typename FactorOf>
    void addSamplesOneByOne (int reach, FactorOf&& factorOf);

    const SortedSamples& samples;
    double b, invB;
    // Unweighted, samples whose slope entry is their cell.
    std::vector<double>& baseCentred;
    EdgeContributions& baseEdges;
    std::vector<OddGroup> oddGroups; // in cell order
    Coefficients coefficients;
    std::vector<double> cellMoments;    // one block's cells, weighted for the current pass, [moment][cell]
    std::vector<double> prefix, suffix; // [moment][slot]: its first r cells, its cells from r on
    SumArrays& sums;
};

WindowSumEngine::WindowSumEngine (const SortedSamples& s, double bandwidth, EngineMemory& memory)
    : samples (s), b (bandwidth), invB (1.0 / bandwidth), baseCentred (memory.baseCentred), baseEdges (memory.baseEdges),
      sums (memory.sums)
{
    baseEdges.blocks = -1;
    cellMoments.assign (static_cast<std::size_t> (blockCells) * momentCount, 0.0);
    prefix.assign (static_cast<std::size_t> (momentCount) * slotsPerBlock, 0.0);
    suffix.assign (static_cast<std::size_t> (momentCount) * slotsPerBlock, 0.0);
    if (! usable())
        return;

    // Edge contributions for the reach of plain tricube weights; a pass needing another
    // reach takes them again.
    baseCentred.resize (static_cast<std::size_t> (momentCount) * tableSize);
    const uint16_t* entries = samples.entry.data();
    takeMoments ([] (int32_t) { return 1.0; }, [entries] (int32_t i, int cell) { return entries[i] == cell; }, baseCentred.data(),
                 coreReach (b, 1.0).blocks, baseEdges);

    const int32_t* cs = samples.cellStart.data();
    for (int j = 0; j < tableSize; ++j)
    {
        const std::size_t firstOfCell = oddGroups.size();
        for (int32_t i = cs[j]; i < cs[j + 1]; ++i)
        {
            const int32_t entry = entries[i];
            if (entry == j)
                continue;
            const bool seen = std::any_of (oddGroups.begin() + static_cast<std::ptrdiff_t> (firstOfCell), oddGroups.end(),
                                           [entry] (const OddGroup& g) { return g.entry == entry; });
            if (seen)
                continue;
            OddGroup group { j, entry, {}, {} };
            cellMomentsAt (
                j, [] (int32_t) { return 1.0; }, [entries, entry] (int32_t k) { return entries[k] == entry; },
                group.centred, 1, group.atCell, 1);
            oddGroups.push_back (group);
        }
    }
}

bool WindowSumEngine::usable() const noexcept
{
    return ! samples.x.empty() && samples.cellStart.size() == static_cast<std::size_t> (tableSize) + 1
           && samples.entry.size() == samples.x.size();
}

// The accepted samples of one cell are summed about the first of them: samples sharing one
// x then add only to the zeroth moments, so the shifted moments stay exactly proportional
// for x and for y, and a window holding nothing but that x gets exactly the mean of its y
// however many samples it has.
template <typename FactorOf, typename Accept>
bool WindowSumEngine::anchoredMoments (int cell, FactorOf&& factorOf, Accept&& accept, AnchoredMoments& out) const
{
    const double* xs = samples.x.data();
    const double* ys = samples.y.data();
    const int32_t* cs = samples.cellStart.data();

    int32_t first = cs[cell];
    while (first < cs[cell + 1] && ! accept (first))
        ++first;
    if (first == cs[cell + 1])
    {
        std::fill (out.local, out.local + momentCount, 0.0);
        return false;
    }
    out.anchor = xs[first];

    // The moments of a and of a·y in two runs over the samples, each with its twelve sums
    // in registers, two powers at a time: p·(1, e), then times e², e⁴, ... The powers of
    // e = 0 are exact zeros, so such a sample adds only to the zeroth moment.
    using Lanes = double __attribute__ ((vector_size (2 * sizeof (double))));
    constexpr int pairs = momentOrder / 2;
    for (int half = 0; half < 2; ++half)
    {
        Lanes sum[pairs] {};
        for (int32_t i = first; i < cs[cell + 1]; ++i)
        {
            if (! accept (i))
                continue;
            const double e = (xs[i] - out.anchor) * invB;
            const double p = half == 0 ? factorOf (i) : factorOf (i) * ys[i];
            const double e2 = e * e;
            Lanes powers { p, p * e };
#pragma GCC unroll 6
            for (int q = 0; q < pairs; ++q)
            {
                sum[q] += powers;
                powers *= e2;
            }
        }
        double* to = out.local + half * momentsX;
        for (int q = 0; q < pairs; ++q)
        {
            to[2 * q] = sum[q][0];
            to[2 * q + 1] = sum[q][1];
        }
    }
    return true;
}

template <typename FactorOf, typename Accept>
void WindowSumEngine::cellMomentsAt (int cell, FactorOf&& factorOf, Accept&& accept, double* centred, std::ptrdiff_t centredStride,
                                     double* atCell, std::ptrdiff_t cellStride) const
{
    AnchoredMoments m;
    if (! anchoredMoments (cell, factorOf, accept, m))
    {
        for (int q = 0; q < momentCount; ++q)
        {
            centred[q * centredStride] = 0.0;
            atCell[q * cellStride] = 0.0;
        }
        return;
    }
    const double centre = gridX ((cell / blockCells) * blockCells + blockCells / 2);
    shiftMoments (m, (m.anchor - centre) * invB, centred, centredStride);
    shiftMoments (m, (m.anchor - gridX (cell)) * invB, atCell, cellStride);
}

template <typename FactorOf, typename Accept>
void WindowSumEngine::blockMomentsAt (int blk, FactorOf&& factorOf, Accept&& accept, double* centred, double* atCell) const
{
    const int first = blk * blockCells;
    double local[momentCount][blockCells];
    double anchor[blockCells];
    for (int r = 0; r < blockCells; ++r)
    {
        const int cell = first + r;
        AnchoredMoments m;
        const bool any = anchoredMoments (
            cell, factorOf, [&accept, cell] (int32_t i) { return accept (i, cell); }, m);
        for (int q = 0; q < momentCount; ++q)
            local[q][r] = m.local[q];
        anchor[r] = any ? m.anchor : gridX (cell);
    }

    double shift[blockCells];
    const double centre = gridX (first + blockCells / 2);
    for (int r = 0; r < blockCells; ++r)
        shift[r] = (anchor[r] - centre) * invB;
    runKernel<ShiftColumns<0>> (&local[0], &shift[0], reinterpret_cast<double (*)[blockCells]> (centred));
    runKernel<ShiftColumns<1>> (&local[0], &shift[0], reinterpret_cast<double (*)[blockCells]> (centred));
    for (int r = 0; r < blockCells; ++r)
        shift[r] = (anchor[r] - gridX (first + r)) * invB;
    runKernel<ShiftColumns<0>> (&local[0], &shift[0], reinterpret_cast<double (*)[blockCells]> (atCell));
    runKernel<ShiftColumns<1>> (&local[0], &shift[0], reinterpret_cast<double (*)[blockCells]> (atCell));
}

template <typename FactorOf, typename Accept>
void WindowSumEngine::takeMoments (FactorOf&& factorOf, Accept&& accept, double* centred, int blocks, EdgeContributions& edges)
{
    const bool withEdges = blocks > 0;
    if (withEdges)
    {
        prepareCoefficients (blocks);
        edges.values.resize (static_cast<std::size_t> (edgeKinds) * 5 * tableSize);
    }
    edges.blocks = blocks;

    std::vector<double> scratch (static_cast<std::size_t> (momentCount) * blockCells * (centred != nullptr ? 1 : 2));
    double* atCell = scratch.data();
    const int32_t* cs = samples.cellStart.data();
    for (int blk = 0; blk < blockCount; ++blk)
    {
        const int first = blk * blockCells;
        if (cs[first] == cs[first + blockCells])
        {
            // Every value of the block is written, zero where it has no samples (the buffers
            // come back from earlier estimates as they were left).
            if (centred != nullptr)
                std::fill (centred + first * momentCount, centred + (first + blockCells) * momentCount, 0.0);
            if (withEdges)
                for (int kind = 0; kind < edgeKinds; ++kind)
                    for (int sum = 0; sum < 5; ++sum)
                        std::fill (edges.at (kind, sum) + first, edges.at (kind, sum) + first + blockCells, 0.0);
            continue;
        }
        double* blockCentred = centred != nullptr ? centred + first * momentCount : scratch.data() + momentCount * blockCells;
        blockMomentsAt (blk, factorOf, accept, blockCentred, atCell);
        if (withEdges)
            edgeContributions (blk, atCell, edges);
    }
}

void WindowSumEngine::edgeContributions (int blk, const double* atCell, EdgeContributions& edges) const
{
    const int first = blk * blockCells;
    for (int kind = 0; kind < edgeKinds; ++kind)
    {
        const SideCoefficients& side = coefficients.edge[kind];
        runKernel<EdgeCellsOfBlock> (side.coef.data(), side.delta[0], atCell, edges.at (kind, 0) + first);
    }
}

const SumArrays& WindowSumEngine::compute (const std::vector<double>& factors)
{
    if (factors.empty())
    {
        std::vector<double> ones (static_cast<std::size_t> (tableSize), 1.0);
        return computeWithEntryFactors (ones);
    }

    double minFactor = std::numeric_limits<double>::infinity();
    for (double f : factors)
        minFactor = f < minFactor ? f : (f == f ? minFactor : 0.0);
    if (factors.size() < samples.x.size())
        minFactor = 0.0;

    auto factorOf = [&factors] (std::ptrdiff_t i) {
        return static_cast<std::size_t> (i) < factors.size() ? factors[static_cast<std::size_t> (i)] : 0.0;
    };
    auto all = [] (int32_t, int) { return true; };
    // Per-sample factors differ within a cell: every cell's moments are taken afresh.
    const Reach reach = coreReach (b, minFactor);
    EdgeContributions edges;
    if (usable())
        takeMoments (factorOf, all, nullptr, reach.blocks, edges);
    const std::vector<double> ones (static_cast<std::size_t> (tableSize), 1.0);
    std::vector<double> scratch (static_cast<std::size_t> (momentCount) * blockCells);
    return run (
        reach,
        [&] (int blk, double* cells) { blockMomentsAt (blk, factorOf, all, cells, scratch.data()); },
        edges, ones.data(), [] (auto&&) {}, factorOf, nullptr);
}

const SumArrays& WindowSumEngine::computeWithEntryFactors (const std::vector<double>& entryFactors)
{
    if (entryFactors.size() != static_cast<std::size_t> (tableSize))
    {
        sums.reset();
        return sums;
    }

    double minFactor = std::numeric_limits<double>::infinity();
    for (double f : entryFactors)
        minFactor = f < minFactor ? f : (f == f ? minFactor : 0.0);

    const double* a = entryFactors.data();
    std::size_t nextOdd = 0;
    return run (
        coreReach (b, minFactor),
        [&] (int blk, double* cells) {
            const double* blockFactors = a + static_cast<std::size_t> (blk) * blockCells;
            for (int q = 0; q < momentCount; ++q)
            {
                const double* base = baseCentred.data() + (static_cast<std::size_t> (blk) * momentCount + static_cast<std::size_t> (q)) * blockCells;
                double* row = cells + q * blockCells;
                for (int r = 0; r < blockCells; ++r)
                    row[r] = blockFactors[r] * base[r];
            }

            while (nextOdd < oddGroups.size() && oddGroups[nextOdd].cell < blk * blockCells)
                ++nextOdd;
            for (; nextOdd < oddGroups.size() && oddGroups[nextOdd].cell < (blk + 1) * blockCells; ++nextOdd)
            {
                const auto& g = oddGroups[nextOdd];
                const double ga = a[static_cast<std::size_t> (g.entry)];
                double* cell = cells + (g.cell - blk * blockCells);
                for (int q = 0; q < momentCount; ++q)
                    cell[q * blockCells] += ga * g.centred[q];
            }
        },
        baseEdges, a,
        [&] (auto&& add) {
            for (const auto& g : oddGroups)
                add (g.cell, g.atCell, a[static_cast<std::size_t> (g.entry)]);
        },
        [this, a] (std::ptrdiff_t i) { return a[samples.entry[static_cast<std::size_t> (i)]]; }, a);
}

template <typename FillBlock, typename AddEdgeExtras, typename FactorOf>
const SumArrays& WindowSumEngine::run (Reach reach, FillBlock&& fillBlock, EdgeContributions& edges, const double* edgeFactors,
                                       AddEdgeExtras&& addEdgeExtras, FactorOf&& factorOf, const double* entryFactors)
{
    sums.reset();
    if (! usable())
        return sums;

    if (reach.blocks > 0)
    {
        prepareCoefficients (reach.blocks);
        const int32_t* cs = samples.cellStart.data();
        for (int blk = 0; blk < blockCount; ++blk)
        {
            if (cs[blk * blockCells] == cs[(blk + 1) * blockCells])
                continue;
            fillBlock (blk, cellMoments.data());
            addBlockPieces (blk, reach.blocks);
        }
        if (reach.pair)
        {
            if (edges.blocks != reach.blocks)
            {
                // Factors that allow another reach than the one the kept contributions were
                // worked out for (only the refinement's set is kept across passes).
                const uint16_t* entries = samples.entry.data();
                takeMoments ([] (int32_t) { return 1.0; }, [entries] (int32_t i, int cell) { return entries[i] == cell; }, nullptr,
                             reach.blocks, edges);
            }
            addEdgeCells (reach.blocks, edges, edgeFactors);
            addEdgeExtras ([this, &reach] (int cell, const double* moments, double factor) {
                addEdgeCell (reach.blocks, cell, moments, factor);
            });
        }
    }
    // The kernel's shortcut holds when the window's edges cut only the cells right beyond the
    // core and no sample lies off the grid.
    const int core = reach.core();
    const int32_t* cs = samples.cellStart.data();
    const bool cutCellsOnly = entryFactors != nullptr && core > 0 && static_cast<double> (core + 1) * gridSpacing > b * (1.0 + 1e-9)
                              && cs[0] == 0 && static_cast<std::size_t> (cs[tableSize]) == samples.x.size();
    if (cutCellsOnly)
        runKernel<CutCells> (samples.x.data(), samples.y.data(), samples.entry.data(), entryFactors, cs, core, b,
                             SumPointers { sums.sw.data(), sums.swt.data(), sums.swtt.data(), sums.swy.data(), sums.swty.data(),
                                           sums.minX.data(), sums.maxX.data(), sums.count.data() });
    else
        addSamplesOneByOne (core, factorOf);
    return sums;
}

void WindowSumEngine::prepareCoefficients (int blocks)
{
    if (coefficients.blocks == blocks)
        return;
    // Offsets k - c of the entries a block reaches on each side, and of the edge cells.
    const int half = blockCells / 2;
    coefficients.right = buildSideCoefficients (true, b, -(blocks + half - 1), half - 1);
    coefficients.left = buildSideCoefficients (false, b, -(half - 1), blocks + half - 1);
    for (int kind = 0; kind < edgeKinds; ++kind)
    {
        const int offset = edgeOffset (blocks, kind);
        coefficients.edge[kind] = buildSideCoefficients (offset > 0, b, -offset, -offset);
    }
    coefficients.blocks = blocks;
}

void WindowSumEngine::addBlockPieces (int blk, int blocks)
{
    // Running sums, stored [moment][slot] so that consecutive slots are contiguous; twelve
    // moments at a time, so that the running values stay in registers.
    const double* cells = cellMoments.data();
    constexpr int group = momentCount / 2;
    for (int q0 = 0; q0 < momentCount; q0 += group)
    {
        double running[group] = {};
        double* pre = prefix.data() + static_cast<std::size_t> (q0) * slotsPerBlock;
        const double* cell = cells + q0 * blockCells;
        for (int q = 0; q < group; ++q)
            pre[q * slotsPerBlock] = 0.0;
        for (int r = 0; r < blockCells; ++r)
            for (int q = 0; q < group; ++q)
            {
                running[q] += cell[q * blockCells + r];
                pre[q * slotsPerBlock + r + 1] = running[q];
            }

        double* suf = suffix.data() + static_cast<std::size_t> (q0) * slotsPerBlock;
        for (int q = 0; q < group; ++q)
        {
            running[q] = 0.0;
            suf[q * slotsPerBlock + blockCells] = 0.0;
        }
        for (int r = blockCells - 1; r >= 0; --r)
            for (int q = 0; q < group; ++q)
            {
                running[q] += cell[q * blockCells + r];
                suf[q * slotsPerBlock + r] = running[q];
            }
    }

    const int first = blk * blockCells;
    const int centre = first + blockCells / 2;

    // Entries k0 .. k1 - 1 (clipped to the grid) get the piece whose moments sit in `slots`
    // at column slot0 for entry k0, one column further per entry (or column slot0 for all).
    auto add = [&] (const SideCoefficients& side, int k0, int k1, const std::vector<double>& slots, int slot0, bool perEntry) {
        const int lo = std::max (k0, 0);
        const int hi = std::min (k1, tableSize);
        if (lo >= hi)
            return;
        const auto column = static_cast<std::ptrdiff_t> (lo - centre - side.firstOffset);
        const double* coef = side.coef.data() + column;
        const double* delta = side.delta.data() + column;
        const auto at = static_cast<std::size_t> (lo);
        if (perEntry)
            runKernel<AddPieces<true, true>> (hi - lo, coef, side.columns, delta, slots.data() + slot0 + (lo - k0), slotsPerBlock,
                                              sums.sw.data() + at, sums.swt.data() + at, sums.swtt.data() + at, sums.swy.data() + at,
                                              sums.swty.data() + at);
        else
            runKernel<AddPieces<true, false>> (hi - lo, coef, side.columns, delta, slots.data() + slot0, slotsPerBlock,
                                               sums.sw.data() + at, sums.swt.data() + at, sums.swtt.data() + at, sums.swy.data() + at,
                                               sums.swty.data() + at);
    };

    // Right of the window centre the cells [k, k + blocks): a prefix of the block while the
    // window's reach ends inside it, the whole block, then a suffix once k is inside it.
    const SideCoefficients& right = coefficients.right;
    add (right, first - blocks + 1, first - blocks + blockCells, prefix, 1, true);
    add (right, first - blocks + blockCells, first + 1, prefix, blockCells, false);
    add (right, first + 1, first + blockCells, suffix, 1, true);

    // Left of it the cells [k - blocks, k): a prefix while k is inside the block, the whole
    // block, then a suffix while the window's reach ends inside it.
    const SideCoefficients& left = coefficients.left;
    add (left, first + 1, first + blockCells, prefix, 1, true);
    add (left, first + blockCells, first + blocks + 1, prefix, blockCells, false);
    add (left, first + blocks + 1, first + blocks + blockCells, suffix, 1, true);
}

void WindowSumEngine::addEdgeCells (int blocks, EdgeContributions& edges, const double* edgeFactors)
{
    for (int kind = 0; kind < edgeKinds; ++kind)
    {
        // Entries k whose edge cell k + offset lies on the grid.
        const int offset = edgeOffset (blocks, kind);
        const int from = std::max (0, -offset);
        const int to = std::min (tableSize, tableSize - offset);
        if (from >= to)
            continue;
        runKernel<AddScaled> (to - from, edgeFactors + from + offset, edges.at (kind, 0) + from + offset, edges.at (kind, 1) + from + offset,
                              edges.at (kind, 2) + from + offset, edges.at (kind, 3) + from + offset, edges.at (kind, 4) + from + offset,
                              sums.sw.data() + from, sums.swt.data() + from, sums.swtt.data() + from, sums.swy.data() + from,
                              sums.swty.data() + from);
    }
}

void WindowSumEngine::addEdgeCell (int blocks, int cell, const double* moments, double factor)
{
    for (int kind = 0; kind < edgeKinds; ++kind)
    {
        const int k = cell - edgeOffset (blocks, kind);
        if (k < 0 || k >= tableSize)
            continue;
        const SideCoefficients& side = coefficients.edge[kind];
        const double delta = side.delta[0];
        const CellPiece p = cellPiece (side.coef.data(), moments, 1);
        const auto at = static_cast<std::size_t> (k);
        sums.sw[at] += factor * p.d0;
        sums.swt[at] += factor * (delta * p.d0 + p.d1);
        sums.swtt[at] += factor * (delta * (delta * p.d0 + 2.0 * p.d1) + p.d2);
        sums.swy[at] += factor * p.e0;
        sums.swty[at] += factor * (delta * p.e0 + p.e1);
    }
}

// Per entry: the counted samples of its core cells, and the samples beyond them (near the
// window's edges and outside the grid) weighed one by one.
template <typename FactorOf>
void WindowSumEngine::addSamplesOneByOne (int reach, FactorOf&& factorOf)
{
    const std::vector<double>& xs = samples.x;
    const std::vector<double>& ys = samples.y;
    const auto n = static_cast<std::ptrdiff_t> (xs.size());
    const int32_t* cs = samples.cellStart.data();

    // The window's first sample lies in the cell this many cells below the centre or later
    // (the cell's start lies below the window's edge by a margin).
    int cellsBelow = static_cast<int> (std::floor (b / gridSpacing)) + 1;
    if (static_cast<double> (cellsBelow) * gridSpacing - b < 1e-9 * gridSpacing)
        ++cellsBelow;
    std::ptrdiff_t windowStart = 0;
    for (int k = 0; k < tableSize; ++k)
    {
        const double xk = gridX (k);
        const std::ptrdiff_t coreStart = reach > 0 ? cs[std::max (k - reach, 0)] : cs[k];
        const std::ptrdiff_t coreEnd = reach > 0 ? cs[std::min (k + reach, tableSize)] : cs[k];

        windowStart = std::max (windowStart, static_cast<std::ptrdiff_t> (k >= cellsBelow ? cs[k - cellsBelow] : 0));
        while (windowStart < n && xs[static_cast<std::size_t> (windowStart)] < xk - b)
            ++windowStart;

        double minX = std::numeric_limits<double>::infinity();
        double maxX = -minX;
        int32_t count = static_cast<int32_t> (coreEnd - coreStart);
        if (coreEnd > coreStart)
        {
            minX = xs[static_cast<std::size_t> (coreStart)];
            maxX = xs[static_cast<std::size_t> (coreEnd - 1)];
        }

        double sw = 0.0, swt = 0.0, swtt = 0.0, swy = 0.0, swty = 0.0;
        std::ptrdiff_t firstCounted = -1, lastCounted = -1;
        // Without branches: whether a sample near the edge counts is close to a coin toss.
        auto addSample = [&] (std::ptrdiff_t i) {
            const double d = xs[static_cast<std::size_t> (i)] - xk;
            const double u = std::abs (d) * invB;
            const double weight = tricube (u) * factorOf (i);
            const bool counted = (u < 1.0) & (weight > weightFloor);
            const double w = counted ? weight : 0.0;

            const double t = d * invB;
            const double wy = w * ys[static_cast<std::size_t> (i)];
            const double wt = w * t;
            sw += w;
            swt += wt;
            swtt += wt * t;
            swy += wy;
            swty += wy * t;
            firstCounted = (counted && firstCounted < 0) ? i : firstCounted;
            lastCounted = counted ? i : lastCounted;
            count += counted ? 1 : 0;
        };
        for (std::ptrdiff_t i = windowStart; i < coreStart; ++i)
            addSample (i);
        // Beyond the core up to the window's edge (the samples are sorted).
        for (std::ptrdiff_t i = std::max (windowStart, coreEnd); i < n && xs[static_cast<std::size_t> (i)] <= xk + b; ++i)
            addSample (i);

        const auto at = static_cast<std::size_t> (k);
        sums.sw[at] += sw;
        sums.swt[at] += swt;
        sums.swtt[at] += swtt;
        sums.swy[at] += swy;
        sums.swty[at] += swty;

        // Samples are sorted, so the counted ones span from the first to the last counted.
        if (firstCounted >= 0)
        {
            minX = std::min (minX, xs[static_cast<std::size_t> (firstCounted)]);
            maxX = std::max (maxX, xs[static_cast<std::size_t> (lastCounted)]);
        }
        sums.count[at] = count;
        sums.minX[at] = count > 0 ? minX : 0.0;
        sums.maxX[at] = count > 0 ? maxX : 0.0;
    }
}

std::vector<WindowSums> toWindowSums (const SumArrays& sums)
{
    std::vector<WindowSums> out (static_cast<std::size_t> (tableSize));
    if (sums.count.size() == out.size())
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = sums.at (k);
    return out;
}
} // namespace

std::vector<WindowSums> computeWindowSums (const SortedSamples& samples, double bandwidth, const std::vector<double>& factors)
{
    if (! (bandwidth > 0.0))
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));
    EngineMemory memory;
    WindowSumEngine engine (samples, bandwidth, memory);
    return toWindowSums (engine.compute (factors));
}

std::vector<WindowSums> computeWindowSumsWithEntryFactors (const SortedSamples& samples, double bandwidth,
                                                           const std::vector<double>& entryFactors)
{
    if (! (bandwidth > 0.0))
        return std::vector<WindowSums> (static_cast<std::size_t> (tableSize));
    EngineMemory memory;
    WindowSumEngine engine (samples, bandwidth, memory);
    return toWindowSums (engine.computeWithEntryFactors (entryFactors));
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
void fitFromSums (const SumArrays& sums, double bandwidth, std::vector<double>& fit)
{
    for (std::size_t k = 0; k < fit.size() && k < sums.count.size(); ++k)
    {
        double v = 0.0;
        if (localLinearValue (sums.at (k), bandwidth, v))
            fit[k] = v;
    }
}

// 1 / (1 + s²) for every entry, s being the slope of cur there, clamped to [-10, 10].
void slopeFactors (const std::vector<double>& cur, std::vector<double>& factors)
{
    const double h = gridSpacing;
    factors.resize (static_cast<std::size_t> (tableSize));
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
}
} // namespace
} // namespace estimation

LocalLinearFit fitLocalLinear (const std::vector<double>& x, const std::vector<double>& y, double bandwidth)
{
    using namespace estimation;
    const double b = clampBandwidth (bandwidth);
    const auto samples = sortSamples (x, y);
    EngineMemory memory;
    WindowSumEngine engine (samples, b, memory);
    const SumArrays& sums = engine.compute ({});

    LocalLinearFit result;
    result.fit.assign (static_cast<std::size_t> (tableSize), std::numeric_limits<double>::quiet_NaN());
    result.count = sums.count;
    fitFromSums (sums, b, result.fit);
    return result;
}

namespace estimation
{
namespace
{
std::vector<double> refineSorted (const SortedSamples& samples, double bandwidth, double tolerance, EngineMemory& memory)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> result (static_cast<std::size_t> (tableSize), nan);

    // Both passes use the same (clamped) window so the result's mask matches its values.
    const double b = clampBandwidth (bandwidth);
    if (samples.x.empty())
        return result;

    WindowSumEngine engine (samples, b, memory);
    std::vector<double> cur (static_cast<std::size_t> (tableSize), nan);
    const SumArrays& firstSums = engine.compute ({});
    const std::vector<int32_t> firstCount = firstSums.count;
    fitFromSums (firstSums, b, cur);
    if (std::all_of (cur.begin(), cur.end(), [] (double v) { return std::isnan (v); }))
        return result;

    for (double& v : cur)
        if (std::isnan (v))
            v = 0.0;

    std::vector<double> next, factors;
    constexpr int maxPasses = 5;
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        slopeFactors (cur, factors);
        const SumArrays& sums = engine.computeWithEntryFactors (factors);
        next = cur;
        fitFromSums (sums, b, next);
        double change = 0.0;
        for (std::size_t k = 0; k < next.size(); ++k)
        {
            const double diff = std::abs (next[k] - cur[k]);
            if (diff > change)
                change = diff;
        }
        std::swap (cur, next);
        if (change < tolerance)
            break;
    }

    for (std::size_t k = 0; k < result.size(); ++k)
        if (firstCount[k] >= 2)
            result[k] = cur[k];
    return result;
}

// The estimate's working memory (about 9 MB for 131072 pairs, and 2 MB more in the sort).
struct Workspace
{
    SortedSamples samples;
    EngineMemory engine;
};
} // namespace

TransferFunctionEstimate estimateOdrScaled (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale,
                                            int smoothing)
{
    const Reused<Workspace> workspace;
    sortSamplesInto (x, y, xScale, yScale, workspace->samples);
    const SortedSamples& samples = workspace->samples;
    const auto fit = refineSorted (samples, 0.05, 0.0001, workspace->engine);
    // The bin means do not depend on the order of the pairs (beyond rounding).
    if (std::all_of (fit.begin(), fit.end(), [] (double v) { return std::isnan (v); }))
        return estimateBinMean (samples.x, samples.y, smoothing);
    return completeTable (fit, smoothing);
}
} // namespace estimation

std::vector<double> refineOrthogonal (const std::vector<double>& x, const std::vector<double>& y, double bandwidth, double tolerance)
{
    estimation::EngineMemory memory;
    return estimation::refineSorted (estimation::sortSamples (x, y), bandwidth, tolerance, memory);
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
    return estimation::estimateOdrScaled (x, y, 1.0, 1.0, smoothing);
}
