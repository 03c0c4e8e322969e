// Transfer-function estimation speed: a full estimate (normalise, fit, complete, smooth) of a
// 997 Hz sine, a triangle and white noise through tanh(2x), with Mean and with ODR (ODR runs
// its refinement passes until they settle, at most five). The bar: every 131072-sample
// estimate within 100 ms single-threaded. tanh(2x) settles after one refinement pass; a
// steep hard clip (clamp(4x)) runs all five, the most an ODR estimate can cost. The baseline
// is one pass of ODR's window sums computed the plain way, every sample of every window
// visited, on 16384 samples.
//
// The measurement report must add at most 20 % to a fit of 131072 pairs: BM_FitReport runs the
// same estimate without and with it (last argument 0 or 1) in one run, for comparison.

#include "estimation/EstimationGrid.h"
#include "estimation/OdrEstimator.h"
#include "estimation/TransferFunctionEstimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// The values taken by the first argument of BM_Estimate, BM_FitReport and BM_EstimateSteepClipOdr;
// ArgsProduct passes them as 0, 1 and 2.
enum Signal
{
    sineSignal,
    triangleSignal,
    noiseSignal
};

// phase counts cycles of 997 Hz at 48 kHz. The triangle starts at 0 like the sine: phase 0 gives
// 4·0.25−1 = 0, phase 0.25 gives 4·|0.5−1|−1 = 1, phase 0.75 gives 4·|1−1|−1 = −1. The fixed seed
// 7 makes the noise the same on every call and every run, and the generator is drawn from only for
// noise.
std::vector<double> makeInput (int signal, int n)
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

// The device under test: tanh(2x) maps the full-scale input into about ±0.964.
std::vector<double> device (const std::vector<double>& x)
{
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = std::tanh (2.0 * x[i]);
    return y;
}

// Any value other than sine or triangle is named noise, as makeInput's last branch makes noise.
const char* signalName (int s)
{
    return s == sineSignal ? "sine997" : (s == triangleSignal ? "triangle" : "noise");
}

// range(1) equal to 7 selects ODR and any other value selects Mean. The input and output are built
// before the timed loop, so only the estimate is timed.
void BM_Estimate (benchmark::State& state)
{
    const int signal = static_cast<int> (state.range (0));
    const auto algorithm = state.range (1) == 7 ? EstimationAlgorithm::ODR : EstimationAlgorithm::Mean;
    const int n = static_cast<int> (state.range (2));
    const auto x = makeInput (signal, n);
    const auto y = device (x);

    for (auto _ : state)
    {
        auto estimate = estimateTransferFunction (x, y, 50, algorithm);
        benchmark::DoNotOptimize (estimate.table.data());
    }
    state.SetLabel (std::string (signalName (signal)) + (algorithm == EstimationAlgorithm::ODR ? "/ODR/" : "/Mean/") + std::to_string (n));
}

// The fit-only and with-report runs differ only in context.report, so the time added by the report
// is the difference between their results.
void BM_FitReport (benchmark::State& state)
{
    const int signal = static_cast<int> (state.range (0));
    const auto algorithm = state.range (1) == 7 ? EstimationAlgorithm::ODR : EstimationAlgorithm::Mean;
    const bool withReport = state.range (2) != 0;
    const int n = 131072;
    const auto x = makeInput (signal, n);
    const auto y = device (x);
    MeasurementContext context;
    context.sampleRate = 48000.0;
    context.report = withReport;

    for (auto _ : state)
    {
        auto estimate = estimateTransferFunction (x, y, 50, algorithm, context);
        benchmark::DoNotOptimize (estimate.table.data());
        // The report's result is also kept alive, so its work cannot be dropped from the timing.
        benchmark::DoNotOptimize (estimate.report.fitErrorDb);
    }
    state.SetLabel (std::string (signalName (signal)) + (algorithm == EstimationAlgorithm::ODR ? "/ODR/" : "/Mean/")
                    + (withReport ? "with report" : "fit only"));
}

