// Paint cost of the waveform visualizer at its size in the editor (700 x 482), software renderer.
//
// Workloads: the fitted 16384-point curve (settle repaints with unchanged data, and the first paint
// after the data arrives), the 20 Hz live feed of 2048 X-versus-Y points (also of a tone, which
// retraces its curve), and an 8192-sample time window; each with glow on and off. The bar is every
// glow-on paint within 8 ms.

#include "JuceBenchmarkMain.h"
#include "estimation/EstimationGrid.h"
#include "ui_core/WaveformVisualizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
    constexpr int width = 700, height = 482;

    ui_core::WaveformVisualizerStyle benchStyle (bool glow)
    {
        // The editor's preset values with the default theme's colours.
        ui_core::WaveformVisualizerStyle s;
        s.glowEnabled = glow;
        s.glowIntensity = 0.716f;
        return s;
    }

    ui_core::WaveformVisualizer::PointList fittedCurve()
    {
        ui_core::WaveformVisualizer::PointList points ((size_t) estimation::tableSize);
        for (int k = 0; k < estimation::tableSize; ++k)
        {
            const double x = estimation::gridX (k);
            points[(size_t) k] = { x, std::tanh (2.5 * x) / std::tanh (2.5) };
        }
        return points;
    }

    ui_core::WaveformVisualizer::PointList livePoints (int frame)
    {
        std::mt19937 random ((unsigned) frame);
        std::normal_distribution<double> noise (0.0, 0.01);
        ui_core::WaveformVisualizer::PointList points (2048);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const double x = 0.9 * std::sin (0.013 * (double) (i + (size_t) frame * 2048));
            points[i] = { x, std::tanh (2.0 * x) / std::tanh (2.0) + noise (random) };
        }
        return points;
    }

    // The editor's live feed of a 997 Hz tone through a soft clip at 48 kHz: 2048 pairs, about
    // 42 periods, so the curve is retraced some 85 times; 2400 samples on per 20 Hz frame.
    ui_core::WaveformVisualizer::PointList liveTone (int frame)
    {
        ui_core::WaveformVisualizer::PointList points (2048);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const double x = 0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (double) (i + (size_t) frame * 2400) / 48000.0);
            points[i] = { x, std::tanh (2.0 * x) / std::tanh (1.6) };
        }
        return points;
    }

    void timeWindow (int frame, std::vector<float>& x, std::vector<float>& y)
    {
        x.resize (8192);
        y.resize (8192);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * 220.0 * (double) (i + (size_t) frame * 441) / 48000.0;
            x[i] = (float) (0.8 * std::sin (phase));
            y[i] = (float) std::tanh (2.0 * x[i]);
        }
    }

    struct Canvas
    {
        Canvas (bool glow)
        {
            visualizer.setStyle (benchStyle (glow));
            visualizer.setBounds (0, 0, width, height);
            visualizer.setVisible (true);
        }

        void paint()
        {
            juce::Graphics g (image);
            visualizer.paintEntireComponent (g, true);
        }

        ui_core::WaveformVisualizer visualizer;
        juce::Image image { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    };

    // Baseline: panel, grid, vignette and margins without any data.
    void BM_EmptyPanel (benchmark::State& state)
    {
        Canvas canvas (state.range (0) != 0);
        for (auto _ : state)
            canvas.paint();
    }

    void BM_FittedCurveSettle (benchmark::State& state)
    {
        Canvas canvas (state.range (0) != 0);
        canvas.visualizer.setPoints (fittedCurve());
        canvas.paint();

        for (auto _ : state)
            canvas.paint();
    }

    void BM_FittedCurveFirstPaint (benchmark::State& state)
    {
        Canvas canvas (state.range (0) != 0);
        const auto curve = fittedCurve();

        for (auto _ : state)
        {
            canvas.visualizer.setPoints (curve);
            canvas.paint();
        }
    }

    void paintLiveFrames (benchmark::State& state, ui_core::WaveformVisualizer::PointList (*makeFrame) (int))
    {
        Canvas canvas (state.range (0) != 0);
        std::vector<ui_core::WaveformVisualizer::PointList> frames;
        for (int f = 0; f < 8; ++f)
            frames.push_back (makeFrame (f));

        size_t frame = 0;
        for (auto _ : state)
        {
            canvas.visualizer.setLivePoints (frames[frame++ % frames.size()]);
            canvas.paint();
        }
    }

    void BM_LivePoints (benchmark::State& state) { paintLiveFrames (state, livePoints); }
    void BM_LiveTone (benchmark::State& state) { paintLiveFrames (state, liveTone); }

    void BM_TimeWindow (benchmark::State& state)
    {
        Canvas canvas (state.range (0) != 0);
        std::vector<std::pair<std::vector<float>, std::vector<float>>> frames (8);
        for (int f = 0; f < 8; ++f)
            timeWindow (f, frames[(size_t) f].first, frames[(size_t) f].second);

        size_t frame = 0;
        for (auto _ : state)
        {
            const auto& [x, y] = frames[frame++ % frames.size()];
            canvas.visualizer.setTimeTraces (x, y);
            canvas.paint();
        }
    }
}

#define VISUALIZER_BENCH(fn) \
    BENCHMARK (fn)->ArgName ("glow")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond) \
        ->Repetitions (5)->ReportAggregatesOnly (true)

VISUALIZER_BENCH (BM_EmptyPanel);
VISUALIZER_BENCH (BM_FittedCurveSettle);
VISUALIZER_BENCH (BM_FittedCurveFirstPaint);
VISUALIZER_BENCH (BM_LivePoints);
VISUALIZER_BENCH (BM_LiveTone);
VISUALIZER_BENCH (BM_TimeWindow);

int main (int argc, char** argv)
{
    return runBenchmarksWithJuce (argc, argv);
}
