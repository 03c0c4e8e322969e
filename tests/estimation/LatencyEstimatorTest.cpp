/*
 * Checks estimateLatency on pairs made by makePair, where y is a memoryless device applied to the
 * same signal shifted by a known delay. Whole delays must be found exactly, fractional ones within
 * 0.02 samples, and the reported correlation must exceed 0.9. Silent, two-sample and non-finite
 * inputs must be reported invalid.
 */
#include "estimation/LatencyEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // The 0.3 offset makes the curve asymmetric, and subtracting tanh(0.3) keeps the device's
    // output at 0 for input 0.
    double demoDevice (double x) { return std::tanh (2.5 * x + 0.3) - std::tanh (0.3); }

    // x(t) sampled at n, and the device's output of x delayed by `delay` samples.
    void makePair (const std::function<double (double)>& signal, const std::function<double (double)>& device,
                   double delay, int n, std::vector<double>& x, std::vector<double>& y)
    {
        x.resize ((size_t) n);
        y.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            x[(size_t) i] = signal (i);
            // The signal is evaluated at the continuous time i − delay, so a fractional delay is
            // exact; a negative delay makes y lead x.
            y[(size_t) i] = device (signal (i - delay));
        }
    }
}

TEST (LatencyEstimator, FindsWholeAndFractionalDelays)
{
    auto sine = [] (double t) { return std::sin (2.0 * pi * 997.0 * t / 48000.0); };
    // Several incommensurate tones well below Nyquist: no common period to alias on.
    auto tones = [] (double t)
    {
        return 0.3 * std::sin (0.0131 * t) + 0.25 * std::sin (0.377 * t + 1.0) + 0.2 * std::sin (0.91 * t + 2.0)
             + 0.15 * std::sin (0.53 * t + 0.5);
    };
    // This device negates the output, yet the cases below still expect a correlation above 0.9.
    auto invert = [] (double x) { return -demoDevice (x); };

    struct Case { const char* what; std::function<double (double)> signal, device; double delay; double tolerance; };
    const Case cases[] = {
        { "sine, demo device, 3", sine, demoDevice, 3.0, 0.0 },
        { "sine, demo device, 2.5", sine, demoDevice, 2.5, 0.02 },
        { "sine, demo device, 0", sine, demoDevice, 0.0, 0.0 },
        { "sine, inverting device, 3", sine, invert, 3.0, 0.0 },
        { "sine, inverting device, 2.5", sine, invert, 2.5, 0.02 },
        { "tones, demo device, 7.3", tones, demoDevice, 7.3, 0.02 },
        { "tones, x lags y by 4", tones, demoDevice, -4.0, 0.0 },
        { "tones, 300", tones, demoDevice, 300.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        std::vector<double> x, y;
        makePair (c.signal, c.device, c.delay, 65536, x, y);
        const auto estimate = estimateLatency (x, y);
        ASSERT_TRUE (estimate.valid) << c.what;
        EXPECT_NEAR (estimate.delay, c.delay, c.tolerance) << c.what;
        EXPECT_GT (estimate.correlation, 0.9) << c.what;
    }
}

TEST (LatencyEstimator, SilenceShortAndNonFiniteInputAreInvalid)
{
    std::vector<double> x (4096), y (4096, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.1 * (double) i);
    // A silent x or a silent y alone is enough to make the estimate invalid.
    EXPECT_FALSE (estimateLatency (x, y).valid);
    EXPECT_FALSE (estimateLatency (y, x).valid);
    EXPECT_FALSE (estimateLatency ({ 1.0, 2.0 }, { 1.0, 2.0 }).valid);

    auto withNan = x;
    withNan[100] = std::nan ("");
    EXPECT_FALSE (estimateLatency (withNan, x).valid);
}
