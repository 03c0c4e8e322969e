/*
 * Generates the inputs and references the estimation tests share: a sine, an exactly periodic
 * sine, a triangle and seeded uniform noise, all as vectors of doubles. A test passes x through
 * mapSamples with a plain function to stand in for a memoryless device. It then compares an
 * estimated table with trueTable, the function sampled on the estimation grid and scaled to peak
 * 1, using maxAbsDiff.
 */
#pragma once

#include "estimation/EstimationGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace esttest
{
constexpr double pi = 3.14159265358979323846;
// Marks an entry or sample with no value; since NaN never equals itself, tests check it with
// std::isnan.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

inline std::vector<double> sine (int n, double frequency, double sampleRate = 48000.0, double amplitude = 1.0)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = amplitude * std::sin (2.0 * pi * frequency * i / sampleRate);
    return v;
}

// Exactly periodic: the phase is taken modulo the period before the sine.
inline std::vector<double> periodicSine (int n, int period)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = std::sin (2.0 * pi * (i % period) / period);
    return v;
}

inline std::vector<double> triangle (int n, double frequency, double sampleRate = 48000.0)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        // The quarter-period offset starts the wave at 0 and rising: at i = 0 the phase is 0.25
        // and 4·|0.25 − 0| − 1 = 0, and at phase 0.5 it gives 4·|0.5 − 1| − 1 = 1, the peak.
        const double phase = frequency * i / sampleRate + 0.25;
        v[static_cast<std::size_t> (i)] = 4.0 * std::abs (phase - std::floor (phase + 0.5)) - 1.0;
    }
    return v;
}

inline std::vector<double> uniformNoise (int n, unsigned seed, double lo = -1.0, double hi = 1.0)
{
    // A fixed seed gives the same noise on every run, so measured errors and their tolerances
    // repeat.
    std::mt19937_64 rng (seed);
    std::uniform_real_distribution<double> dist (lo, hi);
    std::vector<double> v (static_cast<std::size_t> (n));
    for (auto& s : v)
        s = dist (rng);
    return v;
}

inline std::vector<double> mapSamples (const std::vector<double>& x, const std::function<double (double)>& f)
{
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = f (x[i]);
    return y;
}

inline std::vector<double> toFloat32 (std::vector<double> v)
{
    for (auto& s : v)
        s = static_cast<double> (static_cast<float> (s));
    return v;
}

// The device's curve on the grid, normalised to peak 1 over [-1, 1] (as the finished table is).
inline std::vector<double> trueTable (const std::function<double (double)>& f)
{
    std::vector<double> t (static_cast<std::size_t> (estimation::tableSize));
    double peak = 0.0;
    for (int k = 0; k < estimation::tableSize; ++k)
    {
        t[static_cast<std::size_t> (k)] = f (estimation::gridX (k));
        peak = std::max (peak, std::abs (t[static_cast<std::size_t> (k)]));
    }
    for (auto& v : t)
        v /= peak;
    return t;
}

inline double maxAbsDiff (const std::vector<double>& a, const std::vector<double>& b, int from = 0, int to = -1)
{
    // A negative end means up to the shorter vector's length; from and to let a test check only
    // part of a table.
    if (to < 0)
        to = static_cast<int> (std::min (a.size(), b.size()));
    double m = 0.0;
    for (int i = from; i < to; ++i)
        m = std::max (m, std::abs (a[static_cast<std::size_t> (i)] - b[static_cast<std::size_t> (i)]));
    return m;
}
} // namespace esttest
