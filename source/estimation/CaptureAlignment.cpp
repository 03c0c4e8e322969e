/*
 * Lines up the X and Y captures when their latencies differ, by reading each channel from its own
 * whole-sample offset and interpolating the remaining fraction. alignFrozenCapture does this once
 * for a frozen capture with Catmull-Rom interpolation and trims the edges that interpolation
 * cannot reach. LiveAlignment computes the same offsets for the live display, where alignedAt and
 * forEachAligned interpolate linearly. liveTransferPoints and liveTimeScope read the newest
 * aligned pairs from those offsets; for liveTimeScope, timeScopeWindow chooses a start at a rising
 * zero crossing of X.
 */
#include "estimation/CaptureAlignment.h"

#include <algorithm>
#include <cmath>

void applyFractionalDelay (std::vector<double>& v, double t)
{
    // The negated comparison makes a NaN fraction leave the vector untouched as well.
    if (! (t > 1e-9))
        return;

    const std::size_t n = v.size();
    if (n < 5)
        return; // only end values, which stay as they are

    std::vector<double> w (v);
    const double t2 = t * t, t3 = t2 * t;
    // Reads from the unchanged v, so each entry is interpolated from original neighbours: w[i] is
    // the Catmull-Rom value t of the way from v[i] to v[i + 1], and the two entries at each end
    // keep their old values.
    for (std::size_t i = 2; i + 2 < n; ++i)
    {
        const double a = v[i - 1], b = v[i], c = v[i + 1], d = v[i + 2];
        w[i] = 0.5 * (2.0 * b + (c - a) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 + (3.0 * b - a - 3.0 * c + d) * t3);
    }
    v.swap (w);
}

AlignedCapture alignFrozenCapture (const std::vector<double>& frozenX,
                                   const std::vector<double>& frozenY,
                                   std::size_t captureLength,
                                   double latencyX,
                                   double latencyY)
{
    AlignedCapture result;
    if (frozenX.size() != frozenY.size() || ! std::isfinite (latencyX) || ! std::isfinite (latencyY))
        return result;

    const std::size_t size = frozenX.size();
    // Only the newest n0 samples are used, beginning at start = size - n0.
    const std::size_t n0 = std::min (captureLength, size);
    const double lx = std::max (latencyX, 0.0);
    const double ly = std::max (latencyY, 0.0);

    // h is the headroom in whole samples, and each channel is read from h minus its own latency.
    // With latencyX 2.5 and latencyY 0, h = 3: X starts at index 0 with a 0.5 fraction and Y at
    // index 3, so pair k joins X at k + 0.5 with Y at k + 3.
    const double h = std::ceil (std::max (lx, ly));
    if (h >= static_cast<double> (n0))
        return result;
    const auto whole = static_cast<std::size_t> (h);

    const double offsetX = h - lx, offsetY = h - ly;
    const double fracX = offsetX - std::floor (offsetX);
    const double fracY = offsetY - std::floor (offsetY);
    const auto indexX = static_cast<std::size_t> (std::floor (offsetX));
    const auto indexY = static_cast<std::size_t> (std::floor (offsetY));

    // Interpolation leaves two entries at each end uninterpolated, so those are read as extra and
    // erased afterwards.
    const std::size_t margin = (fracX > 1e-9 || fracY > 1e-9) ? 2 : 0;
    if (n0 < margin + whole + 1)
        return result;
    // Both reads of n samples stay inside the capture: start + index + n is at most size - margin,
    // because each index is at most whole.
    const std::size_t n = n0 - margin - whole;
    const std::size_t start = size - n0;

    result.x.assign (frozenX.begin() + static_cast<std::ptrdiff_t> (start + indexX),
                     frozenX.begin() + static_cast<std::ptrdiff_t> (start + indexX + n));
    result.y.assign (frozenY.begin() + static_cast<std::ptrdiff_t> (start + indexY),
                     frozenY.begin() + static_cast<std::ptrdiff_t> (start + indexY + n));

    if (margin == 2)
    {
        applyFractionalDelay (result.x, fracX);
        applyFractionalDelay (result.y, fracY);
        // Four or fewer entries leave nothing once two are cut from each end, so both vectors come
        // back empty together.
        if (n <= 4)
        {
            result.x.clear();
            result.y.clear();
        }
        else
        {
            result.x.erase (result.x.end() - 2, result.x.end());
            result.x.erase (result.x.begin(), result.x.begin() + 2);
            result.y.erase (result.y.end() - 2, result.y.end());
            result.y.erase (result.y.begin(), result.y.begin() + 2);
        }
    }
    return result;
}

//==================================================================================================
LiveAlignment::LiveAlignment (double latencyX, double latencyY)
{
    // Same headroom and whole/fraction split as alignFrozenCapture: latencies 2.5 and 0 give
    // headroom 3, wholeX 0 with fractionX 0.5, and wholeY 3 with fractionY 0.
    const double lx = std::max (0.0, latencyX), ly = std::max (0.0, latencyY);
    headroom = static_cast<int> (std::ceil (std::max (lx, ly)));
    const double dx = headroom - lx, dy = headroom - ly;
    wholeX = static_cast<int> (std::floor (dx));
    wholeY = static_cast<int> (std::floor (dy));
    fractionX = dx - wholeX;
    fractionY = dy - wholeY;
}

