#include "estimation/LatencyEstimator.h"

#include <algorithm>
#include <cmath>

namespace
{
    // x at fractional position p (Catmull-Rom, ends clamped).
    double sampleAt (const std::vector<double>& x, double p)
    {
        const long n = (long) x.size();
        const long i = (long) std::floor (p);
        const double t = p - (double) i;
        auto at = [&] (long k) { return x[(size_t) std::clamp (k, 0L, n - 1)]; };
        const double a = at (i - 1), b = at (i), c = at (i + 1), d = at (i + 2);
        return 0.5 * (2.0 * b + (c - a) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t * t
                      + (3.0 * b - a - 3.0 * c + d) * t * t * t);
    }

    // Normalised correlation of y[n] with x[n - delay] over the overlap that stays inside both.
    double centredCopyMean (const std::vector<double>& v, size_t n)
    {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += v[i];
        return n > 0 ? sum / (double) n : 0.0;
    }
}

LatencyEstimate estimateLatency (const std::vector<double>& xIn, const std::vector<double>& yIn, int maxLag)
{
    LatencyEstimate result;
    const size_t n = std::min (xIn.size(), yIn.size());
    maxLag = std::max (1, maxLag);
    if (n < (size_t) (4 * maxLag + 16))
        maxLag = std::max (1, (int) n / 4 - 4);
    if (n < 32)
        return result;

    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (xIn[i]) || ! std::isfinite (yIn[i]))
            return result;

    // Remove the means: a device that adds DC must not pull the peak.
    const double mx = centredCopyMean (xIn, n), my = centredCopyMean (yIn, n);
    std::vector<double> x (n), y (n);
    for (size_t i = 0; i < n; ++i)
    {
        x[i] = xIn[i] - mx;
        y[i] = yIn[i] - my;
    }

    // Only the middle of a long capture is needed to find the delay.
    const long margin = maxLag + 3;
    const long span = std::min ((long) n - 2 * margin, 32768L);
    const long first = ((long) n - span) / 2;
    if (span < 16)
        return result;

    auto integerCorrelation = [&] (long lag)
    {
        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        for (long k = first; k < first + span; ++k)
        {
            const double xv = x[(size_t) (k - lag)], yv = y[(size_t) k];
            sxy += xv * yv;
            sxx += xv * xv;
            syy += yv * yv;
        }
        return (sxx > 0.0 && syy > 0.0) ? std::abs (sxy) / std::sqrt (sxx * syy) : -1.0;
    };

    std::vector<double> c ((size_t) (2 * maxLag + 1));
    double best = -1.0;
    for (long lag = -maxLag; lag <= maxLag; ++lag)
    {
        c[(size_t) (lag + maxLag)] = integerCorrelation (lag);
        best = std::max (best, c[(size_t) (lag + maxLag)]);
    }
    if (best <= 0.0)
        return result; // silence on one side

    auto score = [&] (double d)
    {
        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        for (long k = first; k < first + span; ++k)
        {
            const double xv = sampleAt (x, (double) k - d), yv = y[(size_t) k];
            sxy += xv * yv;
            sxx += xv * xv;
            syy += yv * yv;
        }
        return (sxx > 0.0 && syy > 0.0) ? std::abs (sxy) / std::sqrt (sxx * syy) : 0.0;
    };

    // Golden-section search for the fraction within one sample of an integer peak.
    auto refine = [&] (long lag)
    {
        const double phi = 0.5 * (std::sqrt (5.0) - 1.0);
        double lo = (double) lag - 1.0, hi = (double) lag + 1.0;
        double c1 = hi - phi * (hi - lo), c2 = lo + phi * (hi - lo);
        double f1 = score (c1), f2 = score (c2);
        while (hi - lo > 1e-4)
        {
            if (f1 > f2) { hi = c2; c2 = c1; f2 = f1; c1 = hi - phi * (hi - lo); f1 = score (c1); }
            else         { lo = c1; c1 = c2; f1 = f2; c2 = lo + phi * (hi - lo); f2 = score (c2); }
        }
        double d = 0.5 * (lo + hi);
        double peak = score (d);
        // The interpolator blurs the peak by a few thousandths of a sample; report a whole
        // delay exactly when it fits as well.
        const double rounded = std::round (d);
        if (std::abs (d - rounded) < 0.01 && score (rounded) >= peak - 1e-6)
        {
            d = rounded;
            peak = score (rounded);
        }
        return std::make_pair (d, peak);
    };

    // A periodic test tone correlates equally well one period later: refine every strong local
    // peak and, among the equally good, report the smallest delay.
    double delay = 0.0, peak = -1.0;
    for (long lag = -maxLag; lag <= maxLag; ++lag)
    {
        const double v = c[(size_t) (lag + maxLag)];
        const double left = lag > -maxLag ? c[(size_t) (lag + maxLag - 1)] : -1.0;
        const double right = lag < maxLag ? c[(size_t) (lag + maxLag + 1)] : -1.0;
        if (v < best - 0.01 || v < left || v < right)
            continue;
        const auto [d, p] = refine (lag);
        const bool clearlyBetter = p > peak + 1e-4;
        const bool asGoodButNearer = p > peak - 1e-4 && std::abs (d) < std::abs (delay);
        if (clearlyBetter || asGoodButNearer)
        {
            delay = d;
            peak = std::max (p, peak);
        }
    }

    result.delay = delay;
    result.correlation = peak;
    result.valid = true;
    return result;
}
