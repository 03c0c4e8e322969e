// The editor's per-frame cost: one live tick of the 50 ms timer with a full capture ring (snapshot,
// alignment and feed; both views), and a full paint of the 700 x 550 editor with glow on, software
// renderer, after a fresh tick so the plot's glow has new data to draw. Bars: tick 2 ms, paint 8 ms
// (a 60 Hz frame with room to spare), the 8k time window included.

#include "JuceBenchmarkMain.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui_core/Theme.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // A fresh home: the default theme (glow on), whatever the user has saved.
    struct TemporaryHome
    {
        TemporaryHome()
        {
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_CONFIG_HOME");
        }
        ~TemporaryHome() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("bench-home");
    };

    // A processor with a full ring of a DUT's 997 Hz sine through a soft clip, and its editor.
    struct Session
    {
        Session (int view, int windowIndex)
        {
            processor = std::make_unique<PluginAudioProcessor>();
            processor->prepareToPlay (48000.0, 512);
            processor->sidechainConnected.store (true);
            editor.reset (dynamic_cast<PluginProcessorEditor*> (processor->createEditor()));
            editor->setSize (700, 550);
            processor->parameterHandles.visualizationMode.set ((float) view);
            processor->parameterHandles.timeWindow.set ((float) windowIndex);
            write (processor->captureRing.getCapacity());
            editor->runTimerTick();
        }

        ~Session()
        {
            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        void write (int count)
        {
            std::vector<double> xs ((size_t) count), ys ((size_t) count);
            for (int i = 0; i < count; ++i, ++position)
            {
                const double x = 0.9 * std::sin (2.0 * 3.14159265358979 * 997.0 * (double) position / 48000.0);
                xs[(size_t) i] = x;
                ys[(size_t) i] = std::tanh (2.5 * x + 0.3) - std::tanh (0.3);
            }
            processor->captureRing.writeBlock (xs.data(), ys.data(), count);
        }

        std::unique_ptr<PluginAudioProcessor> processor;
        std::unique_ptr<PluginProcessorEditor> editor;
        int64_t position = 0;
    };

    void label (benchmark::State& state)
    {
        const auto& windows = ParameterChoices::timeWindows;
        state.SetLabel (state.range (0) == 1 ? std::string ("time ") + windows[(size_t) state.range (1)].label
                                             : std::string ("tfunc"));
    }

    void BM_LiveTick (benchmark::State& state)
    {
        Session session ((int) state.range (0), (int) state.range (1));
        label (state);
        for (auto _ : state)
        {
            session.editor->runTimerTick();
            benchmark::ClobberMemory();
        }
    }

    void paintAfterTick (benchmark::State& state, bool paintPlotOnly)
    {
        Session session ((int) state.range (0), (int) state.range (1));
        label (state);
        if (! ui_core::getThemeSettings().glowEnabled)
            state.SkipWithError ("glow is off");

        juce::Component& target = paintPlotOnly ? static_cast<juce::Component&> (*session.editor->visualizer)
                                                : static_cast<juce::Component&> (*session.editor);
        juce::Image image (juce::Image::ARGB, target.getWidth(), target.getHeight(), true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            state.PauseTiming();
            session.write (2400); // 50 ms of audio at 48 kHz
            session.editor->runTimerTick();
            state.ResumeTiming();

            juce::Graphics g (image);
            target.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }

    void BM_EditorPaint (benchmark::State& state) { paintAfterTick (state, false); }

    // Baseline: the plot alone (700 x 482), the same frames; the difference is the rest of the window.
    void BM_PlotPaint (benchmark::State& state) { paintAfterTick (state, true); }
}

// Views: tfunc; time with the default 2k window; time with the widest, 8k.
BENCHMARK (BM_LiveTick)->Args ({ 0, 2 })->Args ({ 1, 2 })->Args ({ 1, 4 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorPaint)->Args ({ 0, 2 })->Args ({ 1, 2 })->Args ({ 1, 4 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlotPaint)->Args ({ 0, 2 })->Args ({ 1, 2 })->Args ({ 1, 4 })->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    TemporaryHome home; // before JUCE reads the theme
    return runBenchmarksWithJuce (argc, argv);
}
