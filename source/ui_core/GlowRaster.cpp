/*
 * Rasterises polylines as antialiased strokes and supplies the image kernels that stretch, fade,
 * blur and composite the glow. roundedPolyline turns corner points into a filleted, thinned
 * polyline; DistanceField, after reset, stamps each segment's squared distance as a 16-bit index
 * into a grid, keeping the minimum per pixel and a span of touched columns per row;
 * StrokeStack::build tabulates premultiplied colours by that index, and its compositeOver, which
 * needs the field's index scale to match, blends them onto an image. The pixel kernels finish with
 * plain loops; SSE2 loops and, when wide() holds, AVX2 loops run first and pass on the position
 * where they stopped.
 */
#include "GlowRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// The one place that chooses SSE2 or plain loops for every kernel below; each vector loop is
// followed by the plain loop, which finishes what it leaves and is all that runs without SSE2.
#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TARNWELL_GLOW_SSE 1
#else
 #define TARNWELL_GLOW_SSE 0
#endif

// On x86-64 the busiest kernels also have AVX2 loops, which run before the SSE2 ones when the
// processor has AVX2 (checked once); the rest of the build stays at the baseline instruction set.
#if TARNWELL_GLOW_SSE && (defined (__x86_64__) || defined (_M_X64))
 #include <immintrin.h>
 #define TARNWELL_GLOW_AVX2 1
 #if defined (_MSC_VER) && ! defined (__clang__)
  #include <intrin.h>
  #define TARNWELL_AVX2_FUNCTION
 #else
  #define TARNWELL_AVX2_FUNCTION __attribute__ ((target ("avx2")))
 #endif
#else
 #define TARNWELL_GLOW_AVX2 0
#endif

namespace ui_core::glow
{
    namespace
    {
        // On MSVC the check asks for the highest CPUID leaf first, requires the operating system
        // to save the wide registers (leaf 1 bits and XGETBV) and only then reads the AVX2 flag of
        // leaf 7; other compilers ask the builtin. Without the AVX2 build it is always false.
        bool processorHasAvx2() noexcept
        {
           #if TARNWELL_GLOW_AVX2
            #if defined (_MSC_VER) && ! defined (__clang__)
             int info[4];
             __cpuid (info, 0);
             if (info[0] < 7)
                 return false;
             __cpuid (info, 1);
             const bool osSavesAvx = (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0 && (_xgetbv (0) & 6) == 6;
             __cpuidex (info, 7, 0);
             return osSavesAvx && (info[1] & (1 << 5)) != 0;
            #else
             __builtin_cpu_init();
             return __builtin_cpu_supports ("avx2");
            #endif
           #else
            return false;
           #endif
        }

        bool& wideVectorsWanted() noexcept
        {
            // A function-local static, set once from the processor check on first use;
            // useWideVectors may overwrite it later, and every AVX2 branch reads it through
            // wide().
            static bool wanted = processorHasAvx2();
            return wanted;
        }

        // With the AVX2 build off the constant 0 short-circuits, so the flag is never read.
        inline bool wide() noexcept { return TARNWELL_GLOW_AVX2 && wideVectorsWanted(); }

        // floor and ceil to int without a library call (values well inside the int range).
        inline int floorToInt (float v) noexcept { const int i = (int) v; return i - (v < (float) i ? 1 : 0); }
        // The cast truncates toward zero, so each needs a correction on one side only: ceilToInt
        // (1.2) = 1 + 1 = 2, ceilToInt (-1.2) = -1, and floorToInt (-1.5) = -1 - 1 = -2.
        inline int ceilToInt (float v) noexcept  { const int i = (int) v; return i + (v > (float) i ? 1 : 0); }

        // The z component of the 2-D cross product: its sign tells on which side of a the vector b
        // lies, zero when they are parallel.
        inline float cross (juce::Point<float> a, juce::Point<float> b) noexcept { return a.x * b.y - a.y * b.x; }

        // Streaming thinning: a run of points is replaced by one segment from its first point while
        // every point of the run stays within the tolerance of that segment. The admissible
        // directions form a cone that narrows with each point; a point outside it ends the run.
        class Thinner
        {
        public:
            // Points are appended to the given polyline, which must outlive the thinner; the very
            // first point is written at once and anchors the first run.
            Thinner (float toleranceToUse, Polyline& output) : tolerance (toleranceToUse), out (output) {}

            // A point that breaks the run makes the previous accepted point the end of one output
            // segment and the anchor of the next; a fresh run accepts its first point at any
            // distance (no cone yet, nothing travelled), so the result of the second extend needs
            // no check.
            void add (juce::Point<float> p)
            {
                if (out.empty() && ! hasAnchor)
                {
                    startRun (p);
                    out.push_back (p);
                    return;
                }

                if (! extend (p))
                {
                    out.push_back (last);
                    startRun (last);
                    extend (p);
                }

                last = p;
                hasLast = true;
            }

            // The last accepted point is held back until a later point breaks its run, so it has
            // to be written here; a single added point was already written and is not repeated.
            void finish()
            {
                if (hasLast && (out.empty() || out.back() != last))
                    out.push_back (last);
            }

        private:
            void startRun (juce::Point<float> p)
            {
                anchor = p;
                // A new run starts with no cone and no distance travelled.
                hasAnchor = true;
                coneActive = false;
                maxDistance = 0.0f;
            }

            bool extend (juce::Point<float> p)
            {
                const auto v = p - anchor;
                const float r2 = v.x * v.x + v.y * v.y;

                // Points within the tolerance of the anchor constrain no direction; they are
                // accepted only while the run has not yet gone beyond twice the tolerance, so a
                // trace that doubles back to its start ends the run.
                if (r2 <= tolerance * tolerance)
                    return maxDistance <= 2.0f * tolerance;

                const float r = std::sqrt (r2);

                // Turning back along the run would leave earlier points beyond the segment's end.
                if (r < maxDistance - tolerance)
                    return false;

                // The point must lie within the cone: not on the wrong side of low or of high in
                // the cross product's sense, and ahead of low rather than behind it.
                if (coneActive && (cross (low, v) < 0.0f || cross (v, high) < 0.0f || low.x * v.x + low.y * v.y <= 0.0f))
                    return false;

                // s is the sine of the half-angle under which a disc of the tolerance's radius
                // around p is seen from the anchor, c its cosine; with tolerance 1 and p at
                // distance 2 the cone spans 30 degrees either side of v.
                const float s = tolerance / r, c = std::sqrt (1.0f - s * s);
                const juce::Point<float> vLow (v.x * c + v.y * s, v.y * c - v.x * s);   // v turned by -asin (s)
                const juce::Point<float> vHigh (v.x * c - v.y * s, v.y * c + v.x * s);  // v turned by +asin (s)

                // The first far point sets the cone; each later one can only narrow it, each edge
                // taking the new bound when that lies inside the old one, so the segment from the
                // anchor in any remaining direction passes within the tolerance of every far point
                // of the run.
                if (! coneActive)
                {
                    low = vLow;
                    high = vHigh;
                    coneActive = true;
                }
                else
                {
                    if (cross (low, vLow) > 0.0f)  low = vLow;
                    if (cross (vHigh, high) > 0.0f) high = vHigh;
                }

                // The farthest distance reached, which the turning-back tests above compare
                // against.
                maxDistance = std::max (maxDistance, r);
                return true;
            }

            const float tolerance;
            Polyline& out;
            // anchor starts the current run and last is the newest accepted point; low and high
            // are the cone's edges as unnormalised direction vectors, used only through cross and
            // dot products.
            juce::Point<float> anchor, last, low, high;
            bool hasAnchor = false, hasLast = false, coneActive = false;
            float maxDistance = 0.0f;
        };
    }

    // Replaces each inner vertex by a quadratic fillet, flattens the fillets into points and
    // streams everything through a Thinner, so the result follows the rounded shape with fewer
    // points. An empty input gives an empty result and a single point comes back alone; with two
    // points the loop is skipped and both come out.
    Polyline roundedPolyline (const std::vector<juce::Point<float>>& v, float cornerRadius, float tolerance)
    {
        Polyline out;
        if (v.empty())
            return out;

        Thinner thinner (tolerance, out);
        thinner.add (v[0]);

        if (v.size() == 1)
        {
            thinner.finish();
            return out;
        }

        // The fillets are flattened to half the tolerance the thinner works with.
        const float curveTolerance = tolerance * 0.5f;

        // Each inner vertex: the line into it stops short by up to the radius (at most half the
        // segment), and a quadratic with the vertex as control point leads onto the next line.
        juce::Point<float> pending = v[1]; // end of the line most recently added, not yet passed on

        for (size_t j = 1; j + 1 < v.size(); ++j)
        {
            const auto start = v[j - 1], join = v[j], end = v[j + 1];

            const float len1 = start.getDistanceFrom (join);
            if (len1 > 0.0f)
            {
                // Capped at half the segment so the fillets at its two ends never overlap: with
                // radius 4 on a segment of length 6, 4 / 6 becomes 0.5 and the fillet begins 3
                // from the vertex. A zero-length segment leaves pending at the vertex itself, set
                // on the previous pass.
                const float proportion = std::min (0.5f, cornerRadius / len1);
                pending = join - (join - start) * proportion;
            }

            // The straight line reaching the start of the fillet, or the vertex when there is
            // none.
            thinner.add (pending);

            const float len2 = end.getDistanceFrom (join);
            // A repeated point gives no fillet here; the next pass starts from the same vertex.
            if (len2 > 0.0f)
            {
                const float proportion = std::min (0.5f, cornerRadius / len2);
                const auto p0 = pending, p2 = join + (end - join) * proportion;

                // Distance of the curve's middle from its chord: |p0 - 2 join + p2| / 4.
                const float deviation = (p0 - join * 2.0f + p2).getDistanceFromOrigin() * 0.25f;
                // The gap between a parabola and its chord falls with the square of the number of
                // steps, hence the square root: a deviation of 2 with a curve tolerance of 0.125
                // gives sqrt (16) = 4 steps.
                const int steps = deviation > curveTolerance ? (int) std::ceil (std::sqrt (deviation / curveTolerance)) : 1;

                // Only the inner samples: p0 was added above and p2 is added after the loop.
                for (int i = 1; i < steps; ++i)
                {
                    const float t = (float) i / (float) steps, u = 1.0f - t;
                    thinner.add (p0 * (u * u) + join * (2.0f * u * t) + p2 * (t * t));
                }

                thinner.add (p2);
            }

            // Overwritten on the next pass when that segment has length; otherwise, and after the
            // last pass, it is the vertex itself.
            pending = end;
        }

        // pending is now the last input point.
        thinner.add (pending);
        thinner.finish();
        return out;
    }

