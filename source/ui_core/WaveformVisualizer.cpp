/*
 * Draws either one curve of points (setPoints, setLivePoints, coordinates from −1 to 1) or two
 * traces over time (setTimeTraces, X over Y). Each is cached as vertices and rounded polylines in
 * component pixels for the current plot area. At one pixel per unit, paint composes the whole
 * frame into an image: a cached backdrop of panel and grid, then the traces, then a cached overlay
 * of vignette and margin fades. At other scales the panel and edges are drawn as vectors, and only
 * the traces come from the image, or are stroked as paths when the glow is off. The glow keeps a
 * half-scale history per trace that each step fades, adds the trace to and blurs. noteChange
 * queues steps, settleTick adds more until its budget runs out or the history stops changing.
 */
#include "WaveformVisualizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ui_core
{
    namespace
    {
        // Shared by every instance. It is incremented once per settleTick repaint and read by
        // settleRepaintsDelivered, and it only counts, so relaxed ordering is enough.
        std::atomic<int> deliveredSettleRepaints { 0 };

        // Used both for the glow polylines and for the vector paths, so the two kinds of drawing
        // round corners alike.
        constexpr float pathCornerRadius = 4.0f;

        // Flattening tolerance for the rasteriser, in pixels: well below what the eye resolves.
        constexpr float glowFlatness = 0.1f;

        // Segments of a trace that lie within this distance (in pixels) of what the trace already
        // drew are left out of its distance fields: invisible, and a retraced curve costs one pass.
        constexpr float retraceTolerance = 0.125f;

        // Steps one paint makes at most, however many it was owed (a late paint does not stall).
        constexpr int maxPendingSteps = 4;

        // Unchanged data keeps the glow settling until its history stops changing, within this bound.
        constexpr int maxUnchangedSteps = 240;

        void clearImage (juce::Image& image)
        {
            if (image.isValid())
                image.clear (image.getBounds());
        }

        // A transparent ARGB image of the size, reused when it already has it.
        void ensureImage (juce::Image& image, int width, int height, bool clear)
        {
            // A size match reuses the image, clearing it only when asked. A new image is created
            // cleared, with each side at least 1.
            if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
            {
                if (clear)
                    image.clear (image.getBounds());
                return;
            }

            image = juce::Image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true, juce::NativeImageType());
        }

        // No alpha channel, and left uncleared when created.
        void ensureRgbImage (juce::Image& image, int width, int height)
        {
            if (! (image.isValid() && image.getWidth() == width && image.getHeight() == height))
                image = juce::Image (juce::Image::RGB, std::max (1, width), std::max (1, height), false, juce::NativeImageType());
        }

        // Clears the given columns [first, second) of each row (an empty list clears nothing).
        void clearSpans (juce::Image& image, const std::vector<std::pair<int, int>>& spans)
        {
            // Spans are clamped to the image width, and rows beyond the list are left alone. Zero
            // bytes are transparent black. Example: a span of {−3, 10} on an 8-wide image clears
            // columns 0 to 7.
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < std::min (data.height, (int) spans.size()); ++y)
            {
                const int from = std::max (0, spans[(size_t) y].first), to = std::min (data.width, spans[(size_t) y].second);
                if (from < to)
                    std::memset (data.getPixelPointer (from, y), 0, (size_t) ((to - from) * data.pixelStride));
            }
        }

        // Compares width times pixelStride bytes per row, so any padding at the end of a row is
        // ignored; differing sizes count as different.
        bool samePixels (const juce::Image& a, const juce::Image& b)
        {
            const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
            if (da.width != db.width || da.height != db.height)
                return false;

            for (int y = 0; y < da.height; ++y)
                if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
                    return false;
            return true;
        }

        // Samples from a misbehaving device can be infinite or NaN: such points are left out, and
        // far-off ones are held to a range where pixel arithmetic stays exact.
        void addVertex (std::vector<juce::Point<float>>& vertices, double x, double y)
        {
            if (! std::isfinite (x) || ! std::isfinite (y))
                return;

            constexpr double farthest = 1.0e5;
            vertices.push_back ({ (float) juce::jlimit (-farthest, farthest, x), (float) juce::jlimit (-farthest, farthest, y) });
        }
    }

    //==============================================================================================
    WaveformVisualizer::WaveformVisualizer() = default;
    // The settle timer is stopped before any member is destroyed.
    WaveformVisualizer::~WaveformVisualizer() { settleTimer.stopTimer(); }

    // Each mouse handler forwards its event together with its own name as a string; nothing
    // happens without a callback.
    void WaveformVisualizer::notifyMouse (const juce::MouseEvent& event, const char* name)
    {
        if (onMouseEvent)
            onMouseEvent (event, juce::String (name));
    }

    void WaveformVisualizer::mouseMove (const juce::MouseEvent& e)        { notifyMouse (e, "mouseMove"); }
    void WaveformVisualizer::mouseExit (const juce::MouseEvent& e)        { notifyMouse (e, "mouseExit"); }
    void WaveformVisualizer::mouseDown (const juce::MouseEvent& e)        { notifyMouse (e, "mouseDown"); }
    void WaveformVisualizer::mouseDrag (const juce::MouseEvent& e)        { notifyMouse (e, "mouseDrag"); }
    void WaveformVisualizer::mouseUp (const juce::MouseEvent& e)          { notifyMouse (e, "mouseUp"); }
    void WaveformVisualizer::mouseDoubleClick (const juce::MouseEvent& e) { notifyMouse (e, "mouseDoubleClick"); }

    //==============================================================================================
    void WaveformVisualizer::setStyle (const WaveformVisualizerStyle& newStyle)
    {
        // A new style can move the insets and corners, so the layout, the backdrop and the overlay
        // are all rebuilt and settling restarts.
        if (newStyle == style)
            return;

        style = newStyle;
        updateLayout();
        backdropValid = overlayValid = false;
        noteChange (true);
    }

    void WaveformVisualizer::setPoints (PointList newPoints)
    {
        // The same curve again (a refit that came out equal) would paint the same pixels.
        if (pointMode && ! timeMode && newPoints == points)
            return;

        // Point mode excludes time mode, and the point path is rebuilt on its next use.
        points = std::move (newPoints);
        pointMode = true;
        timeMode = false;
        cachedPointPath.valid = false;

        // Fewer than two points draw nothing, so the glow is wiped and a later curve does not
        // start from the old one's glow.
        if (points.size() < 2)
            clearHistory (history);

        noteChange (true);
    }

    void WaveformVisualizer::setLivePoints (PointList newPoints)
    {
        // Returns early only when these points already show with no time traces kept. Otherwise
        // both traces, every cached path and both histories are dropped.
        if (pointMode && ! timeMode && xTrace.empty() && yTrace.empty() && newPoints == points)
            return;

        points = std::move (newPoints);
        pointMode = true;
        timeMode = false;

        xTrace.clear();
        yTrace.clear();
        invalidatePaths();
        clearHistory (history);
        clearHistory (secondHistory);

        // The live view starts its glow afresh with every feed: no settling beyond the feed's own
        // steps, which replace any still owed to the history just cleared.
        pendingSteps = 0;
        // false gives no settle budget and stops the settle timer.
        noteChange (false);
    }

    void WaveformVisualizer::setTimeTraces (std::vector<float> newXTrace, std::vector<float> newYTrace)
    {
        // Equal traces call no noteChange, so the frame stays valid and no steps are queued.
        // Settling restarts at the plain interval, and only when the timer is idle, so repeated
        // equal feeds do not keep restarting it.
        if (timeMode && newXTrace == xTrace && newYTrace == yTrace)
        {
            // Unchanged traces (silence, a steady level): the glow keeps settling towards them
            // until its history stops changing.
            if (style.glowEnabled && ! historySettled && unchangedSteps < maxUnchangedSteps)
            {
                settleBudget = settleRepaintCount;
                if (! settleTimer.isTimerRunning())
                    startSettling (settleRepaintIntervalMs);
            }
            return;
        }

        xTrace = std::move (newXTrace);
        yTrace = std::move (newYTrace);
        timeMode = true;
        // Only the time paths are invalidated; the histories keep their pixels and go on fading
        // towards the new traces.
        cachedTimePaths[0].valid = cachedTimePaths[1].valid = false;
        noteChange (true);
    }

    // The grid is drawn into the backdrop, so both the backdrop and the frame must be redrawn.
    void WaveformVisualizer::setGridStrength (float strength)
    {
        if (strength == gridStrengthFactor)
            return;

        gridStrengthFactor = strength;
        backdropValid = false;
        frameValid = false;
        repaint();
    }

    void WaveformVisualizer::setUnderlay (juce::Colour colour)
    {
        // The underlay is always fully opaque, and setting it makes the component opaque. The
        // early return needs both the same colour and opacity already on.
        colour = colour.withAlpha ((juce::uint8) 255);
        if (colour == underlay && isOpaque())
            return;

        underlay = colour;
        setOpaque (true);
        backdropValid = false;
        frameValid = false;
        repaint();
    }

    void WaveformVisualizer::noteChange (bool keepsSettling)
    {
        frameValid = false;
        history.traceValid = secondHistory.traceValid = false;
        // Several changes before one paint are one change to the eye.
        pendingSteps = std::max (pendingSteps, 2);
        // With no budget, the condition below stops the timer.
        settleBudget = keepsSettling ? settleRepaintCount : 0;
        unchangedSteps = 0;
        historySettled = false;

        // Data arriving at its own pace keeps pushing the settling back: it starts once the data rests.
        if (settleBudget > 0 && style.glowEnabled)
            startSettling (settleRepaintIntervalMs * 3 / 2);
        else
            settleTimer.stopTimer();

        repaint();
    }

    void WaveformVisualizer::startSettling (int delayMs)
    {
        settleTimer.startTimer (delayMs);
    }

    void WaveformVisualizer::settleTick()
    {
        if (! style.glowEnabled || settleBudget <= 0)
        {
            settleTimer.stopTimer();
            return;
        }

        // noteChange starts the timer at a longer delay, so the first tick sets it back to the
        // plain settle interval.
        if (settleTimer.getTimerInterval() != settleRepaintIntervalMs)
            settleTimer.startTimer (settleRepaintIntervalMs);

        // Takes at most settleStepsPerRepaint steps from the budget.
        const int steps = std::min (settleStepsPerRepaint, settleBudget);
        settleBudget -= steps;

        // Steps are banked only on screen, up to maxPendingSteps: 3 pending plus 2 gives 4, not 5.
        // Off screen, paint charges the budget itself.
        if (getPeer() != nullptr)
            pendingSteps = std::min (pendingSteps + steps, maxPendingSteps);

        deliveredSettleRepaints.fetch_add (1, std::memory_order_relaxed);
        repaint();

        if (settleBudget <= 0)
            settleTimer.stopTimer();
    }

    int WaveformVisualizer::settleRepaintsDelivered() noexcept
    {
        return deliveredSettleRepaints.load (std::memory_order_relaxed);
    }

    //==============================================================================================
    void WaveformVisualizer::resized()
    {
        // A new size moves the plot and invalidates the images sized to the old one, just as a new
        // style does.
        updateLayout();
        backdropValid = overlayValid = false;
        noteChange (true);
    }

    // bounds is the component minus the insets. plotArea shrinks bounds by the corner radius,
    // which is held between zero and half the shorter side. Example: a 400 by 200 component with
    // side insets of 8 and a radius of 6 gives bounds (8, 0, 384, 200) and plotArea (14, 6, 372,
    // 188).
    void WaveformVisualizer::updateLayout()
    {
        const auto width = (float) getWidth(), height = (float) getHeight();

        bounds = { style.insetLeft, style.insetTop,
                   width - style.insetLeft - style.insetRight,
                   height - style.insetTop - style.insetBottom };

        const float r = std::min (std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f,
                                  std::max (style.cornerRadius, 0.0f));

        plotArea = { bounds.getX() + r, bounds.getY() + r,
                     std::max (0.0f, bounds.getWidth() - 2.0f * r),
                     std::max (0.0f, bounds.getHeight() - 2.0f * r) };
    }

    void WaveformVisualizer::invalidatePaths() noexcept
    {
        cachedPointPath.valid = false;
        cachedTimePaths[0].valid = cachedTimePaths[1].valid = false;
    }

    //==============================================================================================
    void WaveformVisualizer::paint (juce::Graphics& g)
    {
        // A zero-sized component paints nothing and keeps its owed steps.
        if (getWidth() <= 0 || getHeight() <= 0)
            return;

        const bool onScreen = getPeer() != nullptr;
        // Without glow there is nothing to fade, so no steps run. Off screen each paint counts as
        // one step; on screen the banked steps are spent. The bank is emptied either way.
        const int steps = style.glowEnabled ? (onScreen ? pendingSteps : 1) : 0;
        pendingSteps = 0;

        // Panel, grid, vignette and margins go into the frame as pixels at one pixel per unit;
        // drawn scaled they stay vectors, and the frame holds the traces alone.
        const bool withPanel = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

        // The frame is recomposed when it is stale, when steps are due or when the scale mode
        // flipped. When it is drawn scaled without glow, nothing reads the frame, so composing is
        // skipped.
        if ((! frameValid || steps > 0 || withPanel != frameHasPanel) && (withPanel || style.glowEnabled))
        {
            const bool drewGlow = compose (steps, withPanel);

            // Off screen each paint stands for a settle repaint, and spends one from the budget.
            if (drewGlow && ! onScreen && settleBudget > 0)
                --settleBudget;
        }

        if (! withPanel)
            drawPanel (g);

        // Without glow, drawn scaled: the traces too stay vectors.
        if (! withPanel && ! style.glowEnabled)
            strokePaths (g);
        else
            g.drawImageAt (frameIsOpaque ? opaqueFrame : frame, 0, 0);

        // Scaled, the vignette and margin fades are drawn after the traces so they lie over them,
        // as the overlay does at one pixel per unit.
        if (! withPanel)
        {
            if (style.vignetteEnabled)
                drawVignette (g);
            if (style.marginFadeEnabled)
                drawMarginFades (g);
        }
    }

    // At one pixel per unit the frame starts as a copy of the backdrop. Scaled, it starts
    // transparent. The traces go on next, and at one pixel per unit the overlay's edge runs go on
    // top. Returns whether a glow was drawn.
    bool WaveformVisualizer::compose (int steps, bool withPanel)
    {
        const int w = getWidth(), h = getHeight();

        if (withPanel)
        {
            ensureBackdrop();
            ensureOverlay();
            ensureImage (frame, w, h, false);
            glow::copyPixels (backdrop, frame);
        }
        else
        {
            ensureImage (frame, w, h, true);
        }

        const bool drewGlow = composeTraces (steps);

        if (withPanel)
            glow::compositeEdgesOver (frame, overlay, overlayRuns);

        // Over the opaque underlay every pixel is opaque.
        frameIsOpaque = withPanel && isOpaque();
        // Copied into an RGB image, which paint draws instead of the ARGB frame.
        if (frameIsOpaque)
        {
            ensureRgbImage (opaqueFrame, w, h);
            glow::copyOpaquePixels (frame, opaqueFrame);
        }

        frameValid = true;
        frameHasPanel = withPanel;
        return drewGlow;
    }

    void WaveformVisualizer::ensureBackdrop()
    {
        if (backdropValid && backdrop.getWidth() == getWidth() && backdrop.getHeight() == getHeight())
            return;

        ensureImage (backdrop, getWidth(), getHeight(), true);
        juce::Graphics g (backdrop);
        drawPanel (g);
        backdropValid = true;
    }

    void WaveformVisualizer::drawPanel (juce::Graphics& g) const
    {
        // Only an opaque component fills its whole area, corners outside the rounded panel
        // included, with the underlay.
        if (isOpaque())
            g.fillAll (underlay);

        g.setColour (style.backgroundColour);

        if (style.cornerRadius > 0.0f)
            g.fillRoundedRectangle (bounds, style.cornerRadius);
        else
            g.fillRect (bounds);

        drawGrid (g);
    }

    void WaveformVisualizer::ensureOverlay()
    {
        if (overlayValid && overlay.getWidth() == getWidth() && overlay.getHeight() == getHeight())
            return;

        ensureImage (overlay, getWidth(), getHeight(), true);
        {
            juce::Graphics g (overlay);
            if (style.vignetteEnabled)
                drawVignette (g);
            if (style.marginFadeEnabled)
                drawMarginFades (g);
        }

        // What lies along the edges: per row, where its left part ends and its right part starts.
        const juce::Image::BitmapData data (overlay, juce::Image::BitmapData::readOnly);
        const int w = data.width;
        // {0, w} means nothing lies at either edge of the row.
        overlayRuns.assign ((size_t) data.height, { 0, w });

        for (int y = 0; y < data.height; ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
            auto& run = overlayRuns[(size_t) y];

            // first ends one past the last non-zero pixel in the left half. The right-half scan
            // runs leftward, so second ends at the leftmost non-zero pixel there. Example: w 400,
            // with pixels at 0 to 7 and 392 to 399, gives {8, 392}.
            for (int x = 0; x < w / 2; ++x)
                if (row[x] != 0)
                    run.first = x + 1;

            for (int x = w - 1; x >= w / 2; --x)
                if (row[x] != 0)
                    run.second = x;

            run.first = std::min (run.first, run.second);
        }

        overlayValid = true;
    }

    void WaveformVisualizer::drawGrid (juce::Graphics& g) const
    {
        // Lines fall at multiples of gridSpacing strictly inside 0 to 1, within a 0.001 tolerance,
        // and the loop makes at most 100 tries.
        if (! style.gridEnabled || gridSpacing <= 0.0)
            return;

        juce::Graphics::ScopedSaveState saved (g);

        if (style.cornerRadius > 0.0f)
        {
            juce::Path clip;
            clip.addRoundedRectangle (bounds, style.cornerRadius);
            g.reduceClipRegion (clip);
        }

        struct Line { double position; juce::Colour colour; };
        std::vector<Line> lines;

        for (int i = 0; i < 100; ++i)
        {
            const double c = i * gridSpacing;

            if (c > 1.0)
                break;

            if (c < 0.0 || std::abs (c) < 0.001 || std::abs (c - 1.0) < 0.001)
                continue;

            // k counts steps from the centre. Example: spacing 0.125 with majorLineEvery 2 gives k
            // = −2 at 0.25, a major line, and k = −1 at 0.375, a minor one.
            const int k = (int) std::lround ((c - 0.5) / gridSpacing);
            juce::Colour colour;
            float alpha;

            if (std::abs (c - 0.5) < 0.001)
            {
                colour = style.centreLineColour;
                alpha = style.centreLineAlpha;
            }
            else if (style.majorLineEvery >= 1 && k != 0 && std::abs (k) % style.majorLineEvery == 0)
            {
                colour = style.majorLineColour;
                alpha = style.majorLineAlpha;
            }
            else
            {
                colour = style.minorLineColour;
                alpha = style.minorLineAlpha;
            }

            // Alpha is scaled by the grid strength and capped at 1.
            lines.push_back ({ c, colour.withAlpha (std::min (alpha * gridStrengthFactor, 1.0f)) });
        }

        for (const auto& line : lines)
        {
            // Truncated to whole pixels so the 1-pixel lines stay sharp. Each line spans the whole
            // bounds, and the same positions serve both axes, with y counted up from the bottom.
            const auto x = (float) (int) (line.position * plotArea.getWidth() + plotArea.getX());
            g.setColour (line.colour);
            g.fillRect (juce::Rectangle<float> (x, bounds.getY(), 1.0f, bounds.getHeight()));
        }

        for (const auto& line : lines)
        {
            const auto y = (float) (int) ((1.0 - line.position) * plotArea.getHeight() + plotArea.getY());
            g.setColour (line.colour);
            g.fillRect (juce::Rectangle<float> (bounds.getX(), y, bounds.getWidth(), 1.0f));
        }
    }

    //==============================================================================================
    void WaveformVisualizer::finishLines (CachedPath& cache) const
    {
        // Built once per vertex set and needing at least two vertices. New lines also make any
        // field built from the old ones stale.
        if (cache.hasLines)
            return;

        cache.lines.clear();
        if (cache.vertices.size() > 1)
            cache.lines.push_back (glow::roundedPolyline (cache.vertices, pathCornerRadius, glowFlatness));
        cache.hasLines = true;
        cache.hasField = false;
    }

    const glow::Polylines& WaveformVisualizer::pointLines()
    {
        auto& cache = cachedPointPath;

        // Rebuilt when stale or when the plot area moved. Example: on plotArea (14, 6, 372, 188),
        // the point (0, 0) maps to (200, 100), and y = 1 maps to the top.
        if (! (cache.valid && cache.builtFor == plotArea))
        {
            const auto px = plotArea.getX(), py = plotArea.getY();
            const auto pw = plotArea.getWidth(), ph = plotArea.getHeight();

            cache.vertices.clear();
            cache.vertices.reserve (points.size());

            for (const auto& [x, y] : points)
                addVertex (cache.vertices, (x + 1.0) / 2.0 * pw + px, (1.0 - (y + 1.0) / 2.0) * ph + py);

            // New vertices invalidate the lines, the field and the vector path.
            cache.hasLines = cache.hasField = cache.hasPath = false;
            cache.builtFor = plotArea;
            cache.valid = true;
        }

        finishLines (cache);
        return cache.lines;
    }

    std::vector<int> WaveformVisualizer::timeTraceIndices (int n, float plotWidth)
    {
        std::vector<int> indices;

        if (n < 1)
            return indices;

        // About four samples per pixel. Example: 48000 samples over 372 pixels give d = 1488 and
        // step 32, so indices 0 to 47968 are taken, and 47999 is added at the end. Widths under
        // 0.75 pixel force d to 2, and short traces keep every sample.
        int d = (int) (4.0f * plotWidth);
        if (d < 3)
            d = 2;

        const int step = std::max (1, n / d);
        indices.reserve ((size_t) (n / step + 2));

        for (int i = 0; i < n; i += step)
            indices.push_back (i);

        if ((n - 1) % step != 0)
            indices.push_back (n - 1);

        return indices;
    }

    const glow::Polylines& WaveformVisualizer::timeLines (int which)
    {
        auto& cache = cachedTimePaths[which];

        if (! (cache.valid && cache.builtFor == plotArea))
        {
            const auto& trace = which == 0 ? xTrace : yTrace;
            const int n = (int) trace.size();
            const auto px = plotArea.getX(), pw = plotArea.getWidth();
            const auto centre = plotArea.getCentreY(), halfHeight = plotArea.getHeight() / 2.0f;

            cache.vertices.clear();

            // Both callers check for at least two samples, so n − 1 is never zero. Values are held
            // to ±1 around the centre line, with +1 at the top.
            for (const int i : timeTraceIndices (n, pw))
                addVertex (cache.vertices, (float) i / (float) (n - 1) * pw + px,
                           centre - juce::jlimit (-1.0f, 1.0f, trace[(size_t) i]) * halfHeight);

            cache.hasLines = cache.hasField = cache.hasPath = false;
            cache.builtFor = plotArea;
            cache.valid = true;
        }

        finishLines (cache);
        return cache.lines;
    }

    bool WaveformVisualizer::composeTraces (int steps)
    {
        if (timeMode)
        {
            // Both traces must have the same length, at least two samples.
            if (xTrace.size() != yTrace.size() || xTrace.size() < 2)
                return false;

            const auto& xLines = timeLines (0);
            const auto& yLines = timeLines (1);

            if (! style.glowEnabled)
            {
                // Y first, so X lies on top.
                strokeTrace (cachedTimePaths[1], { { style.secondTraceWidth * 0.5f, style.secondTraceColour.withAlpha (style.secondTraceAlpha) } });
                // Layer widths are half widths, hence the factor 0.5.
                strokeTrace (cachedTimePaths[0], { { style.traceWidth * 0.5f, style.traceColour } });
                return false;
            }

            updateGlowGeometry();
            ensureHistory (history, xLines, style.traceWidth, style.traceColour);
            ensureHistory (secondHistory, yLines, style.secondTraceWidth, style.secondTraceColour);

            // Y is stepped and drawn before X, so X lies on top.
            const bool changedY = stepHistory (secondHistory, yLines, style.secondTraceColour, style.secondTraceWidth, style.secondTraceAlpha, steps);
            const bool changedX = stepHistory (history, xLines, style.traceColour, style.traceWidth, 1.0f, steps);

            // The history counts as settled only when steps ran, at least one step ran before them
            // since the last change, and neither history moved. This stops settling, and
            // setTimeTraces will not restart it until the next change.
            if (steps > 0 && unchangedSteps > 0 && ! changedX && ! changedY)
            {
                historySettled = true;
                settleBudget = 0;
                settleTimer.stopTimer();
            }
            // Counts the steps since the last change; setTimeTraces stops restarting settling past
            // maxUnchangedSteps.
            unchangedSteps += steps;

            drawGlow (cachedTimePaths[1], style.secondTraceColour, style.secondCoreColour.withAlpha (style.secondTraceAlpha),
                      style.secondTraceWidth, style.secondTraceAlpha, secondHistory);
            drawGlow (cachedTimePaths[0], style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
            return true;
        }

        if (! pointMode || points.size() < 2)
            return false;

        const auto& lines = pointLines();

        if (! style.glowEnabled)
        {
            strokeTrace (cachedPointPath, { { style.traceWidth * 0.5f, style.traceColour } });
            return false;
        }

        updateGlowGeometry();
        ensureHistory (history, lines, style.traceWidth, style.traceColour);
        // Here the result is not used, so a point curve settles only until its budget ends.
        stepHistory (history, lines, style.traceColour, style.traceWidth, 1.0f, steps);
        unchangedSteps += steps;
        drawGlow (cachedPointPath, style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
        return true;
    }

    // The field is reused across paints while the lines, area, reach and index scale stay the
    // same; finishLines marks it stale when new lines are built.
    void WaveformVisualizer::strokeTrace (CachedPath& cache, const std::vector<glow::StrokeLayer>& layers)
    {
        if (cache.lines.empty())
            return;

        cache.strokes.build (layers);
        const auto area = getLocalBounds();

        // The field depends on the trace alone: kept for as long as the trace and its reach.
        if (! cache.hasField || cache.fieldArea != area || cache.fieldReach != cache.strokes.reach()
            || cache.fieldScale != cache.strokes.indexScale())
        {
            cache.field.reset (area, cache.strokes.reach(), cache.strokes.indexScale());
            cache.field.add (cache.lines, mergeTolerance());
            cache.hasField = true;
            cache.fieldArea = area;
            cache.fieldReach = cache.strokes.reach();
            cache.fieldScale = cache.strokes.indexScale();
        }

        cache.strokes.compositeOver (frame, {}, cache.field);
    }

    float WaveformVisualizer::mergeTolerance() const noexcept
    {
        // A trace over time moves on with every sample and never retraces: nothing to merge.
        return timeMode ? 0.0f : retraceTolerance;
    }

    void WaveformVisualizer::strokePaths (juce::Graphics& g)
    {
        auto stroke = [&g] (CachedPath& cache, juce::Colour colour, float width)
        {
            if (! cache.hasPath)
            {
                juce::Path path;
                // Space for the vertices is reserved up front, before rounding adds corners.
                path.preallocateSpace ((int) cache.vertices.size() * 3 + 4);
                for (size_t i = 0; i < cache.vertices.size(); ++i)
                {
                    if (i == 0)
                        path.startNewSubPath (cache.vertices[i]);
                    else
                        path.lineTo (cache.vertices[i]);
                }
                cache.path = path.createPathWithRoundedCorners (pathCornerRadius);
                cache.hasPath = true;
            }

            g.setColour (colour);
            g.strokePath (cache.path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };

        if (timeMode)
        {
            if (xTrace.size() != yTrace.size() || xTrace.size() < 2)
                return;

            // Called for their effect: they rebuild the vertices for the current plot area.
            timeLines (0);
            timeLines (1);
            stroke (cachedTimePaths[1], style.secondTraceColour.withAlpha (style.secondTraceAlpha), style.secondTraceWidth);
            stroke (cachedTimePaths[0], style.traceColour, style.traceWidth);
        }
        else if (pointMode && points.size() >= 2)
        {
            pointLines();
            stroke (cachedPointPath, style.traceColour, style.traceWidth);
        }
    }

    //==============================================================================================
    juce::AffineTransform WaveformVisualizer::halfScaleTransform() const noexcept
    {
        // Maps component points into the history: (p − glowArea origin) / 2. Example: with the
        // glow area starting at x = 10, x = 30 maps to 10.
        return juce::AffineTransform::scale (0.5f).translated (-glowArea.getX() / 2.0f, -glowArea.getY() / 2.0f);
    }

    void WaveformVisualizer::updateGlowGeometry()
    {
        // The glow spreads up to the widest layer beyond the plot.
        const float margin = style.traceWidth * (1.0f + style.glowMaxWidth * style.glowWidthScale);
        glowArea = plotArea.expanded (margin);
        glowImageWidth = std::max (1, (int) std::ceil (glowArea.getWidth() / 2.0f));
        glowImageHeight = std::max (1, (int) std::ceil (glowArea.getHeight() / 2.0f));
    }

    void WaveformVisualizer::clearHistory (GlowHistory& h)
    {
        // Only the pixels are wiped; the images keep their size, so ensureHistory keeps them and
        // does not seed them again.
        clearImage (h.image);
        clearImage (h.picture);
    }

    void WaveformVisualizer::ensureHistory (GlowHistory& h, const glow::Polylines& lines, float widthOfTrace,
                                            juce::Colour colourOfTrace)
    {
        // Recreated only when the glow area or the image size changed.
        if (h.image.isValid() && h.madeForArea == glowArea
            && h.madeForWidth == glowImageWidth && h.madeForHeight == glowImageHeight)
            return;

        h.image = juce::Image (juce::Image::ARGB, glowImageWidth, glowImageHeight, true, juce::NativeImageType());
        ensureImage (h.picture, glowImageWidth, glowImageHeight, true);
        h.madeForArea = glowArea;
        h.madeForWidth = glowImageWidth;
        h.madeForHeight = glowImageHeight;
        h.traceValid = false;

        // Seed the new history with the current trace so a resize does not flash an empty glow.
        if (! lines.empty())
            strokeIntoHistory (h, h.image, lines,
                               (std::max (style.glowIntensity, 0.01f) * 0.2f + 0.8f) * widthOfTrace, colourOfTrace, {});
    }

    void WaveformVisualizer::strokeIntoHistory (GlowHistory& h, juce::Image& image, const glow::Polylines& lines, float width,
                                                juce::Colour colour, const std::vector<glow::StrokeLayer>& halo)
    {
        // Stroked through the half-scale transform: half the width in image pixels. The field
        // reaches as far as the halo, which is then drawn from it too.
        // Reaches wide enough to need a coarser index scale: tabulated alike. Decided before
        // building, so that a stack cached from the last step is not built twice over.
        const std::vector<glow::StrokeLayer> stroke { { width * 0.25f, colour } };
        const float strokeReach = glow::StrokeStack::reachOf (stroke), haloReach = glow::StrokeStack::reachOf (halo);
        const float reach = std::max (strokeReach, haloReach);
        const bool alike = glow::StrokeStack::indexScaleFor (strokeReach) != glow::StrokeStack::indexScaleFor (haloReach);
        h.traceStroke.build (stroke, alike ? reach : 0.0f);
        h.halo.build (halo, alike ? reach : 0.0f);

        // The field covers the whole image and reaches the farther of stroke and halo. It is kept
        // in h, where stepHistory reads its row spans and draws the halo from it.
        h.field.reset (image.getBounds(), reach, h.traceStroke.indexScale());
        // The merge tolerance is halved because the lines are at half scale.
        h.field.add (glow::transformed (lines, halfScaleTransform()), mergeTolerance() * 0.5f);
        h.traceStroke.compositeOver (image, {}, h.field);
    }

    bool WaveformVisualizer::stepHistory (GlowHistory& h, const glow::Polylines& lines, juce::Colour glowColour,
                                          float w, float a, int steps)
    {
        // Nothing to step; false reports no change.
        if (steps <= 0 || lines.empty() || ! h.image.isValid())
            return false;

        auto& image = h.image;
        // a dims the second trace. The 0.01 floor keeps a faint trace at zero intensity. Example:
        // a = 0.7 with intensity 0.716 gives 0.5012.
        const float gain = std::max (a * style.glowIntensity, 0.01f);

        // The trace at half scale, the same for every step until the data changes.
        if (! h.traceValid)
        {
            // Only the rows' spans that the last trace reached hold anything to clear.
            if (h.trace.isValid() && h.trace.getBounds() == image.getBounds())
                clearSpans (h.trace, h.traceSpans);
            else
                ensureImage (h.trace, image.getWidth(), image.getHeight(), true);

            // The width runs from 0.8 to 1 times the trace width as the gain rises, with the halo
            // layers taken from glowLayers.
            strokeIntoHistory (h, h.trace, lines, (gain * 0.2f + 0.8f) * w, glowColour, glowLayers (glowColour, {}, w, a, true));
            // Each row's reach is recorded so the next rebuild clears only those spans.
            h.traceSpans.resize ((size_t) h.trace.getHeight());
            for (int y = 0; y < h.trace.getHeight(); ++y)
                h.traceSpans[(size_t) y] = h.field.span (y);
            h.traceValid = true;
        }

        // Resting data: a copy to see whether the steps still change anything.
        const bool watch = unchangedSteps > 0;
        if (watch)
        {
            ensureImage (h.before, image.getWidth(), image.getHeight(), false);
            glow::copyPixels (image, h.before);
        }

        // Each step: fade, add the trace, blur; the picture is the history after its first blur,
        // plus the history after two more (which it keeps) at opacity 0.2.
        for (int step = 0; step < steps; ++step)
        {
            // Example: gain 0.716 passes 100 + 35 = 135, and gain 1 passes 150.
            glow::fadeAndAdd (image, h.trace, 100u + (unsigned int) std::floor (50.0f * gain));
            glow::boxBlur (image, blurScratch);

            // Only the last step keeps its picture; earlier steps only advance the history.
            if (step == steps - 1)
            {
                ensureImage (h.picture, image.getWidth(), image.getHeight(), false);
                glow::copyPixels (image, h.picture);
            }

            glow::boxBlur (image, blurScratch);
            glow::boxBlur (image, blurScratch);
        }

        glow::compositeOver (h.picture, image, 0.2f);
        // The halo comes from the field built with the trace image. A reseed by ensureHistory
        // clears traceValid, so that field always belongs to the current trace.
        h.halo.compositeOver (h.picture, {}, h.field);
        return ! watch || ! samePixels (image, h.before);
    }

    void WaveformVisualizer::drawGlow (CachedPath& cache, juce::Colour glowColour, juce::Colour coreColour,
                                       float w, float a, GlowHistory& h)
    {
        // Without lines or both history images there is nothing to draw.
        if (! style.glowEnabled || cache.lines.empty() || ! h.image.isValid() || ! h.picture.isValid()
            || glowImageWidth <= 0 || glowImageHeight <= 0)
            return;

        // The history stretched over the glow area (the halo included), then the narrower layers
        // and the core line.
        glow::drawStretchedOver (frame, h.picture, glowArea);
        // The layers up to haloFromHalfWidth and the core, at full resolution through
        // strokeTrace's cached field.
        strokeTrace (cache, glowLayers (glowColour, coreColour, w, a, false));
    }

    std::vector<glow::StrokeLayer> WaveformVisualizer::glowLayers (juce::Colour glowColour, juce::Colour coreColour,
                                                                   float w, float a, bool halo) const
    {
        // Layers wider than this are faint and soft: drawn at half resolution into the history's
        // picture, they look the same and spare the full-resolution field most of its reach.
        constexpr float haloFromHalfWidth = 2.0f;

        // The layered strokes, widest first, and the core line.
        std::vector<glow::StrokeLayer> layers;
        // Twelve candidate widths grow geometrically from glowBaseWidth towards glowMaxWidth.
        // Example with the editor's preset (24, base 1, trace width 2): layers 7 to 11 exceed 7
        // and are dropped. Layers 3 to 6, with half widths from about 2.4 to 5.7, go to the halo.
        // Layers 0 to 2 stay at full resolution.
        const float ratio = style.glowMaxWidth / std::max (style.glowBaseWidth, 0.001f);

        for (int i = 11; i >= 0; --i)
        {
            const float t = (float) i / 11.0f;
            const float q = std::pow (ratio, t);

            if (q * style.glowBaseWidth > 7.0f)
                continue;

            const float halfWidth = q * style.glowBaseWidth * w * style.glowWidthScale * 0.5f;
            if ((halfWidth > haloFromHalfWidth) != halo)
                continue;

            // Opacity blends from the inner to the outer alpha and falls off fast with t. Example:
            // layer 0 at intensity 0.716 gives 0.8 × 0.716 = 0.573.
            const float opacity = juce::jlimit (0.0f, 1.0f,
                                                ((1.0f - t) * style.glowInnerAlpha + t * style.glowOuterAlpha)
                                                    / (40.0f * t * t + 1.0f) * style.glowIntensity * a);

            // The halo in the history's pixels, half the size.
            layers.push_back ({ halo ? halfWidth * 0.5f : halfWidth, glowColour.withAlpha (opacity) });
        }

        // The core is added last, so it lies on top, and only at full resolution.
        if (! halo)
            layers.push_back ({ style.coreWidth * 0.5f, coreColour });
        return layers;
    }

    //==============================================================================================
    void WaveformVisualizer::drawVignette (juce::Graphics& g) const
    {
        // n one-pixel rings, each inset by i + 0.5 pixels, with fewer than half the shorter side.
        // Opacity falls along a smoothstep from the edge inwards. Example: width 8 at alpha 0.5
        // gives ring 0 about 0.494. Each ring's corner radius shrinks by one pixel.
        const int n = (int) std::floor (std::min (std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f,
                                                  style.vignetteWidth));

        if (n <= 0 || style.vignetteAlpha <= 0.0f)
            return;

        for (int i = 0; i < n; ++i)
        {
            const float d = (float) i + 0.5f;
            const float t = d / (float) n;
            const float opacity = (1.0f - t * t * (3.0f - 2.0f * t)) * style.vignetteAlpha;

            const juce::Rectangle<float> ring (bounds.getX() + d, bounds.getY() + d,
                                               std::max (0.0f, bounds.getWidth() - 2.0f * d),
                                               std::max (0.0f, bounds.getHeight() - 2.0f * d));

            g.setColour (style.backgroundColour.withAlpha (opacity));
            g.drawRoundedRectangle (ring, std::max (style.cornerRadius - (float) i, 0.0f), 1.0f);
        }
    }

    void WaveformVisualizer::drawMarginFades (juce::Graphics& g) const
    {
        const auto width = (float) getWidth(), height = (float) getHeight();

        // Bounds that cover the component leave no margin.
        if (bounds == juce::Rectangle<float> (0.0f, 0.0f, width, height))
            return;

        const auto solid = style.marginFadeColour;
        const auto clear = solid.withAlpha (0.0f);

        auto fill = [&] (juce::Rectangle<float> area, juce::Point<float> edge, juce::Point<float> inner)
        {
            if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
                return;

            g.setGradientFill (juce::ColourGradient (solid, edge, clear, inner, false));
            g.fillRect (area);
        };

        const float top = bounds.getY(), bottom = bounds.getBottom();
        const float left = bounds.getX(), right = bounds.getRight();

        // Top and bottom bands span the full width, side bands only the height of bounds. Each
        // fades from solid at the component edge to clear at the bounds. Bands of zero size, such
        // as the top and bottom with the preset's zero insets, are skipped.
        fill ({ 0.0f, 0.0f, width, top }, { 0.0f, 0.0f }, { 0.0f, top });
        fill ({ 0.0f, bottom, width, height - bottom }, { 0.0f, height }, { 0.0f, bottom });
        fill ({ 0.0f, top, left, bounds.getHeight() }, { 0.0f, top }, { left, top });
        fill ({ right, top, width - right, bounds.getHeight() }, { width, top }, { right, top });
    }
}