namespace
{
// Aligned position k of v, read whole samples and a fraction into it; past the newest sample
// the interpolation holds the last value.
double alignedAt (const std::vector<double>& v, int whole, double fraction, int k)
{
    const int i = whole + k;
    const int n = static_cast<int> (v.size());
    // A position outside the vector reads as 0.0.
    if (i < 0 || i >= n)
        return 0.0;
    const auto at = static_cast<std::size_t> (i);
    if (fraction <= 0.0)
        return v[at];
    const double next = i + 1 < n ? v[at + 1] : v[at];
    return fraction * next + (1.0 - fraction) * v[at];
}

// Calls store (j, alignedAt (v, whole, fraction, first + j)) for j = 0 .. count - 1; a run that
// lies inside the capture is read without the checks (the live feed runs twenty times a second).
template <typename Store>
void forEachAligned (const std::vector<double>& v, int whole, double fraction, int first, int count, Store&& store)
{
    const int begin = whole + first;
    const bool interpolates = fraction > 0.0;
    // The unchecked loop needs count samples from begin, plus one more when interpolating; a run
    // that touches either end goes through alignedAt instead.
    if (begin < 0 || begin + count + (interpolates ? 1 : 0) > static_cast<int> (v.size()))
    {
        for (int j = 0; j < count; ++j)
            store (j, alignedAt (v, whole, fraction, first + j));
        return;
    }

    const double* p = v.data() + begin;
    if (interpolates)
        for (int j = 0; j < count; ++j)
            store (j, fraction * p[j + 1] + (1.0 - fraction) * p[j]);
    else
        for (int j = 0; j < count; ++j)
            store (j, p[j]);
}

double scaled (double value, double gain)
{
    // The gain is applied before the clamp, so a gain of 2 maps 0.7 to 1.
    return std::clamp (value * gain, -1.0, 1.0);
}
} // namespace

std::vector<std::pair<double, double>> liveTransferPoints (const std::vector<double>& capturedX,
                                                           const std::vector<double>& capturedY,
                                                           const LiveAlignment& a,
                                                           DisplayGains gains,
                                                           int count)
{
    std::vector<std::pair<double, double>> points (static_cast<std::size_t> (std::max (count, 0)));
    // Places the last pair at size - headroom - 1, the newest position whose X and Y reads,
    // including the next sample taken for interpolation, both stay inside the capture.
    const int first = static_cast<int> (capturedX.size()) - a.headroom - count;
    forEachAligned (capturedX, a.wholeX, a.fractionX, first, count,
                    [&] (int j, double x) { points[static_cast<std::size_t> (j)].first = scaled (x, gains.x); });
    forEachAligned (capturedY, a.wholeY, a.fractionY, first, count,
                    [&] (int j, double y) { points[static_cast<std::size_t> (j)].second = scaled (y, gains.y); });
    return points;
}

ScopeWindow timeScopeWindow (const std::vector<double>& capturedX, const LiveAlignment& a, int windowLength)
{
    const int pairs = static_cast<int> (capturedX.size()) - a.headroom;
    ScopeWindow window;
    // The window is at most pairs - 1 long but never shorter than 2.
    window.length = std::min (windowLength, std::max (pairs - 1, 2));

    auto s = [&] (int k) { return alignedAt (capturedX, a.wholeX, a.fractionX, k); };

    // Searched from the newest end, each value read once: the first crossing found is the one
    // wanted. Silence is searched through the whole capture.
    const int latest = pairs - window.length;
    // With 1000 pairs and a window of 256, latest is 744, and k runs from 744 down to 1 looking
    // for s(k - 1) <= 0 < s(k).
    if (latest >= 1)
    {
        double after = s (latest);
        for (int k = latest; k >= 1; --k)
        {
            const double before = s (k - 1);
            if (before <= 0.0 && after > 0.0)
            {
                window.start = k;
                window.triggered = true;
                return window;
            }
            after = before;
        }
    }
    // With no crossing, the window shows the newest samples untriggered; a negative latest, from a
    // capture with fewer pairs than the window, is clamped to 0.
    window.start = std::max (0, latest);
    return window;
}

ScopeTraces liveTimeScope (const std::vector<double>& capturedX,
                           const std::vector<double>& capturedY,
                           const LiveAlignment& a,
                           DisplayGains gains,
                           int windowLength)
{
    // Finds the window, then reads it through the overload below, which a caller can also use
    // directly with a window it already has.
    return liveTimeScope (capturedX, capturedY, a, gains, timeScopeWindow (capturedX, a, windowLength));
}

ScopeTraces liveTimeScope (const std::vector<double>& capturedX,
                           const std::vector<double>& capturedY,
                           const LiveAlignment& a,
                           DisplayGains gains,
                           const ScopeWindow& window)
{
    ScopeTraces traces;
    // Both traces take the window's length; positions past the capture read as 0 through
    // alignedAt.
    traces.x.resize (static_cast<std::size_t> (window.length));
    traces.y.resize (static_cast<std::size_t> (window.length));
    forEachAligned (capturedX, a.wholeX, a.fractionX, window.start, window.length,
                    [&] (int i, double x) { traces.x[static_cast<std::size_t> (i)] = static_cast<float> (scaled (x, gains.x)); });
    forEachAligned (capturedY, a.wholeY, a.fractionY, window.start, window.length,
                    [&] (int i, double y) { traces.y[static_cast<std::size_t> (i)] = static_cast<float> (scaled (y, gains.y)); });
    return traces;
}
