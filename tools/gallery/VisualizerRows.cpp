// The plot with the editor's preset: the live X-versus-Y loop, a fitted curve and the time
// traces, each with its glow on and off.

#include "GallerySheet.h"

#include "estimation/EstimationGrid.h"
#include "ui_core/VisualizerStyle.h"
#include "ui_core/WaveformVisualizer.h"

#include <cmath>

using namespace ui_core;

namespace gallery
{
    namespace
    {
        // 700 x 482 in the 700 x 550 editor; the same proportions, two to a line.
        constexpr int plotWidth = 500, plotHeight = 344;

        // The device: a soft clipper whose output lags its input by a few samples.
        constexpr double drive = 2.0;
        constexpr int deviceLatency = 3;

        double device (double x) { return std::tanh (drive * x); }

        double sine (double k, double period, double amplitude)
        {
            return amplitude * std::sin (juce::MathConstants<double>::twoPi * k / period);
        }

        // What the editor feeds while live: 2048 X-versus-Y pairs, just under three periods of a
        // sine whose level drifts a little, so the loops do not lie exactly on top of each other.
        WaveformVisualizer::PointList livePoints()
        {
            constexpr int n = 2048;
            constexpr double period = 700.0;
            WaveformVisualizer::PointList points;
            points.reserve (n);
            for (int k = 0; k < n; ++k)
            {
                const double amplitude = 0.86 + 0.05 * k / n;
                points.emplace_back (sine (k, period, amplitude), device (sine (k - deviceLatency, period, amplitude)));
            }
            return points;
        }

        // What a freeze plots: the fitted table over the estimation grid, normalised to peak 1.
        WaveformVisualizer::PointList fittedCurve()
        {
            WaveformVisualizer::PointList points;
            points.reserve (estimation::tableSize);
            for (int i = 0; i < estimation::tableSize; ++i)
            {
                const double x = estimation::gridX (i);
                points.emplace_back (x, device (x) / device (1.0));
            }
            return points;
        }

        // A 2048-sample time window starting at a rising zero crossing of X: four periods.
        std::pair<std::vector<float>, std::vector<float>> timeTraces()
        {
            constexpr int n = 2048;
            constexpr double period = 512.0, amplitude = 0.9;
            std::vector<float> xs (n), ys (n);
            for (int k = 0; k < n; ++k)
            {
                xs[(size_t) k] = (float) sine (k, period, amplitude);
                ys[(size_t) k] = (float) device (sine (k - deviceLatency, period, amplitude));
            }
            return { std::move (xs), std::move (ys) };
        }

        WaveformVisualizer& makePlot (GallerySheet& sheet, bool glow)
        {
            auto& plot = sheet.make<WaveformVisualizer>();
            auto style = visualizerStyle();
            style.glowEnabled = glow;
            plot.setStyle (style);
            plot.setSize (plotWidth, plotHeight);

            // The glow keeps a fading history that builds up over repaints (the settle repaints in
            // the editor): paint all but the last of them here, into one image at the sheet's scale.
            if (glow)
            {
                sheet.beforeRender ([&plot] (float scale)
                {
                    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) plotWidth * scale),
                                       juce::roundToInt ((float) plotHeight * scale), true);
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    for (int i = 1; i < WaveformVisualizer::settleRepaintCount; ++i)
                        plot.paintEntireComponent (g, true);
                });
            }

            return plot;
        }
    }

    void buildVisualizerRows (GallerySheet& sheet)
    {
        const auto live = livePoints();
        const auto fitted = fittedCurve();
        const auto [xs, ys] = timeTraces();

        {
            auto& row = sheet.addRow ("Live points", GallerySheet::Band::plain);
            for (const bool glow : { true, false })
            {
                auto& plot = makePlot (sheet, glow);
                plot.setLivePoints (live);
                row.add (glow ? "2048 points, glow on" : "2048 points, glow off", plot);
            }
        }

        {
            auto& row = sheet.addRow ("Fitted curve", GallerySheet::Band::plain);
            for (const bool glow : { true, false })
            {
                auto& plot = makePlot (sheet, glow);
                plot.setPoints (fitted);
                row.add (glow ? "16384 points, glow on" : "16384 points, glow off", plot);
            }
        }

        {
            auto& row = sheet.addRow ("Time traces", GallerySheet::Band::plain);
            for (const bool glow : { true, false })
            {
                auto& plot = makePlot (sheet, glow);
                plot.setTimeTraces (xs, ys);
                row.add (glow ? "X and Y, 2048 samples, glow on" : "X and Y, 2048 samples, glow off", plot);
            }
        }
    }
}