// clamp(4x) is flat at ±1 once |x| ≥ 0.25, which is what drives ODR to use all its refinement
// passes.
void BM_EstimateSteepClipOdr (benchmark::State& state)
{
    const int signal = static_cast<int> (state.range (0));
    const int n = static_cast<int> (state.range (1));
    const auto x = makeInput (signal, n);
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = std::clamp (4.0 * x[i], -1.0, 1.0);

    for (auto _ : state)
    {
        auto estimate = estimateTransferFunction (x, y, 50, EstimationAlgorithm::ODR);
        benchmark::DoNotOptimize (estimate.table.data());
    }
    state.SetLabel (std::string (signalName (signal)) + "/ODR, hard clip, 5 refinement passes/" + std::to_string (n));
}

// For each grid point, a binary search finds the first sample at or above xk − b, and the loop
// visits every sample up to xk + b. Each sample gets the tricube weight (1 − u³)³ with u = |d|/b:
// for d = 0.025, u = 0.5, v = 0.875 and w ≈ 0.67. The cost grows with the number of samples in
// each window.
void BM_PlainWindowSumsBaseline (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const auto x = makeInput (sineSignal, n);
    const auto y = device (x);
    const auto sorted = estimation::sortSamples (x, y);
    // The same half-width that BM_FastWindowSums passes, so the two measure the same windows.
    const double b = 0.05;

    for (auto _ : state)
    {
        double total = 0.0;
        for (int k = 0; k < estimation::tableSize; ++k)
        {
            const double xk = estimation::gridX (k);
            // lower_bound needs sorted.x in ascending order.
            auto i = std::lower_bound (sorted.x.begin(), sorted.x.end(), xk - b) - sorted.x.begin();
            double sw = 0, swt = 0, swtt = 0, swy = 0, swty = 0;
            for (; i < static_cast<std::ptrdiff_t> (sorted.x.size()) && sorted.x[static_cast<std::size_t> (i)] <= xk + b; ++i)
            {
                const double d = sorted.x[static_cast<std::size_t> (i)] - xk;
                const double u = std::abs (d) / b;
                // Written as !(u < 1) so that a NaN distance is skipped too. At u = 1 the weight
                // would be zero anyway.
                if (! (u < 1.0))
                    continue;
                const double v = 1.0 - u * u * u;
                const double w = v * v * v;
                if (w <= 1e-10)
                    continue;
                const double t = d / b, yi = sorted.y[static_cast<std::size_t> (i)];
                sw += w;
                swt += w * t;
                swtt += w * t * t;
                swy += w * yi;
                swty += w * t * yi;
            }
            // All five sums go into total, so none of them can be optimised away.
            total += sw + swt + swtt + swy + swty;
        }
        benchmark::DoNotOptimize (total);
    }
    state.SetLabel ("one pass, plain, " + std::to_string (n));
}

void BM_FastWindowSums (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const auto x = makeInput (sineSignal, n);
    const auto y = device (x);
    const auto sorted = estimation::sortSamples (x, y);
    for (auto _ : state)
    {
        auto sums = estimation::computeWindowSums (sorted, 0.05, {});
        benchmark::DoNotOptimize (sums.data());
    }
    state.SetLabel ("one pass, moment sums, " + std::to_string (n));
}
} // namespace

// 3 signals × 2 algorithms × 2 sizes = 12 runs.
BENCHMARK (BM_Estimate)
    ->ArgsProduct ({ { sineSignal, triangleSignal, noiseSignal }, { 0, 7 }, { 16384, 131072 } })
    ->Unit (benchmark::kMillisecond);
// 2 signals × 2 algorithms × report off and on = 8 runs.
BENCHMARK (BM_FitReport)
    ->ArgsProduct ({ { sineSignal, noiseSignal }, { 0, 7 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EstimateSteepClipOdr)->ArgsProduct ({ { sineSignal, noiseSignal }, { 131072 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlainWindowSumsBaseline)->Arg (16384)->Unit (benchmark::kMillisecond);
// Running at 16384 lines up with the plain baseline's single size; 131072 shows how the cost
// scales.
BENCHMARK (BM_FastWindowSums)->Arg (16384)->Arg (131072)->Unit (benchmark::kMillisecond);
