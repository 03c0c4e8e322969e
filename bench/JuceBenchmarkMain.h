#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The body of main() for benchmarks that need JUCE. JUCE lives exactly as long as the benchmarks
// run, in main's scope: an initialiser held in a static is destroyed after other statics at exit
// and crashes in DeletedAtShutdown::deleteAll.
inline int runBenchmarksWithJuce (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
