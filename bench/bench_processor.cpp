// processBlock against a baseline that only copies the same buffers, and a full snapshot.
#include "JuceBenchmarkMain.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    // Channels 0 and 1 are the main pair and channels 2 and 3 the sidechain. The 7-sample offset
    // per channel makes each channel's sine differ from the others.
    template <typename T>
    juce::AudioBuffer<T> makeBuffer (int numSamples)
    {
        juce::AudioBuffer<T> buffer (4, numSamples); // stereo main + stereo sidechain
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (T) std::sin (0.01 * (i + 7 * ch)));
        return buffer;
    }

    template <typename T>
    void processBlock (benchmark::State& state)
    {
        PluginAudioProcessor processor;
        // The block size given to prepareToPlay equals the buffer length, so each call handles
        // exactly one prepared block.
        processor.prepareToPlay (48000.0, (int) state.range (0));
        auto buffer = makeBuffer<T> ((int) state.range (0));
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            // The same buffer is processed in place on every iteration.
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        // Items are samples, so the report shows samples per second, which can be compared
        // directly with copyBaseline at the same length.
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    // What any pass-through must at least do: read the four channels and write two.
    template <typename T>
    void copyBaseline (benchmark::State& state)
    {
        auto buffer = makeBuffer<T> ((int) state.range (0));
        // The scratch buffer is double for either T, so the float variant also pays for converting
        // each sample.
        auto scratch = makeBuffer<double> ((int) state.range (0));
        const int n = (int) state.range (0);
        for (auto _ : state)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                const T* src = buffer.getReadPointer (ch);
                double* dst = scratch.getWritePointer (ch);
                for (int i = 0; i < n; ++i)
                    dst[i] = (double) src[i];
            }
            benchmark::DoNotOptimize (scratch.getReadPointer (0));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    // The whole capacity of the capture ring is copied on each iteration. prepareToPlay is never
    // called, so the ring's contents are whatever its default construction left.
    void snapshotWholeRing (benchmark::State& state)
    {
        PluginAudioProcessor processor;
        const int n = processor.captureRing.getCapacity();
        std::vector<double> x ((size_t) n), y ((size_t) n);
        for (auto _ : state)
        {
            processor.captureRing.snapshot (x.data(), y.data(), n);
            benchmark::DoNotOptimize (x.data());
        }
    }
}

// Each processBlock variant is registered next to its copy baseline at the same three block
// lengths, for double and float samples.
BENCHMARK_TEMPLATE (copyBaseline, double)->Arg (32)->Arg (256)->Arg (4096);
BENCHMARK_TEMPLATE (processBlock, double)->Arg (32)->Arg (256)->Arg (4096);
BENCHMARK_TEMPLATE (copyBaseline, float)->Arg (32)->Arg (256)->Arg (4096);
BENCHMARK_TEMPLATE (processBlock, float)->Arg (32)->Arg (256)->Arg (4096);
BENCHMARK (snapshotWholeRing)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return runBenchmarksWithJuce (argc, argv);
}
