#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// The estimation benchmarks' test inputs: a 997 Hz sine and a triangle at 48 kHz, and white
// noise, all at full scale.
enum Signal
{
    sineSignal,
    triangleSignal,
    noiseSignal
};

inline std::vector<double> makeInput (int signal, int n)
{
    std::vector<double> x (static_cast<std::size_t> (n));
    std::mt19937_64 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (int i = 0; i < n; ++i)
    {
        const double phase = 997.0 * i / 48000.0;
        double v = 0.0;
        if (signal == sineSignal)
            v = std::sin (2.0 * 3.14159265358979323846 * phase);
        else if (signal == triangleSignal)
            v = 4.0 * std::abs (phase + 0.25 - std::floor (phase + 0.75)) - 1.0;
        else
            v = noise (rng);
        x[static_cast<std::size_t> (i)] = v;
    }
    return x;
}