    bool useWideVectors (bool wanted) noexcept
    {
        // Can only turn the AVX2 loops on where the processor has AVX2; the return value is the
        // state that now holds, and the setting is shared by every kernel in this file across the
        // process.
        wideVectorsWanted() = wanted && processorHasAvx2();
        return wideVectorsWanted();
    }

    // Same nesting and point order as the input, each point mapped by the transform.
    Polylines transformed (const Polylines& lines, const juce::AffineTransform& transform)
    {
        Polylines out (lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            out[i].reserve (lines[i].size());
            for (auto p : lines[i])
                out[i].push_back (p.transformedBy (transform));
        }
        return out;
    }

    //==============================================================================================
    namespace
    {
        // The values and per-row spans of a field being stamped, in either orientation.
        struct StampGrid
        {
            std::uint16_t* values;
            int width, height;
            std::pair<int, int>* spans;
            float limit, scale;
        };

       #if TARNWELL_GLOW_SSE
        // Each stored index becomes the smaller of it and the new one: eight indices, or four.
        inline void keepNearer (std::uint16_t* out, __m128i indices) noexcept
        {
            // Unaligned loads and stores, so rows need no particular alignment; the minimum is
            // taken on signed 16-bit lanes.
            auto* target = reinterpret_cast<__m128i*> (out);
            _mm_storeu_si128 (target, _mm_min_epi16 (_mm_loadu_si128 (target), indices));
        }

        inline void keepNearerFour (std::uint16_t* out, __m128i indices) noexcept
        {
            auto* target = reinterpret_cast<__m128i*> (out);
            // Only the low 64 bits are read and written, so the pixels after these four are left
            // alone; callers reach here when fewer than eight remain.
            _mm_storel_epi64 (target, _mm_min_epi16 (_mm_loadl_epi64 (target), indices));
        }
       #endif

       #if TARNWELL_GLOW_AVX2
        // The interior rows of an upright segment (below), sixteen pixels at a time, with the same
        // arithmetic as the SSE2 loop: out[x] = min (out[x], index of k e^2), e rising by one per
        // pixel from `start`. Returns where it stopped.
        TARNWELL_AVX2_FUNCTION int uprightRunWide (std::uint16_t* out, int x, int xEnd, float start, float k, float ceilingValue)
        {
            // Lane i starts at e = start + i; the second half of each sixteen runs eight ahead.
            const __m256 lanes = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f), eight = _mm256_set1_ps (8.0f);
            const __m256 vk = _mm256_set1_ps (k), half = _mm256_set1_ps (0.5f), ceiling = _mm256_set1_ps (ceilingValue);
            __m256 e = _mm256_add_ps (_mm256_set1_ps (start), lanes);

