// Style building reads theme tokens freely; the cached tables keep each read to a version check.
#include "JuceBenchmarkMain.h"
#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace ui_core;

namespace
{
    // Baseline: the HSB conversion that every uncached tone read would pay.
    void BM_ToneComputedDirectly (benchmark::State& state)
    {
        const auto settings = getThemeSettings();
        int i = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (computePrimaryTone (settings, i));
            i = (i + 1) % numPrimaryTones;
        }
    }
    BENCHMARK (BM_ToneComputedDirectly);

    void BM_ToneFromCache (benchmark::State& state)
    {
        int i = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (primaryTone (i));
            i = (i + 1) % numPrimaryTones;
        }
    }
    BENCHMARK (BM_ToneFromCache);

    // A theme change followed by the first read: one rebuild of the 32-colour table.
    void BM_ToneAfterThemeChange (benchmark::State& state)
    {
        const auto settings = getThemeSettings();
        for (auto _ : state)
        {
            setThemeSettings (settings);
            benchmark::DoNotOptimize (primaryTone (6));
        }
    }
    BENCHMARK (BM_ToneAfterThemeChange);

    // What a theme refresh costs per widget: building one full preset from cached tokens.
    void BM_BuildKnobStyle (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (themedKnobStyle());
    }
    BENCHMARK (BM_BuildKnobStyle);

    void BM_BuildNumberBoxStyle (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (themedNumberBoxStyle());
    }
    BENCHMARK (BM_BuildNumberBoxStyle);
}

int main (int argc, char** argv)
{
    return runBenchmarksWithJuce (argc, argv);
}
