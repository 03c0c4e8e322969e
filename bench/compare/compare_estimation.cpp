// Estimation speed of this tree against another revision's, in one run: the other
// revision's estimator is linked in under renamed symbols (see compare-estimation.sh), so
// both run on the same machine under the same load, interleaved. Arguments: revision (0 the
// other, 1 this tree), signal (0 a 997 Hz sine, 1 a triangle, 2 white noise), algorithm (0
// Mean, 7 ODR), pairs, device (0 tanh(2x), 1 a steep clip, clamp(4x), which runs all five
// refinement passes) and the measurement report (0 off, 1 on).

#include "../EstimationSignals.h"
#include "estimation/TransferFunctionEstimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The other revision's estimateTransferFunction, renamed by compare-estimation.sh.
TransferFunctionEstimate otherEstimate (const std::vector<double>&, const std::vector<double>&, int, EstimationAlgorithm,
                                        const MeasurementContext&)
    __asm__ ("other__Z24estimateTransferFunctionRKSt6vectorIdSaIdEES3_i19EstimationAlgorithmRK18MeasurementContext");

namespace
{
void BM_Compare (benchmark::State& state)
{
    const bool thisTree = state.range (0) == 1;
    const int signal = static_cast<int> (state.range (1));
    const auto algorithm = state.range (2) == 7 ? EstimationAlgorithm::ODR : EstimationAlgorithm::Mean;
    const int n = static_cast<int> (state.range (3));
    const bool clip = state.range (4) == 1;
    const auto x = makeInput (signal, n);
    std::vector<double> y (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = clip ? std::clamp (4.0 * x[i], -1.0, 1.0) : std::tanh (2.0 * x[i]);
    MeasurementContext context;
    context.sampleRate = 48000.0;
    context.report = state.range (5) == 1;

    // Both must give the same table.
    const auto mine = estimateTransferFunction (x, y, 50, algorithm, context);
    const auto other = otherEstimate (x, y, 50, algorithm, context);
    double largest = 0.0;
    for (std::size_t k = 0; k < mine.table.size() && k < other.table.size(); ++k)
        largest = std::max (largest, std::abs (mine.table[k] - other.table[k]));
    if (mine.table.size() != other.table.size() || largest > 1e-9)
        state.SkipWithError ("the two revisions' tables differ");

    for (auto _ : state)
    {
        auto e = thisTree ? estimateTransferFunction (x, y, 50, algorithm, context) : otherEstimate (x, y, 50, algorithm, context);
        benchmark::DoNotOptimize (e.table.data());
    }
    const char* names[] = { "sine", "triangle", "noise" };
    state.SetLabel (std::string (thisTree ? "this  " : "other ") + names[signal] + (algorithm == EstimationAlgorithm::ODR ? " ODR" : " Mean")
                    + (clip ? " steep clip" : "") + (context.report ? ", report" : ", fit only"));
}
} // namespace

BENCHMARK (BM_Compare)
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 }, { 0, 7 }, { 131072 }, { 0 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Compare)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 }, { 7 }, { 131072 }, { 1 }, { 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Compare)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 }, { 0, 7 }, { 16384 }, { 0 }, { 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
