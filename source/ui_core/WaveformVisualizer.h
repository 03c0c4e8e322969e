#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "GlowRaster.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ui_core
{
    // Look of the plot. The defaults are neutral placeholders; the editor applies its themed preset
    // (visualizerStyle) right after construction.
    struct WaveformVisualizerStyle
    {
        juce::Colour backgroundColour { 0xff121212 };
        juce::Colour traceColour { 0xffe5533d };
        float traceWidth = 2.0f;

        bool glowEnabled = true;
        float glowIntensity = 0.716f;   // 0..1
        float glowWidthScale = 1.0f;    // factor on every glow layer width
        float glowInnerAlpha = 0.8f;    // opacity of the narrowest glow layer
        float glowBaseWidth = 1.0f;     // width multiple of the narrowest layer
        float glowOuterAlpha = 0.1f;    // opacity of the widest layer
        float glowMaxWidth = 24.0f;     // width multiple of the widest layer

        juce::Colour coreColour { 0xfffdd0c8 };
        float coreWidth = 1.0f;

        juce::Colour secondTraceColour { 0xfffca04a };
        juce::Colour secondCoreColour { 0xfffde0c0 };
        float secondTraceWidth = 1.75f;
        float secondTraceAlpha = 0.7f;

        float insetLeft = 8.0f, insetRight = 8.0f, insetTop = 0.0f, insetBottom = 0.0f;

        bool gridEnabled = true;
        juce::Colour minorLineColour { 0xff474242 };
        float minorLineAlpha = 0.05f;
        int majorLineEvery = 2;
        juce::Colour majorLineColour { 0xff474242 };
        float majorLineAlpha = 0.1f;
        juce::Colour centreLineColour { 0xff474242 };
        float centreLineAlpha = 0.15f;

        float cornerRadius = 6.0f;

        bool marginFadeEnabled = true;
        juce::Colour marginFadeColour { 0xff1a1919 };

        bool vignetteEnabled = true;
        float vignetteWidth = 8.0f;
        float vignetteAlpha = 0.5f;

        bool operator== (const WaveformVisualizerStyle&) const noexcept = default;
    };

    // The editor's large plot: a curve through (x, y) points, or two traces over time, on a dark
    // rounded panel with a fixed grid and an optional glow that keeps a fading history of the trace.
    // It owns no data source; the editor pushes data and style into it. Message thread only.
    class WaveformVisualizer : public juce::Component
    {
    public:
        using PointList = std::vector<std::pair<double, double>>;

        WaveformVisualizer();
        ~WaveformVisualizer() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        // Does nothing for an equal record; otherwise copies it, lays out and repaints.
        void setStyle (const WaveformVisualizerStyle& newStyle);
        const WaveformVisualizerStyle& getStyle() const noexcept { return style; }

        // Point mode (the fitted table). Fewer than 2 points draw nothing and clear the main glow history.
        void setPoints (PointList newPoints);
        // Point mode for the live feed: also drops the time traces and both glow histories.
        void setLivePoints (PointList newPoints);
        // Time mode: X and Y traces, drawn only when both have the same length above 1.
        void setTimeTraces (std::vector<float> newXTrace, std::vector<float> newYTrace);
        // Multiplies the grid line opacities (the editor uses 1, 3 or 6).
        void setGridStrength (float strength);

        // The opaque colour the owner paints under the plot: painted by the plot itself, which is
        // then opaque, so that the owner's fill under it is left out of every repaint.
        void setUnderlay (juce::Colour colour);

        // Called with the event and the handler's name ("mouseMove", "mouseDown", ...).
        std::function<void (const juce::MouseEvent&, const juce::String&)> onMouseEvent;

        //==========================================================================================
        // Read-only views of the internal state, for the editor's tests and the benchmarks.
        juce::Rectangle<float> getPanelBounds() const noexcept { return bounds; }
        juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
        juce::Rectangle<float> getGlowArea() const noexcept { return glowArea; }
        int getSettleBudget() const noexcept { return settleBudget; }
        float getGridStrength() const noexcept { return gridStrengthFactor; }
        bool isInPointMode() const noexcept { return pointMode; }
        bool isInTimeMode() const noexcept { return timeMode; }
        const PointList& getPoints() const noexcept { return points; }
        const std::vector<float>& getXTrace() const noexcept { return xTrace; }
        const std::vector<float>& getYTrace() const noexcept { return yTrace; }
        // Glow history steps the next paint in a window will make.
        int getPendingSteps() const noexcept { return pendingSteps; }

        // Sample indices that a time trace of n samples uses on a plot of the given width.
        static std::vector<int> timeTraceIndices (int numSamples, float plotWidth);
        // Number of settle repaints that have reached a live visualizer, process-wide.
        static int settleRepaintsDelivered() noexcept;

        // The glow history advances in steps. A change of data, style or size owes the next paint
        // two (its own and one for the moment after), and once the data rests, a settle repaint
        // every settleRepaintIntervalMs brings settleStepsPerRepaint more while the budget lasts:
        // about the pace at which repaints 16 ms apart reach a screen, in a third of the paints.
        // Off screen, where settle repaints never paint, each paint makes one step.
        static constexpr int settleRepaintCount = 30;   // steps after a change
        static constexpr int settleRepaintIntervalMs = 50;
        static constexpr int settleStepsPerRepaint = 2;

    private:
        // A trace's glow: the fading history at half resolution, the trace as added to it, what
        // of it goes on screen (the history as first blurred, plus a part after two more blurs,
        // plus the wide faint stroke layers: the halo), and a copy taken to see whether a step
        // changed anything. One half-resolution distance field of the trace serves the trace
        // and the halo.
        struct GlowHistory
        {
            juce::Image image, trace, picture, before;
            glow::DistanceField field;
            glow::StrokeStack traceStroke, halo;
            std::vector<std::pair<int, int>> traceSpans; // per row of the trace, the columns it reached
            juce::Rectangle<float> madeForArea;
            int madeForWidth = 0, madeForHeight = 0;
            bool traceValid = false;
        };

        // The trace's screen points, kept until the data or the plot area change, with what is made
        // from them when first needed: the polyline of the rounded path and its distance field for
        // the rasteriser, or the rounded path itself where the trace is drawn as a vector.
        struct CachedPath
        {
            std::vector<juce::Point<float>> vertices;
            glow::Polylines lines;
            juce::Path path;
            glow::DistanceField field;
            glow::StrokeStack strokes;
            bool valid = false, hasLines = false, hasField = false, hasPath = false;
            juce::Rectangle<float> builtFor;
            juce::Rectangle<int> fieldArea;
            float fieldReach = 0.0f, fieldScale = 0.0f;
        };

        // Settle repaints: a timer of the visualizer's own, so none outlives it.
        struct SettleTimer : juce::Timer
        {
            explicit SettleTimer (WaveformVisualizer& v) : owner (v) {}
            void timerCallback() override { owner.settleTick(); }
            WaveformVisualizer& owner;
        };

        void updateLayout();
        void noteChange (bool keepsSettling);
        void settleTick();
        void startSettling (int delayMs);

        void drawPanel (juce::Graphics&) const; // the underlay, the rounded panel and its grid
        void drawGrid (juce::Graphics&) const;
        void drawVignette (juce::Graphics&) const;
        void drawMarginFades (juce::Graphics&) const;
        void ensureBackdrop();
        void ensureOverlay();

        bool compose (int steps, bool withPanel);
        bool composeTraces (int steps);
        void strokeTrace (CachedPath&, const std::vector<glow::StrokeLayer>& layers);
        void strokePaths (juce::Graphics&);
        float mergeTolerance() const noexcept;

        const glow::Polylines& pointLines();
        const glow::Polylines& timeLines (int which);
        void finishLines (CachedPath&) const;
        CachedPath* tracePath (int which);

        void updateGlowGeometry();
        void ensureHistory (GlowHistory&, const glow::Polylines&, float widthOfTrace, juce::Colour colourOfTrace);
        void strokeIntoHistory (GlowHistory&, juce::Image&, const glow::Polylines&, float width, juce::Colour,
                                const std::vector<glow::StrokeLayer>& halo);
        std::vector<glow::StrokeLayer> glowLayers (juce::Colour glowColour, juce::Colour coreColour, float w, float a,
                                                   bool halo) const;
        bool stepHistory (GlowHistory&, const glow::Polylines&, juce::Colour glowColour, float w, float a, int steps);
        void clearHistory (GlowHistory&);
        void drawGlow (CachedPath&, juce::Colour glowColour, juce::Colour coreColour, float width, float opacityFactor, GlowHistory&);
        juce::AffineTransform halfScaleTransform() const noexcept;

        void notifyMouse (const juce::MouseEvent&, const char* name);
        void invalidatePaths() noexcept;

        WaveformVisualizerStyle style;

        PointList points;
        bool pointMode = false;
        std::vector<float> xTrace, yTrace;
        bool timeMode = false;

        juce::Rectangle<float> bounds, plotArea;
        juce::Rectangle<float> glowArea;
        int glowImageWidth = 0, glowImageHeight = 0;

        GlowHistory history, secondHistory;
        std::vector<std::uint8_t> blurScratch;

        int settleBudget = settleRepaintCount;
        int pendingSteps = 0;
        int unchangedSteps = 0;     // steps made since the data last changed
        bool historySettled = false; // the last steps changed nothing
        juce::uint32 lastChangeMs = 0;
        SettleTimer settleTimer { *this };

        juce::Colour underlay;
        double gridSpacing = 0.1;
        float gridStrengthFactor = 1.0f;

        // Paths built from the data, kept until the data or the plot area change.
        CachedPath cachedPointPath, cachedTimePaths[2];

        // The picture: what lies under the traces (panel and grid) and over them (vignette and
        // margin fades) are kept as images until the style or size change; the traces are
        // composited between them into the frame, which is drawn in one go and kept for repaints
        // that change nothing. Where the frame is opaque, it is drawn from an RGB copy, which JUCE
        // copies rather than blends.
        juce::Image backdrop, overlay, frame, opaqueFrame;
        std::vector<std::pair<int, int>> overlayRuns; // per row: the end of its left part, the start of its right part
        bool backdropValid = false, overlayValid = false, frameValid = false, frameHasPanel = false, frameIsOpaque = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformVisualizer)
    };
}