            // Stops while fewer than sixteen pixels up to xEnd (inclusive) remain, leaving them to
            // the SSE2 and plain loops.
            for (; x + 15 <= xEnd; x += 16)
            {
                const __m256 next = _mm256_add_ps (e, eight);
                // Adding 0.5 before the truncating conversion rounds the non-negative products to
                // nearest, and the minimum caps them at the ceiling before the 32-to-16-bit pack.
                const __m256i low = _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (e, e), vk), half), ceiling));
                const __m256i high = _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (next, next), vk), half), ceiling));
                // The pack works within each 128-bit half: the quadwords go back into pixel order.
                const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (low, high), 0xd8);
                auto* target = reinterpret_cast<__m256i*> (out + x);
                _mm256_storeu_si256 (target, _mm256_min_epi16 (_mm256_loadu_si256 (target), packed));
                e = _mm256_add_ps (next, eight);
            }

            return x;
        }

        // The other rows of a segment (below), sixteen pixels at a time: each half of eight with the
        // SSE2 loop's arithmetic and its choice of formula. Returns where it stopped.
        struct RowOfSegment
        {
            // startX is the first pixel centre's x relative to a.x, py the row centre's y relative
            // to a.y; insideFrom to insideTo are the columns whose pixels project inside the
            // segment.
            float startX, py, dx, dy, inverseLength, scale;
            int insideFrom, insideTo;
        };

        // Lambdas would not inherit the target: the two formulas as functions of their own.
        struct SegmentLanes
        {
            // slope and offset give the projection parameter t = px slope + offset; across is py
            // dx and inverse is scale over the squared length, for the perpendicular formula.
            __m256 zero, one, half, ceiling, vdx, vdy, vpy, vscale, slope, offset, across, inverse;
        };

        TARNWELL_AVX2_FUNCTION inline __m256i indicesWide (const SegmentLanes& k, __m256 p)
        {
            // t is clamped to 0..1, so pixels beyond an end measure to that end point.
            const __m256 t = _mm256_min_ps (_mm256_max_ps (_mm256_add_ps (_mm256_mul_ps (p, k.slope), k.offset), k.zero), k.one);
            const __m256 ex = _mm256_sub_ps (p, _mm256_mul_ps (t, k.vdx));
            const __m256 ey = _mm256_sub_ps (k.vpy, _mm256_mul_ps (t, k.vdy));
            const __m256 d2 = _mm256_add_ps (_mm256_mul_ps (ex, ex), _mm256_mul_ps (ey, ey));
            return _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_add_ps (_mm256_mul_ps (d2, k.vscale), k.half), k.ceiling));
        }

        TARNWELL_AVX2_FUNCTION inline __m256i perpendicularIndicesWide (const SegmentLanes& k, __m256 p)
        {
            // px dy - py dx is the cross product, the length times the perpendicular distance;
            // squaring and multiplying by scale over the squared length gives the index.
            const __m256 e = _mm256_sub_ps (_mm256_mul_ps (p, k.vdy), k.across);
            return _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (e, e), k.inverse), k.half), k.ceiling));
        }

        TARNWELL_AVX2_FUNCTION int generalRunWide (std::uint16_t* out, int x, int xEnd, const RowOfSegment& r)
        {
            const __m256 lanes = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f), eight = _mm256_set1_ps (8.0f);
            const SegmentLanes k { _mm256_setzero_ps(), _mm256_set1_ps (1.0f), _mm256_set1_ps (0.5f),
                                   _mm256_set1_ps ((float) DistanceField::farAway),
                                   _mm256_set1_ps (r.dx), _mm256_set1_ps (r.dy), _mm256_set1_ps (r.py), _mm256_set1_ps (r.scale),
                                   _mm256_set1_ps (r.dx * r.inverseLength), _mm256_set1_ps (r.py * r.dy * r.inverseLength),
                                   _mm256_set1_ps (r.py * r.dx), _mm256_set1_ps (r.scale * r.inverseLength) };
            __m256 px = _mm256_add_ps (_mm256_set1_ps (r.startX), lanes);

            for (; x + 15 <= xEnd; x += 16)
            {
                const __m256 next = _mm256_add_ps (px, eight);
                // The shorter formula is used only when all eight pixels of a half are inside the
                // range; a half that straddles its ends takes the general formula, which measures
                // the same distance for the pixels inside.
                const __m256i low = x >= r.insideFrom && x + 7 <= r.insideTo ? perpendicularIndicesWide (k, px) : indicesWide (k, px);
                const __m256i high = x + 8 >= r.insideFrom && x + 15 <= r.insideTo ? perpendicularIndicesWide (k, next) : indicesWide (k, next);
                const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (low, high), 0xd8);
                auto* target = reinterpret_cast<__m256i*> (out + x);
                _mm256_storeu_si256 (target, _mm256_min_epi16 (_mm256_loadu_si256 (target), packed));
                px = _mm256_add_ps (next, eight);
            }

            return x;
        }
       #endif

        // One segment into a grid, in the grid's own pixel coordinates: pixel (x, y) has its centre at
        // (x + 0.5, y + 0.5).
        void stampSegment (const StampGrid& grid, juce::Point<float> a, juce::Point<float> b)
        {
            const int w = grid.width, h = grid.height;
            const float limit = grid.limit, scale = grid.scale;
            constexpr auto farAway = DistanceField::farAway;

            const auto d = b - a;
            const float lengthSquared = d.x * d.x + d.y * d.y;
            // Despite its name this is one over the squared length; a zero-length segment gets 0,
            // so t stays 0 and every pixel measures to a, which stamps a dot.
            const float inverseLength = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;

            // Rows whose centres can lie within the limit of the segment's vertical extent,
            // rounded outward and clipped to the grid: a.y 10, b.y 20 and limit 3 give rows 6 to
            // 23.
            const int yStart = std::max (0, floorToInt (std::min (a.y, b.y) - limit - 0.5f));
            const int yEnd = std::min (h - 1, ceilToInt (std::max (a.y, b.y) + limit - 0.5f));

            // Any measurable vertical extent lets rows be cut to the part of the segment within
            // reach below; a horizontal segment instead keeps or skips whole rows.
            const bool steep = std::abs (d.y) > 1.0e-6f;
            const float inverseDy = steep ? 1.0f / d.y : 0.0f;

            // A segment steeper than 45 degrees: on rows where every pixel within reach projects inside
            // it, the distance is the perpendicular one, k (px - c)^2 with c moving along the row by
            // dx/dy per row. Dense traces consist mostly of such rows.
            const bool upright = std::abs (d.y) > std::abs (d.x);
            const float dxdy = upright ? d.x * inverseDy : 0.0f;
            const float perpendicular = upright ? scale * d.y * d.y * inverseLength : 0.0f;
            // halfWidth is how far along a row the band within the limit of the line reaches
            // either side of the crossing: d = (3, 4) and limit 2 give 2 x 5 / 4 = 2.5.
            // perpendicular turns a horizontal offset e into the index, since the distance to the
            // line is e |dy| / |d|.
            const float halfWidth = upright ? limit * std::sqrt (lengthSquared) / std::abs (d.y) : 0.0f;

            // Those rows, found once: the visited columns (the reach, whole groups of four and the
            // rounding to pixels, at most halfWidth + 5 from the crossing) project at u -+ e, u being
            // the row's crossing on the segment, from 0 to 1.
            int interiorStart = 1, interiorEnd = 0;
            if (upright)
            {
                const float e = (halfWidth + 5.0f) * std::abs (d.x) * inverseLength;
                const float u0 = a.y + e * d.y, u1 = a.y + (1.0f - e) * d.y; // rows' centres at u = e and u = 1 - e
                // e is the margin in segment parameter units; from 0.5 on no row qualifies and
                // interiorStart stays above interiorEnd.
                if (e < 0.5f)
                {
                    // A row is dropped at each end as margin.
                    interiorStart = ceilToInt (std::min (u0, u1) - 0.5f) + 1;
                    interiorEnd = floorToInt (std::max (u0, u1) - 0.5f) - 1;
                }
            }

           #if TARNWELL_GLOW_SSE
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), four = _mm_set1_ps (4.0f);
            const __m128 vdx = _mm_set1_ps (d.x), vdy = _mm_set1_ps (d.y), vscale = _mm_set1_ps (scale);
            const __m128 half = _mm_set1_ps (0.5f), ceiling = _mm_set1_ps ((float) farAway);
            const __m128 slope = _mm_set1_ps (d.x * inverseLength), vk = _mm_set1_ps (perpendicular);
            const __m128 lanes = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
           #endif

            for (int y = yStart; y <= yEnd; ++y)
            {
                const float cy = (float) y + 0.5f;
                const float py = cy - a.y;
                std::uint16_t* out = grid.values + (size_t) y * (size_t) w;

                if (upright && y >= interiorStart && y <= interiorEnd)
                {
                    const float c = py * dxdy; // where the segment's line crosses this row, from a.x
                    // xEnd is extended so the run covers whole groups of four, then clipped:
                    // xStart 10 with the band ending at 15 gives 5 | 3 = 7, so columns 10 to 17,
                    // eight pixels.
                    const int xStart = std::max (0, floorToInt (a.x + c - halfWidth - 0.5f));
                    const int xEnd = std::min (w - 1, xStart + ((ceilToInt (a.x + c + halfWidth - 0.5f) - xStart) | 3));

                    // The whole band lies left or right of the grid.
                    if (xStart > xEnd)
                        continue;

                    // Spans are half-open, hence xEnd + 1; reset relies on them covering every
                    // pixel written.
                    grid.spans[y].first = std::min (grid.spans[y].first, xStart);
                    grid.spans[y].second = std::max (grid.spans[y].second, xEnd + 1);
                    int x = xStart;

                   #if TARNWELL_GLOW_AVX2
                    if (wide())
                        x = uprightRunWide (out, x, xEnd, (float) x + 0.5f - a.x - c, perpendicular, (float) farAway);
                   #endif

                   #if TARNWELL_GLOW_SSE
                    // Recomputed from x, which the AVX2 loop may have advanced.
                    __m128 px = _mm_add_ps (_mm_set1_ps ((float) x + 0.5f - a.x - c), lanes);

                    auto indices = [&] (__m128 e)
                    {
                        const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (e, e), vk), half);
                        return _mm_cvttps_epi32 (_mm_min_ps (v, ceiling));
                    };

                    for (; x + 7 <= xEnd; x += 8)
                    {
                        const __m128 next = _mm_add_ps (px, four);
                        keepNearer (out + x, _mm_packs_epi32 (indices (px), indices (next)));
                        px = _mm_add_ps (next, four);
                    }

                    if (x + 3 <= xEnd)
                    {
                        // Both halves come from the same four pixels; only the low four indices
                        // are stored.
                        keepNearerFour (out + x, _mm_packs_epi32 (indices (px), indices (px)));
                        x += 4;
                    }
                   #endif

                    for (; x <= xEnd; ++x)
                    {
                        const float e = (float) x + 0.5f - a.x - c;
                        out[x] = std::min (out[x], (std::uint16_t) std::min (e * e * perpendicular + 0.5f, (float) farAway));
                    }
                    // Rows handled here skip the general path below.
                    continue;
                }

                // The part of the segment within reach of this row bounds the columns to visit.
                float t0 = 0.0f, t1 = 1.0f;
                if (steep)
                {
                    // t0 and t1 are where the segment comes within the limit of the row centre
                    // vertically, swapped for a falling segment and clipped to the segment: a.y 0,
                    // dy 10, row centre 12.5 and limit 3 give 0.95 and 1.55, then 1; an empty
                    // range means the row is beyond both ends' reach.
                    t0 = ((cy - limit) - a.y) * inverseDy;
                    t1 = ((cy + limit) - a.y) * inverseDy;
                    if (t0 > t1)
                        std::swap (t0, t1);
                    t0 = std::max (t0, 0.0f);
                    t1 = std::min (t1, 1.0f);
                    if (t0 > t1)
                        continue;
                }
                else if (std::abs (py) > limit)
                {
                    // A horizontal segment's rows are either all in reach or out of it.
                    continue;
                }

                // The columns reachable from that part of the segment, widened by the limit.
                const float xa = a.x + d.x * t0, xb = a.x + d.x * t1;
                const int xStart = std::max (0, floorToInt (std::min (xa, xb) - limit - 0.5f));
                int xEnd = std::min (w - 1, ceilToInt (std::max (xa, xb) + limit - 0.5f));

                // Whole groups of four: extra pixels just get their true distance.
                xEnd = std::min (w - 1, xStart + ((xEnd - xStart) | 3));

                int x = xStart;

                grid.spans[y].first = std::min (grid.spans[y].first, xStart);
                grid.spans[y].second = std::max (grid.spans[y].second, xEnd + 1);

               #if TARNWELL_GLOW_SSE
                {
                    // t = clamp ((p - a) . d / |d|^2, 0, 1), e = (p - a) - t d; stored: min (old, index of |e|^2).
                    const __m128 vpy = _mm_set1_ps (py), offset = _mm_set1_ps (py * d.y * inverseLength);
                    // Pixel centres relative to a.x, the four lanes one pixel apart.
                    __m128 px = _mm_add_ps (_mm_set1_ps ((float) x + 0.5f - a.x), lanes);

                    auto indices = [&] (__m128 p)
                    {
                        const __m128 t = _mm_min_ps (_mm_max_ps (_mm_add_ps (_mm_mul_ps (p, slope), offset), zero), one);
                        const __m128 ex = _mm_sub_ps (p, _mm_mul_ps (t, vdx));
                        const __m128 ey = _mm_sub_ps (vpy, _mm_mul_ps (t, vdy));
                        const __m128 d2 = _mm_add_ps (_mm_mul_ps (ex, ex), _mm_mul_ps (ey, ey));
                        return _mm_cvttps_epi32 (_mm_min_ps (_mm_add_ps (_mm_mul_ps (d2, vscale), half), ceiling));
                    };

                    // Where every pixel projects inside the segment (t from 0 to 1), only the
                    // perpendicular distance counts: (px dy - py dx)^2 / |d|^2, fewer operations.
                    int insideFrom = xEnd + 1, insideTo = xEnd;
                    if (std::abs (d.x) > 1.0e-6f)
                    {
                        // t lies in 0..1 exactly between these two x offsets, where t = (px dx +
                        // py dy) / |d|^2 reaches 0 and 1; they are turned back into pixel indices
                        // through the pixel-centre offset.
                        const float p0 = -py * d.y / d.x, p1 = (lengthSquared - py * d.y) / d.x;
                        insideFrom = ceilToInt (std::min (p0, p1) + a.x - 0.5f);
                        insideTo = floorToInt (std::max (p0, p1) + a.x - 0.5f);
                    }
                    else if (const float t = py * d.y * inverseLength; lengthSquared > 0.0f && t >= 0.0f && t <= 1.0f)
                    {
                        // With no horizontal extent t is the same for every pixel of the row, so
                        // the whole row is inside when t is within 0..1; otherwise insideFrom
                        // stays past xEnd and no group qualifies.
                        insideFrom = xStart;
                    }

                   #if TARNWELL_GLOW_AVX2
                    if (wide())
                    {
                        x = generalRunWide (out, x, xEnd, { (float) x + 0.5f - a.x, py, d.x, d.y, inverseLength, scale, insideFrom, insideTo });
                        // Restarted from the column the AVX2 loop reached.
                        px = _mm_add_ps (_mm_set1_ps ((float) x + 0.5f - a.x), lanes);
                    }
                   #endif

                    const __m128 across = _mm_set1_ps (py * d.x), inverse = _mm_set1_ps (scale * inverseLength);

                    auto perpendicularIndices = [&] (__m128 p)
                    {
                        const __m128 e = _mm_sub_ps (_mm_mul_ps (p, vdy), across);
                        return _mm_cvttps_epi32 (_mm_min_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (e, e), inverse), half), ceiling));
                    };

                    for (; x + 7 <= xEnd; x += 8)
                    {
                        const __m128 next = _mm_add_ps (px, four);
                        // Each group of eight takes the shorter formula only when all its pixels
                        // are inside.
                        const bool inside = x >= insideFrom && x + 7 <= insideTo;
                        const __m128i packed = inside ? _mm_packs_epi32 (perpendicularIndices (px), perpendicularIndices (next))
                                                      : _mm_packs_epi32 (indices (px), indices (next));
                        keepNearer (out + x, packed);
                        px = _mm_add_ps (next, four);
                    }

                    if (x + 3 <= xEnd)
                    {
                        // The remaining group of four always uses the general formula, correct
                        // inside and outside.
                        keepNearerFour (out + x, _mm_packs_epi32 (indices (px), indices (px)));
                        x += 4;
                    }
                }
               #endif

                // Without SSE2 this loop handles every column of the row.
                for (; x <= xEnd; ++x)
                {
                    const float px = (float) x + 0.5f - a.x;
                    const float t = std::min (std::max ((px * d.x + py * d.y) * inverseLength, 0.0f), 1.0f);
                    const float ex = px - t * d.x, ey = py - t * d.y;
                    // Rounded to nearest and capped at farAway before the cast to 16 bits.
                    const auto index = (std::uint16_t) std::min ((ex * ex + ey * ey) * scale + 0.5f, (float) farAway);
                    out[x] = std::min (out[x], index);
                }
            }
        }

        //==============================================================================================

        // Whether stamping the segment would lower no index by more than the tolerance allows: at
        // the four pixel centres around points of it at most two pixels apart, the grid is no
        // farther than the segment plus the tolerance (a curve the grid holds bends far less
        // between such points). A trace that retraces itself (a periodic tone in an X-Y plot)
        // draws the same pixels over and over; those passes are skipped at this cost.
        bool coveredAlready (const StampGrid& grid, juce::Point<float> a, juce::Point<float> b, float tolerance)
        {
            const auto d = b - a;
            const float length = std::sqrt (d.x * d.x + d.y * d.y);
            // A zero-length segment is always stamped.
            if (length <= 0.0f)
                return false;

            // The distance to the segment's line stands for the distance to the segment: never
            // larger, so the test only grows stricter.
            const float nx = -d.y / length, ny = d.x / length;
            // Samples at most two pixels apart, both ends included: length 5 gives 3 steps and 4
            // samples about 1.67 apart.
            const int steps = std::max (1, ceilToInt (length * 0.5f));

           #if TARNWELL_GLOW_SSE
            // The four centres in the order top left, top right, bottom left, bottom right.
            const __m128 offsets = _mm_setr_ps (0.0f, nx, ny, nx + ny);
            // Clearing the sign bit gives the absolute value of each lane.
            const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            const __m128 vtolerance = _mm_set1_ps (tolerance), vscale = _mm_set1_ps (grid.scale);
           #endif

            for (int i = 0; i <= steps; ++i)
            {
                const auto q = a + d * ((float) i / (float) steps);
                // x0, y0 is the top-left of the four pixel centres around q; a block reaching
                // outside the grid stops the test and the segment is stamped.
                const int x0 = floorToInt (q.x - 0.5f), y0 = floorToInt (q.y - 0.5f);
                if (x0 < 0 || y0 < 0 || x0 + 1 >= grid.width || y0 + 1 >= grid.height)
                    return false;

                const std::uint16_t* top = grid.values + (size_t) y0 * (size_t) grid.width + (size_t) x0;
                const std::uint16_t* bottom = top + grid.width;
                // e is the signed distance of the top-left centre from the segment's line; one
                // pixel right adds nx and one down adds ny, which gives the other three.
                const float e = ((float) x0 + 0.5f - a.x) * nx + ((float) y0 + 0.5f - a.y) * ny;

               #if TARNWELL_GLOW_SSE
                // memcpy reads each pair of adjacent 16-bit indices as one 32-bit word without
                // alignment assumptions.
                std::uint32_t upper, lower;
                std::memcpy (&upper, top, sizeof (upper));
                std::memcpy (&lower, bottom, sizeof (lower));
                const __m128i pair = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) upper), _mm_cvtsi32_si128 ((int) lower));
                // The four indices widened to float, in the same order as offsets.
                const __m128 held = _mm_cvtepi32_ps (_mm_unpacklo_epi16 (pair, _mm_setzero_si128()));
                const __m128 allowed = _mm_add_ps (_mm_and_ps (_mm_add_ps (_mm_set1_ps (e), offsets), magnitude), vtolerance);
                // A held index above the square of (distance plus tolerance) in index units means
                // stamping would lower it by more than the tolerance allows, so the segment must
                // be stamped.
                if (_mm_movemask_ps (_mm_cmpgt_ps (held, _mm_mul_ps (_mm_mul_ps (allowed, allowed), vscale))) != 0)
                    return false;
               #else
                const float held[4] = { (float) top[0], (float) top[1], (float) bottom[0], (float) bottom[1] };
                const float across[4] = { e, e + nx, e + ny, e + nx + ny };

                for (int k = 0; k < 4; ++k)
                {
                    const float allowed = std::abs (across[k]) + tolerance;
                    if (held[k] > allowed * allowed * grid.scale)
                        return false;
                }
               #endif
            }

            return true;
        }

        // toGrid maps each point into the grid's coordinates, shifted and possibly transposed; the
        // coverage test runs only with a positive merge tolerance.
        template <typename ToGrid>
        void stampAll (const StampGrid& grid, const Polylines& lines, float mergeTolerance, ToGrid toGrid)
        {
            for (const auto& line : lines)
            {
                // A one-point line is stamped as a zero-length segment, which marks a dot.
                if (line.size() == 1)
                    stampSegment (grid, toGrid (line[0]), toGrid (line[0]));

                for (size_t i = 1; i < line.size(); ++i)
                {
                    const auto a = toGrid (line[i - 1]), b = toGrid (line[i]);
                    if (! (mergeTolerance > 0.0f && coveredAlready (grid, a, b, mergeTolerance)))
                        stampSegment (grid, a, b);
                }
            }
        }

        // Rough cost of stamping segments row by row: lines visited times the groups on each.
        float stampCost (float along, float across, float reach) noexcept
        {
            // Rows visited (the cross extent plus the reach on both sides) times the work per row
            // (a fixed part plus groups of eight along it): along 100, across 2, reach 4 costs (2
            // + 8) x (2 + 13.5) = 155 by rows against (100 + 8) x (2 + 1.25) = 351 by columns.
            return (across + 2.0f * reach) * (2.0f + (along + 2.0f * reach) * 0.125f);
        }
    }

    // Sets the reach and index scale for the next batches and empties the grid: a new size
    // reallocates values at farAway and drops the transposed grid, while the same size only
    // refills the spans written since the last reset, so a moved area of equal size reuses the
    // buffer.
    void DistanceField::reset (juce::Rectangle<int> newArea, float maxDistance, float indexScale)
    {
        limit = maxDistance;
        scale = indexScale;

        if (newArea.getWidth() != area.getWidth() || newArea.getHeight() != area.getHeight() || values.empty())
        {
            // A negative size product is clamped to zero.
            values.assign ((size_t) std::max (0, newArea.getWidth() * newArea.getHeight()), farAway);
            transposed.clear();
        }
        else
        {
            // Only the spans written since the last reset hold anything but farAway.
            for (size_t y = 0; y < spans.size(); ++y)
                if (spans[y].first < spans[y].second)
                    std::fill (values.begin() + (std::ptrdiff_t) (y * (size_t) area.getWidth()) + spans[y].first,
                               values.begin() + (std::ptrdiff_t) (y * (size_t) area.getWidth()) + spans[y].second, farAway);
        }

        area = newArea;
        // Every row starts with the empty span (width, 0), which the first stamp's min and max
        // replace.
        spans.assign ((size_t) std::max (0, area.getHeight()), { area.getWidth(), 0 });
    }

    // Needs reset first, which sizes the spans; an empty area ignores the batch.
    void DistanceField::add (const Polylines& lines, float mergeTolerance)
    {
        const int w = area.getWidth(), h = area.getHeight();
        if (w <= 0 || h <= 0)
            return;

        const auto origin = area.getPosition().toFloat();

        // Tall, narrow strokes (a dense trace over time) cost far less column by column, where each
        // stays long along the stamped lines: such a batch goes into a transposed grid, then back.
        float byRows = 0.0f, byColumns = 0.0f;
        for (const auto& line : lines)
            for (size_t i = 1; i < line.size(); ++i)
            {
                const auto d = line[i] - line[i - 1];
                byRows += stampCost (std::abs (d.x), std::abs (d.y), limit);
                byColumns += stampCost (std::abs (d.y), std::abs (d.x), limit);
            }

        // The transpose back costs about a sixteenth per pixel of the area: a 200 by 100 area adds
        // 1250, and columns must still come under 80 percent of the cost by rows.
        if (byColumns + (float) (w * h) * 0.0625f < 0.8f * byRows)
        {
            addTransposed (lines, mergeTolerance);
            return;
        }

        // The lines are in the same coordinates as the area; toGrid makes them relative to its
        // origin.
        stampAll ({ values.data(), w, h, spans.data(), limit, scale }, lines, mergeTolerance,
                  [origin] (juce::Point<float> p) { return p - origin; });
    }

    // The transposed grid is h wide and w tall and holds farAway between batches, since the merge
    // below resets every block it reads; it is allocated on first use or after reset dropped it.
    void DistanceField::addTransposed (const Polylines& lines, float mergeTolerance)
    {
        const int w = area.getWidth(), h = area.getHeight();

        // Column x of the area is row x of the transposed grid.
        if (transposed.size() != values.size())
            transposed.assign (values.size(), farAway);
        // Column spans of this batch only, starting empty.
        columnSpans.assign ((size_t) w, { h, 0 });

        stampAll ({ transposed.data(), h, w, columnSpans.data(), limit, scale }, lines, mergeTolerance,
                  [origin = area.getPosition().toFloat()] (juce::Point<float> p) { return juce::Point<float> (p.y - origin.y, p.x - origin.x); });

        // The box the batch reached, in area coordinates.
        int x0 = w, x1 = 0, y0 = h, y1 = 0;
        for (int x = 0; x < w; ++x)
        {
            const auto span = columnSpans[(size_t) x];
            if (span.first >= span.second)
                continue;
            x0 = std::min (x0, x);
            x1 = x + 1;
            y0 = std::min (y0, span.first);
            y1 = std::max (y1, span.second);
        }

        // A batch that touched no column leaves values alone.
        if (x0 >= x1)
            return;

        // Blocks of eight by eight: transposed back and merged, the transposed grid left at farAway.
        x0 &= ~7;
        // Aligned down to eight; pixels of a block beyond the box are still farAway in the
        // transposed grid, so merging them changes nothing.
        y0 &= ~7;

        for (int by = y0; by < y1; by += 8)
        {
            for (int bx = x0; bx < x1; bx += 8)
            {
               #if TARNWELL_GLOW_SSE
                // Blocks cut by the right or bottom edge go to the plain loop below.
                if (bx + 8 <= w && by + 8 <= h)
                {
                    __m128i r[8];
                    for (int i = 0; i < 8; ++i)
                    {
                        // Transposed row bx + i is area column bx + i; eight of its values, rows
                        // by to by + 7, are read and at once reset to farAway.
                        auto* source = reinterpret_cast<__m128i*> (transposed.data() + (size_t) (bx + i) * (size_t) h + (size_t) by);
                        r[i] = _mm_loadu_si128 (source);
                        _mm_storeu_si128 (source, _mm_set1_epi16 ((short) farAway));
                    }

                    // Three rounds of unpacking (16-, 32- and 64-bit) transpose the eight by eight
                    // block: c[j] ends up as area row by + j, columns bx to bx + 7.
                    const __m128i t0 = _mm_unpacklo_epi16 (r[0], r[1]), t1 = _mm_unpackhi_epi16 (r[0], r[1]);
                    const __m128i t2 = _mm_unpacklo_epi16 (r[2], r[3]), t3 = _mm_unpackhi_epi16 (r[2], r[3]);
                    const __m128i t4 = _mm_unpacklo_epi16 (r[4], r[5]), t5 = _mm_unpackhi_epi16 (r[4], r[5]);
                    const __m128i t6 = _mm_unpacklo_epi16 (r[6], r[7]), t7 = _mm_unpackhi_epi16 (r[6], r[7]);
                    const __m128i u0 = _mm_unpacklo_epi32 (t0, t2), u1 = _mm_unpackhi_epi32 (t0, t2);
                    const __m128i u2 = _mm_unpacklo_epi32 (t1, t3), u3 = _mm_unpackhi_epi32 (t1, t3);
                    const __m128i u4 = _mm_unpacklo_epi32 (t4, t6), u5 = _mm_unpackhi_epi32 (t4, t6);
                    const __m128i u6 = _mm_unpacklo_epi32 (t5, t7), u7 = _mm_unpackhi_epi32 (t5, t7);
                    const __m128i c[8] = { _mm_unpacklo_epi64 (u0, u4), _mm_unpackhi_epi64 (u0, u4),
                                           _mm_unpacklo_epi64 (u1, u5), _mm_unpackhi_epi64 (u1, u5),
                                           _mm_unpacklo_epi64 (u2, u6), _mm_unpackhi_epi64 (u2, u6),
                                           _mm_unpacklo_epi64 (u3, u7), _mm_unpackhi_epi64 (u3, u7) };

                    for (int j = 0; j < 8; ++j)
                    {
                        auto* target = reinterpret_cast<__m128i*> (values.data() + (size_t) (by + j) * (size_t) w + (size_t) bx);
                        _mm_storeu_si128 (target, _mm_min_epi16 (_mm_loadu_si128 (target), c[j]));
                    }
                    continue;
                }
               #endif

                // Edge blocks, and every block without SSE2, clipped to the area.
                for (int x = bx; x < std::min (bx + 8, w); ++x)
                    for (int y = by; y < std::min (by + 8, h); ++y)
                    {
                        auto& source = transposed[(size_t) x * (size_t) h + (size_t) y];
                        auto& target = values[(size_t) y * (size_t) w + (size_t) x];
                        target = std::min (target, source);
                        source = farAway;
                    }
            }
        }

        // The spans cover every pixel the merge could have lowered, rounded to the blocks and
        // clipped; they may include pixels still at farAway, which costs only time in reset and
        // compositing.
        for (int y = y0; y < std::min (y1 + 8, h); ++y)
        {
            spans[(size_t) y].first = std::min (spans[(size_t) y].first, x0);
            spans[(size_t) y].second = std::max (spans[(size_t) y].second, std::min (w, (x1 + 7) & ~7));
        }
    }

    // Half a pixel beyond the widest half width, where the one-pixel antialiased edge in build
    // ends; no layers give 0.
    float StrokeStack::reachOf (const std::vector<StrokeLayer>& layers) noexcept
    {
        float reach = 0.0f;
        for (const auto& layer : layers)
            reach = std::max (reach, layer.halfWidth + 0.5f);
        return reach;
    }

    float StrokeStack::indexScaleFor (float reach) noexcept
    {
        // At most 64 steps per square pixel, fewer when reach squared times 64 would pass 32000,
        // so indices stay within signed 16 bits: reach 10 keeps 64 (6400), reach 30 gets about
        // 35.6. A reach under 1 counts as 1.
        return std::min (64.0f, 32000.0f / std::max (reach * reach, 1.0f));
    }

    // Skipped when a table exists and the layers (half width and colour) and reach are unchanged;
    // otherwise table[i] holds the premultiplied colour of all layers at distance sqrt (i /
    // scale).
    void StrokeStack::build (const std::vector<StrokeLayer>& layers, float minimumReach)
    {
        const auto same = [] (const StrokeLayer& x, const StrokeLayer& y) { return x.halfWidth == y.halfWidth && x.colour == y.colour; };
        const float newReach = std::max (reachOf (layers), minimumReach);

        if (! table.empty() && newReach == maxDistance
            && std::equal (layers.begin(), layers.end(), builtFrom.begin(), builtFrom.end(), same))
            return;

        builtFrom = layers;
        maxDistance = newReach;

        // Indexed by the squared distance, as the field holds it, so lookups need no square root:
        // 64 steps per square pixel, fewer only for reaches too wide for 16-bit indices.
        scale = indexScaleFor (maxDistance);
        // Two entries past the reach squared, so the last entry lies beyond every layer's edge and
        // is transparent, which compositeOver uses as its cutoff.
        const int entries = (int) std::ceil (maxDistance * maxDistance * scale) + 2;
        table.assign ((size_t) entries, juce::PixelARGB (0, 0, 0, 0));

        for (int i = 0; i < entries; ++i)
        {
            const float distance = std::sqrt ((float) i / scale);
            float r = 0.0f, g = 0.0f, b = 0.0f, alpha = 0.0f; // premultiplied, 0..1

            for (const auto& layer : layers)
            {
                // A stroke edge antialiased over one pixel.
                const float coverage = std::clamp (layer.halfWidth + 0.5f - distance, 0.0f, 1.0f);
                const float a = layer.colour.getFloatAlpha() * coverage;

                // Layers are composited in order, each over those before it, in premultiplied
                // form.
                r = layer.colour.getFloatRed() * a + r * (1.0f - a);
                g = layer.colour.getFloatGreen() * a + g * (1.0f - a);
                b = layer.colour.getFloatBlue() * a + b * (1.0f - a);
                alpha = a + alpha * (1.0f - a);
            }

            auto toByte = [] (float v) { return (juce::uint8) juce::roundToInt (std::clamp (v, 0.0f, 1.0f) * 255.0f); };
            table[(size_t) i] = juce::PixelARGB (toByte (alpha), toByte (r), toByte (g), toByte (b));
        }

        // The same entries with each byte widened to 16 bits, in memory order, for the vector path.
        wide.resize (table.size() * 4);
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto value = table[i].getNativeARGB();
            for (size_t c = 0; c < 4; ++c)
                wide[i * 4 + c] = (std::uint16_t) ((value >> (8 * c)) & 0xffu);
        }
    }

   #if TARNWELL_GLOW_AVX2
    namespace
    {
        // The loop of StrokeStack::compositeOver, eight pixels at a time with the SSE2 loop's
        // arithmetic: indices past the reach fetch its last entry, which is transparent.
        TARNWELL_AVX2_FUNCTION int strokeRowWide (juce::PixelARGB* line, const std::uint16_t* indices, int x, int xEnd,
                                                  const juce::PixelARGB* table, int reachIndex)
        {
            const __m128i reach8 = _mm_set1_epi16 ((short) reachIndex);
            const __m256i full = _mm256_set1_epi16 (256);
            constexpr int a = juce::PixelARGB::indexA;
            // Gathered as 32-bit words (the pixels are packed, so the compiler wants it said).
            const void* const tableWords = table;

            for (; x + 8 <= xEnd; x += 8)
            {
                const __m128i group = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (indices + x));
                // Indices compare as signed 16-bit; a group with none below the reach is left
                // untouched.
                if (_mm_movemask_epi8 (_mm_cmplt_epi16 (group, reach8)) == 0)
                    continue;

                // The minimum clamps indices to reachIndex so the gather stays within the table.
                const __m256i at = _mm256_cvtepu16_epi32 (_mm_min_epu16 (group, reach8));
                // Scale 4: one four-byte table entry per index.
                const __m256i colours = _mm256_i32gather_epi32 (static_cast<const int*> (tableWords), at, 4);
                // Each four pixels are widened to 16-bit channels, and the shuffles copy each
                // pixel's alpha into all four of its channels.
                const __m256i c0 = _mm256_cvtepu8_epi16 (_mm256_castsi256_si128 (colours));
                const __m256i c1 = _mm256_cvtepu8_epi16 (_mm256_extracti128_si256 (colours, 1));
                const __m256i a0 = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (c0, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m256i a1 = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (c1, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m256i p0 = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (line + x)));
                const __m256i p1 = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (line + x + 4)));
                // out = colour + dest x (256 - alpha) / 256; a transparent entry adds zero and
                // keeps the destination, so no pixel needs to be skipped.
                const __m256i b0 = _mm256_add_epi16 (c0, _mm256_srli_epi16 (_mm256_mullo_epi16 (p0, _mm256_sub_epi16 (full, a0)), 8));
                const __m256i b1 = _mm256_add_epi16 (c1, _mm256_srli_epi16 (_mm256_mullo_epi16 (p1, _mm256_sub_epi16 (full, a1)), 8));
                // The permute puts the two packed halves back in pixel order.
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (line + x), _mm256_permute4x64_epi64 (_mm256_packus_epi16 (b0, b1), 0xd8));
            }

            return x;
        }
    }
   #endif

    void StrokeStack::compositeOver (juce::Image& image, juce::Point<int> imageOrigin, const DistanceField& field) const
    {
        // The field must have been reset with this stack's index scale, or indices would map to
        // the wrong distances.
        jassert (field.getIndexScale() == scale);

        // Nothing to draw before build has run.
        if (table.empty())
            return;

        const auto fieldArea = field.getArea();
        // The image's bounds moved into the field's coordinates; only their overlap is visited.
        const auto overlap = fieldArea.getIntersection (image.getBounds() + imageOrigin);
        if (overlap.isEmpty())
            return;

        // Indices from here on lie beyond every layer's edge.
        const int reachIndex = (int) std::min ((size_t) DistanceField::farAway, table.size() - 1);

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

        auto blendOne = [this] (juce::PixelARGB& pixel, int index)
        {
            const auto& colour = table[(size_t) index];
            if (colour.getNativeARGB() != 0)
                pixel.blend (colour);
        };

        for (int y = overlap.getY(); y < overlap.getBottom(); ++y)
        {
            // Only the columns written in this row can hold indices below farAway.
            const auto span = field.span (y - fieldArea.getY());
            const int xStart = std::max (overlap.getX(), fieldArea.getX() + span.first);
            const int xEnd = std::min (overlap.getRight(), fieldArea.getX() + span.second);

            if (xStart >= xEnd)
                continue;

            // Both pointers are shifted so the same absolute x indexes the field row and the image
            // line.
            const auto* indices = field.row (y - fieldArea.getY()) - fieldArea.getX();
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y - imageOrigin.y)) - imageOrigin.x;
            int x = xStart;

           #if TARNWELL_GLOW_AVX2
            if (glow::wide()) // the function, not the member table
                x = strokeRowWide (line, indices, x, xEnd, table.data(), reachIndex);
           #endif

           #if TARNWELL_GLOW_SSE
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256), reach8 = _mm_set1_epi16 ((short) reachIndex);
            constexpr int a = juce::PixelARGB::indexA;

            for (; x + 8 <= xEnd; x += 8)
            {
                const __m128i group = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (indices + x));
                // movemask gives two bits per 16-bit lane, so lanes k and k + 1 own bits 2k to 2k
                // + 3, tested below.
                const int inside = _mm_movemask_epi8 (_mm_cmplt_epi16 (group, reach8));

                if (inside == 0)
                    continue;

                alignas (16) std::uint16_t lanes[8];
                _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), group);

                // Pairs of pixels: premultiplied "over" with the tabulated colours.
                for (int k = 0; k < 8; k += 2)
                {
                    if ((inside & (0xf << (2 * k))) == 0)
                        continue;

                    // Clamped as in the AVX2 loop; wide holds each entry's bytes as four 16-bit
                    // lanes, so two entries fill one register.
                    const int i0 = std::min ((int) lanes[k], reachIndex), i1 = std::min ((int) lanes[k + 1], reachIndex);
                    const __m128i colours = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (wide.data() + (size_t) i0 * 4)),
                                                                _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (wide.data() + (size_t) i1 * 4)));
                    const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (colours, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                    // The two destination pixels, widened to 16 bits.
                    const __m128i current = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (line + x + k)), zero);
                    const __m128i blended = _mm_add_epi16 (colours, _mm_srli_epi16 (_mm_mullo_epi16 (current, _mm_sub_epi16 (full, alpha)), 8));
                    _mm_storel_epi64 (reinterpret_cast<__m128i*> (line + x + k), _mm_packus_epi16 (blended, blended));
                }
            }
           #endif

            // The plain loop, for leftover pixels and without SSE2, skips transparent entries
            // through blendOne.
            for (; x < xEnd; ++x)
                if (indices[x] < reachIndex)
                    blendOne (line[x], indices[x]);
        }
    }

    //==============================================================================================
   #if TARNWELL_GLOW_AVX2
    namespace
    {
        // The doubling loop of drawStretchedOver, four target pixels (two source pixels) at a time.
        TARNWELL_AVX2_FUNCTION int doubledRowWide (juce::PixelARGB* out, const std::uint16_t* lanes, int i, int width, int offset)
        {
            const __m256i full = _mm256_set1_epi16 (256);
            constexpr int a = juce::PixelARGB::indexA;

            for (; i + 4 <= width; i += 4)
            {
                // The caller makes offset + i even, so target pixels i and i + 1 sit over source
                // pixel m = (offset + i) / 2, and i + 2 and i + 3 over m + 1.
                const auto* base = lanes + (size_t) ((offset + i) >> 1) * 4; // padded: v[m - 1] sits at m
                const __m128i l0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (base));      // v[m-1], v[m]
                const __m128i r0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (base + 4));  // v[m], v[m+1]
                const __m128i r1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (base + 8));  // v[m+1], v[m+2]
                const __m256i left = _mm256_inserti128_si256 (_mm256_castsi128_si256 (l0), r0, 1);
                const __m256i right = _mm256_inserti128_si256 (_mm256_castsi128_si256 (r0), r1, 1);
                const __m256i any = _mm256_or_si256 (left, right);

                // All source pixels involved are transparent: the targets stay as they are.
                if (_mm256_testz_si256 (any, any))
                    continue;

                const __m256i outer = _mm256_unpacklo_epi64 (left, _mm256_srli_si256 (right, 8));
                const __m256i centre = _mm256_unpacklo_epi64 (right, right);
                // Each target is (outer + 3 centre) / 4, the left of a pair taking v[m - 1] and
                // the right v[m + 1]; the sum is at most 255 + 765 = 1020, well within 16 bits.
                const __m256i sample = _mm256_srli_epi16 (_mm256_add_epi16 (outer, _mm256_add_epi16 (centre, _mm256_slli_epi16 (centre, 1))), 2);

                const __m256i alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sample, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m256i current = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + i)));
                const __m256i blended = _mm256_add_epi16 (sample, _mm256_srli_epi16 (_mm256_mullo_epi16 (current, _mm256_sub_epi16 (full, alpha)), 8));
                // Qwords 0 and 2 hold the packed pixels of each half; the permute brings them into
                // the low 128 bits.
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i),
                                  _mm256_castsi256_si128 (_mm256_permute4x64_epi64 (_mm256_packus_epi16 (blended, blended), 0x08)));
            }

            return i;
        }
    }
   #endif

   #if TARNWELL_GLOW_AVX2
    namespace
    {
        // The vertical interpolation of drawStretchedOver, 16 bytes at a time as the SSE2 loop
        // does it: out = (upper * gy + lower * fy) >> 8, widened to 16 bits.
        TARNWELL_AVX2_FUNCTION int blendRowsWide (const std::uint8_t* upper, const std::uint8_t* lower, std::uint16_t* out,
                                                  int count, unsigned gy, unsigned fy)
        {
            // The weights sum to 256, so each sum stays at most 255 x 256 = 65280 and the 16-bit
            // products do not wrap.
            const __m256i wu = _mm256_set1_epi16 ((short) gy), wl = _mm256_set1_epi16 ((short) fy);
            int x = 0;

            for (; x + 16 <= count; x += 16)
            {
                const __m256i u = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + x)));
                const __m256i l = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + x)));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                                     _mm256_srli_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (u, wu), _mm256_mullo_epi16 (l, wl)), 8));
            }

            return x;
        }
    }
   #endif

    // Draws source bilinearly stretched over destination on image, premultiplied "over"; source
    // pixels outside its bounds count as transparent, and target rows whose two source rows are
    // both empty are skipped.
    void drawStretchedOver (juce::Image& image, const juce::Image& source, juce::Rectangle<float> destination)
    {
        const int sw = source.getWidth(), sh = source.getHeight();

        if (sw <= 0 || sh <= 0 || destination.isEmpty())
            return;

        // The integer pixels the destination touches, clipped to the image.
        const auto target = destination.getSmallestIntegerContainer().getIntersection (image.getBounds());

        if (target.isEmpty())
            return;

        const float scaleX = (float) sw / destination.getWidth(), scaleY = (float) sh / destination.getHeight();

        // Source sample positions: each target pixel centre mapped back into the source.
        struct Tap { int index; juce::uint32 weight; };
        auto makeTaps = [] (int start, int count, float origin, float scale)
        {
            std::vector<Tap> taps ((size_t) count);
            for (int i = 0; i < count; ++i)
            {
                // s is the source position of the target pixel's centre: with scale 0.5 and origin
                // 0, pixel 3 maps to 1.25, index 1 and weight 64 (three quarters of pixel 1, a
                // quarter of pixel 2); pixel 2 maps to 0.75, index 0 and weight 192.
                const float s = ((float) (start + i) + 0.5f - origin) * scale - 0.5f;
                const float f = std::floor (s);
                taps[(size_t) i] = { (int) f, (juce::uint32) juce::jlimit (0, 256, juce::roundToInt ((s - f) * 256.0f)) };
            }
            return taps;
        };

        const auto columns = makeTaps (target.getX(), target.getWidth(), destination.getX(), scaleX);
        const auto rows = makeTaps (target.getY(), target.getHeight(), destination.getY(), scaleY);

        // Exactly twice the source size on whole pixels, the common case, has a faster path.
        const bool exactDouble = destination.getWidth() == 2.0f * (float) sw
                                 && destination.getX() == std::floor (destination.getX());
        const int originX = (int) destination.getX();

        // Per target column: where its two taps start in the padded row, and their weights.
        std::vector<size_t> tapOffsets (columns.size());
        // Indices are clamped to -1..sw-1 and shifted by the padding pixel, so a tap before column
        // 0 reads the transparent pad and v[0], and the last column reads v[sw - 1] and the pad
        // after it: index -1 gives offset 0.
        for (size_t i = 0; i < columns.size(); ++i)
            tapOffsets[i] = (size_t) (juce::jlimit (-1, sw - 1, columns[i].index) + 1) * 4;

       #if TARNWELL_GLOW_SSE
        std::vector<std::array<std::int16_t, 8>> tapWeights (columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
        {
            // Eight lanes weigh the left pixel's channels by 256 - f and the right's by f,
            // matching the eight values loaded at a tap offset.
            const auto f = (std::int16_t) columns[i].weight, g = (std::int16_t) (256 - (int) columns[i].weight);
            tapWeights[i] = { g, g, g, g, f, f, f, f };
        }
       #endif

        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (image, juce::Image::BitmapData::readWrite);

        // One source row interpolated vertically, as 16-bit channels (four per pixel), with a
        // transparent pixel on either side so that the stretched image fades out at its edges.
        std::vector<std::uint16_t> row16 (((size_t) sw + 2) * 4, 0);
        // Read in place of source rows above or below the image, so those count as transparent.
        const std::vector<std::uint8_t> emptyRow ((size_t) sw * 4, 0);

        // Rows of the source that hold anything; target rows between two empty ones are skipped.
        std::vector<char> sourceRowUsed ((size_t) sh, 0);
        // Which source rows are empty is worked out once per call, from every byte of each row.
        for (int y = 0; y < sh; ++y)
        {
            const auto* line = src.getLinePointer (y);
            unsigned any = 0;
            for (int x = 0; x < sw * 4; ++x)
                any |= line[x];
            sourceRowUsed[(size_t) y] = any != 0;
        }

        for (int j = 0; j < target.getHeight(); ++j)
        {
            const auto& row = rows[(size_t) j];
            const bool hasUpper = row.index >= 0 && row.index < sh, hasLower = row.index + 1 >= 0 && row.index + 1 < sh;

            // Neither source row exists or holds anything: this target row gets nothing to add.
            if (! ((hasUpper && sourceRowUsed[(size_t) row.index]) || (hasLower && sourceRowUsed[(size_t) row.index + 1])))
                continue;

            const std::uint8_t* upper = hasUpper ? src.getLinePointer (row.index) : emptyRow.data();
            const std::uint8_t* lower = hasLower ? src.getLinePointer (row.index + 1) : emptyRow.data();
            // fy weighs the lower row and gy the upper; they sum to 256.
            const unsigned fy = row.weight, gy = 256u - row.weight;

            std::uint16_t* lanesOut = row16.data() + 4;
            int x = 0;

           #if TARNWELL_GLOW_AVX2
            if (wide())
                x = blendRowsWide (upper, lower, lanesOut, sw * 4, gy, fy);
           #endif

           #if TARNWELL_GLOW_SSE
            {
                const __m128i zero = _mm_setzero_si128();
                const __m128i wu = _mm_set1_epi16 ((short) gy), wl = _mm_set1_epi16 ((short) fy);

                // Sixteen bytes, four pixels, per pass, split into low and high halves of eight
                // 16-bit lanes.
                for (; x + 16 <= sw * 4; x += 16)
                {
                    const __m128i u = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (upper + x));
                    const __m128i l = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lower + x));
                    const __m128i low = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (u, zero), wu),
                                                                       _mm_mullo_epi16 (_mm_unpacklo_epi8 (l, zero), wl)), 8);
                    const __m128i high = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (u, zero), wu),
                                                                        _mm_mullo_epi16 (_mm_unpackhi_epi8 (l, zero), wl)), 8);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanesOut + x), low);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanesOut + x + 8), high);
                }
            }
           #endif

            for (; x < sw * 4; ++x)
                lanesOut[x] = (std::uint16_t) ((upper[x] * gy + lower[x] * fy) >> 8);

            auto* out = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (target.getY() + j)) + target.getX();
            const auto* lanes = row16.data();
            const int width = target.getWidth();

            auto blendOne = [&] (int i)
            {
                const auto* pair = lanes + tapOffsets[(size_t) i];
                const auto weight = columns[(size_t) i].weight;
                juce::uint32 value = 0;

                // Channels summed from the two taps, shifted back to bytes and capped at 255
                // before being assembled into a native pixel value.
                for (int c = 0; c < 4; ++c)
                    value |= (juce::uint32) std::min ((pair[c] * (256u - weight) + pair[4 + c] * weight) >> 8, 255u) << (8 * c);

                // A fully transparent sample leaves the target as it is.
                if (value == 0)
                    return;

                juce::PixelARGB pixel;
                // memcpy places the assembled native value in the pixel without type punning.
                std::memcpy (static_cast<void*> (&pixel), &value, sizeof (value));
                out[i].blend (pixel);
            };

            int i = 0;

           #if TARNWELL_GLOW_SSE
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256);
            constexpr int a = juce::PixelARGB::indexA;

            // Premultiplied "over" of two samples: out = sample + out * (256 - alpha) / 256.
            auto blendTwo = [&] (juce::PixelARGB* target2, __m128i sample)
            {
                const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sample, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m128i current = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (target2)), zero);
                const __m128i blended = _mm_add_epi16 (sample, _mm_srli_epi16 (_mm_mullo_epi16 (current, _mm_sub_epi16 (full, alpha)), 8));
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (target2), _mm_packus_epi16 (blended, blended));
            };

            if (exactDouble)
            {
                // Twice the source size: the taps weigh 1/4 and 3/4 (as in the general path), so the
                // two target pixels over source pixel m are ((v[m-1], v[m+1]) + 3 (v[m], v[m])) / 4.
                const bool oddStart = ((target.getX() - originX) & 1) != 0;

                if (oddStart)
                    blendOne (i++);

               #if TARNWELL_GLOW_AVX2
                if (wide())
                    i = doubledRowWide (out, lanes, i, width, target.getX() - originX);
               #endif

                for (; i + 2 <= width; i += 2)
                {
                    const int m = (target.getX() + i - originX) >> 1;
                    const auto* base = lanes + (size_t) m * 4; // padded: v[m - 1] sits at m
                    const __m128i left = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (base));       // v[m-1], v[m]
                    const __m128i right = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (base + 4));  // v[m], v[m+1]

                    // Nothing to add when all three source pixels of the pair are transparent.
                    if (_mm_movemask_epi8 (_mm_cmpeq_epi16 (_mm_or_si128 (left, right), zero)) == 0xffff)
                        continue;

                    // outer holds v[m - 1] for the left target and v[m + 1] for the right; centre
                    // holds v[m] for both.
                    const __m128i outer = _mm_unpacklo_epi64 (left, _mm_srli_si128 (right, 8));
                    const __m128i centre = _mm_unpacklo_epi64 (right, right);
                    blendTwo (out + i, _mm_srli_epi16 (_mm_add_epi16 (outer, _mm_add_epi16 (centre, _mm_slli_epi16 (centre, 1))), 2));
                }
            }
            else
            {
                for (; i + 2 <= width; i += 2)
                {
                    // Each load reads the two taps of one target pixel, eight 16-bit channels.
                    const __m128i taps0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lanes + tapOffsets[(size_t) i]));
                    const __m128i taps1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lanes + tapOffsets[(size_t) i + 1]));

                    if (_mm_movemask_epi8 (_mm_cmpeq_epi16 (_mm_or_si128 (taps0, taps1), zero)) == 0xffff)
                        continue;

                    // Horizontal interpolation: left * (256 - f) + right * f, both halves summed.
                    const __m128i m0 = _mm_mullo_epi16 (taps0, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (tapWeights[(size_t) i].data())));
                    const __m128i m1 = _mm_mullo_epi16 (taps1, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (tapWeights[(size_t) i + 1].data())));
                    // Adding each product's upper half onto its lower half sums the left and right
                    // taps; the two sums share one register, the two target pixels side by side.
                    const __m128i sums = _mm_unpacklo_epi64 (_mm_add_epi16 (m0, _mm_srli_si128 (m0, 8)),
                                                             _mm_add_epi16 (m1, _mm_srli_si128 (m1, 8)));
                    blendTwo (out + i, _mm_srli_epi16 (sums, 8));
                }
            }
           #endif

            // What the paired loops leave, or the whole row without SSE2.
            for (; i < width; ++i)
                blendOne (i);
        }
    }

    namespace
    {
        // Pixels [from, to) of one row of `top` over the same pixels of `bottom`, as PixelARGB::blend
        // with an extra alpha does it.
       #if TARNWELL_GLOW_AVX2
        TARNWELL_AVX2_FUNCTION int compositeRowWide (juce::PixelARGB* out, const juce::PixelARGB* in, int from, int to,
                                                     juce::uint32 extraAlpha)
        {
            // As the SSE2 loop, four pixels at a time.
            const __m256i full = _mm256_set1_epi16 (256), extra = _mm256_set1_epi16 ((short) extraAlpha);
            constexpr int a = juce::PixelARGB::indexA;
            int x = from;

            for (; x + 4 <= to; x += 4)
            {
                const __m128i top4 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x));
                // Four transparent top pixels change nothing.
                if (_mm_testz_si128 (top4, top4))
                    continue;

                // Top channels, alpha included, are scaled by extraAlpha / 256 first; 256 leaves
                // them as they are.
                const __m256i scaled = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_cvtepu8_epi16 (top4), extra), 8);
                const __m256i alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (scaled, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m256i current = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + x)));
                const __m256i blended = _mm256_add_epi16 (scaled, _mm256_srli_epi16 (_mm256_mullo_epi16 (current, _mm256_sub_epi16 (full, alpha)), 8));
                const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (blended, blended), 0x08);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm256_castsi256_si128 (packed));
            }

            return x;
        }
       #endif

        void compositeRow (juce::PixelARGB* out, const juce::PixelARGB* in, int from, int to, juce::uint32 extraAlpha)
        {
            int x = from;

           #if TARNWELL_GLOW_AVX2
            if (wide())
                x = compositeRowWide (out, in, from, to, extraAlpha);
           #endif

           #if TARNWELL_GLOW_SSE
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256), extra = _mm_set1_epi16 ((short) extraAlpha);
            constexpr int a = juce::PixelARGB::indexA;

            for (; x + 2 <= to; x += 2)
            {
                const __m128i top2 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + x));
                // Only eight bytes were loaded and the rest are zero, so this holds when both top
                // pixels are transparent.
                if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (top2, zero)) == 0xffff)
                    continue;

                // The same arithmetic as PixelARGB::blend (src, extraAlpha), two pixels at a time.
                const __m128i scaled = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (top2, zero), extra), 8);
                const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (scaled, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
                const __m128i current = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (out + x)), zero);
                const __m128i blended = _mm_add_epi16 (scaled, _mm_srli_epi16 (_mm_mullo_epi16 (current, _mm_sub_epi16 (full, alpha)), 8));
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (blended, blended));
            }
           #endif

            // Transparent top pixels are skipped, as in the vector loops.
            for (; x < to; ++x)
                if (in[x].getNativeARGB() != 0)
                    out[x].blend (in[x], extraAlpha);
        }
    }

    void compositeOver (juce::Image& bottom, const juce::Image& top, float opacity)
    {
        // Opacity 1 maps to 256, full strength; values outside 0..1 are limited to that range.
        const auto extraAlpha = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (opacity * 256.0f));
        const juce::Image::BitmapData src (top, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (bottom, juce::Image::BitmapData::readWrite);
        // Both images are anchored at the top-left corner and only their common part is blended.
        const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);

        for (int y = 0; y < h; ++y)
            compositeRow (reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y)),
                          reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y)), 0, w, extraAlpha);
    }

    // Like compositeOver at full opacity, but per row only the pixels left of leftEnd and from
    // rightStart on; rows past the end of runs are left alone.
    void compositeEdgesOver (juce::Image& bottom, const juce::Image& top, const std::vector<std::pair<int, int>>& runs)
    {
        const juce::Image::BitmapData src (top, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (bottom, juce::Image::BitmapData::readWrite);
        const int w = std::min (src.width, dst.width), h = std::min ({ src.height, dst.height, (int) runs.size() });

        for (int y = 0; y < h; ++y)
        {
            auto* out = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
            const auto* in = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
            const auto [leftEnd, rightStart] = runs[(size_t) y];
            // A left end past the width, or a right start below zero or past it, is limited to the
            // row.
            compositeRow (out, in, 0, std::min (leftEnd, w), 256);
            compositeRow (out, in, std::max (0, std::min (rightStart, w)), w, 256);
        }
    }

    //==============================================================================================
    namespace
    {
        // Mean of three bytes, rounded down, for every byte of a run: out[i] = (a[i] + b[i] + c[i]) / 3.
       #if TARNWELL_GLOW_AVX2
        TARNWELL_AVX2_FUNCTION int meanOfThreeWide (const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                                    std::uint8_t* out, int count)
        {
            // As the SSE2 loop, 32 bytes at a time (unpacking and packing stay within each half).
            const __m256i zero = _mm256_setzero_si256(), third = _mm256_set1_epi16 ((short) 21846);
            int i = 0;

            for (; i + 32 <= count; i += 32)
            {
                const __m256i va = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (a + i));
                const __m256i vb = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b + i));
                const __m256i vc = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c + i));
                const __m256i any = _mm256_or_si256 (_mm256_or_si256 (va, vb), vc);

                // An all-zero block averages to zero and is stored without the multiply.
                if (_mm256_testz_si256 (any, any))
                {
                    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), zero);
                    continue;
                }

                const __m256i low = _mm256_add_epi16 (_mm256_add_epi16 (_mm256_unpacklo_epi8 (va, zero), _mm256_unpacklo_epi8 (vb, zero)), _mm256_unpacklo_epi8 (vc, zero));
                const __m256i high = _mm256_add_epi16 (_mm256_add_epi16 (_mm256_unpackhi_epi8 (va, zero), _mm256_unpackhi_epi8 (vb, zero)), _mm256_unpackhi_epi8 (vc, zero));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i),
                                     _mm256_packus_epi16 (_mm256_mulhi_epu16 (low, third), _mm256_mulhi_epu16 (high, third)));
            }

            return i;
        }

        TARNWELL_AVX2_FUNCTION int fadeAndAddWide (std::uint8_t* d, const std::uint8_t* s, unsigned int gain, int count)
        {
            const __m256i zero = _mm256_setzero_si256(), fade = _mm256_set1_epi16 (235), k = _mm256_set1_epi16 ((short) gain);
            int i = 0;

            for (; i + 32 <= count; i += 32)
            {
                const __m256i vd = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + i));
                const __m256i vs = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (s + i));
                const __m256i any = _mm256_or_si256 (vd, vs);
                if (_mm256_testz_si256 (any, any))
                    continue;

                const __m256i low = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (vd, zero), fade), 8),
                                                      _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (vs, zero), k), 8));
                const __m256i high = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (vd, zero), fade), 8),
                                                       _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (vs, zero), k), 8));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + i), _mm256_packus_epi16 (low, high));
            }

            return i;
        }
       #endif

        void meanOfThree (const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out, int count)
        {
            int i = 0;

           #if TARNWELL_GLOW_AVX2
            if (wide())
                i = meanOfThreeWide (a, b, c, out, count);
           #endif

           #if TARNWELL_GLOW_SSE
            // (s * 21846) >> 16 equals s / 3 for every s up to 765.
            const __m128i zero = _mm_setzero_si128(), third = _mm_set1_epi16 ((short) 21846);

            for (; i + 16 <= count; i += 16)
            {
                const __m128i va = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + i));
                const __m128i vb = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + i));
                const __m128i vc = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (c + i));

                // The glow's images are mostly empty: nothing to average there.
                if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_or_si128 (_mm_or_si128 (va, vb), vc), zero)) == 0xffff)
                {
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), zero);
                    continue;
                }

                const __m128i low = _mm_add_epi16 (_mm_add_epi16 (_mm_unpacklo_epi8 (va, zero), _mm_unpacklo_epi8 (vb, zero)), _mm_unpacklo_epi8 (vc, zero));
                const __m128i high = _mm_add_epi16 (_mm_add_epi16 (_mm_unpackhi_epi8 (va, zero), _mm_unpackhi_epi8 (vb, zero)), _mm_unpackhi_epi8 (vc, zero));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i),
                                  _mm_packus_epi16 (_mm_mulhi_epu16 (low, third), _mm_mulhi_epu16 (high, third)));
            }
           #endif

            // Plain division; the vector loops' multiply gives the same quotient for sums up to
            // 765.
            for (; i < count; ++i)
                out[i] = (std::uint8_t) (((unsigned) a[i] + b[i] + c[i]) / 3u);
        }
    }

    // Each byte of history becomes history x 235 / 256 plus added x gain / 256, capped at 255:
    // history 200, added 100 and gain 128 give 183 + 50 = 233; with nothing added, 255 drops to
    // 234.
    void fadeAndAdd (juce::Image& history, const juce::Image& added, unsigned int gain)
    {
        juce::Image::BitmapData dst (history, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData src (added, juce::Image::BitmapData::readOnly);
        // Rows are processed as bytes, all channels alike; added must be at least as large as
        // history with the same pixel layout, as only history's size is read.
        const int rowBytes = dst.width * dst.pixelStride;

        for (int y = 0; y < dst.height; ++y)
        {
            auto* d = dst.getLinePointer (y);
            const auto* s = src.getLinePointer (y);
            int i = 0;

           #if TARNWELL_GLOW_AVX2
            if (wide())
                i = fadeAndAddWide (d, s, gain, rowBytes);
           #endif

           #if TARNWELL_GLOW_SSE
            const __m128i zero = _mm_setzero_si128(), fade = _mm_set1_epi16 (235), k = _mm_set1_epi16 ((short) gain);

            for (; i + 16 <= rowBytes; i += 16)
            {
                const __m128i vd = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
                const __m128i vs = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i));
                // Where both are zero the history stays zero.
                if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_or_si128 (vd, vs), zero)) == 0xffff)
                    continue;

                // Each 16-bit product must fit: s x gain stays below 65536 only for gain up to
                // 257.
                const __m128i low = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (vd, zero), fade), 8),
                                                   _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (vs, zero), k), 8));
                const __m128i high = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (vd, zero), fade), 8),
                                                    _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (vs, zero), k), 8));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), _mm_packus_epi16 (low, high));
            }
           #endif

            for (; i < rowBytes; ++i)
                d[i] = (std::uint8_t) std::min (255u, ((d[i] * 235u) >> 8) + ((s[i] * gain) >> 8));
        }
    }

    // Blurs the image in place with a three by three box, as horizontal then vertical means of
    // three with edge pixels repeating themselves; each pass rounds down. scratch belongs to the
    // caller so its buffer is reused across calls.
    void boxBlur (juce::Image& image, std::vector<std::uint8_t>& scratch)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        const int w = data.width, h = data.height;
        const int rowBytes = w * 4;

        // The horizontal means of three rows at a time, in a ring that stays in the cache: row y's
        // vertical mean is written once rows y - 1 to y + 1 are in it, and row y + 1 is read from the
        // image before row y + 1 is written.
        scratch.resize ((size_t) (rowBytes * 3));
        // Row y's horizontal mean lives in slot y mod 3.
        auto slot = [&] (int y) { return scratch.data() + (size_t) ((y % 3) * rowBytes); };

        auto across = [&] (int y)
        {
            const std::uint8_t* row = data.getLinePointer (y);
            std::uint8_t* out = slot (y);

            // A one-pixel-wide row averages to itself.
            if (w == 1)
            {
                std::memcpy (out, row, 4);
                return;
            }

            // Edge pixels repeat themselves as their missing neighbour.
            meanOfThree (row, row, row + 4, out, 4);
            meanOfThree (row + rowBytes - 8, row + rowBytes - 4, row + rowBytes - 4, out + rowBytes - 4, 4);
            // Interior bytes: each channel with the same channel one pixel either side, four bytes
            // apart.
            meanOfThree (row, row + 4, row + 8, out + 4, rowBytes - 8);
        };

        // Row 0's horizontal mean primes the ring.
        if (h > 0)
            across (0);

        for (int y = 0; y < h; ++y)
        {
            // Row y + 1 is read before row y is overwritten; its slot held row y - 2, which is no
            // longer needed.
            if (y + 1 < h)
                across (y + 1);

            // At the top and bottom the edge row's mean counts twice for the missing neighbour.
            meanOfThree (slot (std::max (y - 1, 0)), slot (y), slot (std::min (y + 1, h - 1)), data.getLinePointer (y), rowBytes);
        }
    }

   #if TARNWELL_GLOW_AVX2
    namespace
    {
        // Eight pixels at a time: their colour bytes gathered into 24 bytes, stored 32 bytes wide
        // (the next group overwrites the surplus). Stops where such a store would pass the row's end.
        TARNWELL_AVX2_FUNCTION int opaqueRowWide (const std::uint8_t* in, std::uint8_t* out, int width)
        {
            const __m256i gather = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                     0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m256i join = _mm256_setr_epi32 (0, 1, 2, 4, 5, 6, 3, 7);
            int x = 0;

            // The 32-byte store at 3x must end within the row's 3 width bytes, so x + 11 <= width:
            // with width 20, groups start at 0 and 8 and the plain loop goes on from 16.
            for (; x + 11 <= width; x += 8)
            {
                const __m256i pixels = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + x * 4));
                const __m256i packed = _mm256_permutevar8x32_epi32 (_mm256_shuffle_epi8 (pixels, gather), join);
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x * 3), packed);
            }

            return x;
        }
    }
   #endif

    // Copies the colour bytes of an ARGB image into an RGB image, dropping alpha without undoing
    // premultiplication; only the common top-left region is written.
    void copyOpaquePixels (const juce::Image& from, juce::Image& to)
    {
        const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
        jassert (src.pixelFormat == juce::Image::ARGB && dst.pixelFormat == juce::Image::RGB);

        const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);

        // Where the colour bytes lie alike in both formats, each pixel is one four-byte store whose
        // last byte the next pixel overwrites.
        constexpr bool sameOrder = juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2
                                   && juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1 && juce::PixelRGB::indexR == 2;

        for (int y = 0; y < h; ++y)
        {
            const auto* in = src.getLinePointer (y);
            auto* out = dst.getLinePointer (y);
            int x = 0;

            // The fast paths need both formats to share their byte order and the usual strides.
            if (sameOrder && src.pixelStride == 4 && dst.pixelStride == 3)
            {
               #if TARNWELL_GLOW_AVX2
                if (wide())
                    x = opaqueRowWide (in, out, w);
               #endif

                // The last pixel is left out because its four-byte store would run one byte past
                // the row's three; the general loop copies it.
                for (; x + 1 < w; ++x)
                    std::memcpy (out + x * 3, in + x * 4, 4);
            }

            // Also the path for other layouts, byte by byte through the named channel indices.
            for (; x < w; ++x)
            {
                const auto* p = in + x * src.pixelStride;
                auto* q = out + x * dst.pixelStride;
                q[juce::PixelRGB::indexR] = p[juce::PixelARGB::indexR];
                q[juce::PixelRGB::indexG] = p[juce::PixelARGB::indexG];
                q[juce::PixelRGB::indexB] = p[juce::PixelARGB::indexB];
            }
        }
    }

    // Copies rows of bytes as they are, src.width x pixelStride per row for src.height rows; to
    // must be at least as large and in the same format, since only from's size is read.
    void copyPixels (const juce::Image& from, juce::Image& to)
    {
        const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < src.height; ++y)
            std::memcpy (dst.getLinePointer (y), src.getLinePointer (y), (size_t) (src.width * src.pixelStride));
    }
}
