#include "WaveformVisualizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace ui_core
{
    namespace
    {
        std::atomic<int> deliveredSettleRepaints { 0 };

        constexpr float pathCornerRadius = 4.0f;

        juce::PathStrokeType roundStroke (float width)
        {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        }

        void clearImage (juce::Image& image)
        {
            if (image.isValid())
                image.clear (image.getBounds());
        }
    }

    //==============================================================================================
    WaveformVisualizer::WaveformVisualizer() = default;
    WaveformVisualizer::~WaveformVisualizer() = default;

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
        if (newStyle == style)
            return;

        style = newStyle;
        updateLayout();
        settleBudget = settleRepaintCount;
        repaint();
    }

    void WaveformVisualizer::setPoints (PointList newPoints)
    {
        points = std::move (newPoints);
        pointMode = true;
        timeMode = false;
        cachedPointPath.valid = false;

        if (points.size() < 2)
            clearImage (history.image);

        settleBudget = settleRepaintCount;
        repaint();
    }

    void WaveformVisualizer::setLivePoints (PointList newPoints)
    {
        setPoints (std::move (newPoints));

        xTrace.clear();
        yTrace.clear();
        invalidatePaths();
        clearImage (history.image);
        clearImage (secondHistory.image);

        settleBudget = settleRepaintCount;
        repaint();
    }

    void WaveformVisualizer::setTimeTraces (std::vector<float> newXTrace, std::vector<float> newYTrace)
    {
        xTrace = std::move (newXTrace);
        yTrace = std::move (newYTrace);
        timeMode = true;
        cachedTimePaths[0].valid = cachedTimePaths[1].valid = false;

        settleBudget = settleRepaintCount;
        repaint();
    }

    void WaveformVisualizer::setGridStrength (float strength)
    {
        if (strength == gridStrengthFactor)
            return;

        gridStrengthFactor = strength;
        repaint();
    }

    //==============================================================================================
    void WaveformVisualizer::resized()
    {
        updateLayout();
        settleBudget = settleRepaintCount;
    }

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
        g.setColour (style.backgroundColour);

        if (style.cornerRadius > 0.0f)
            g.fillRoundedRectangle (bounds, style.cornerRadius);
        else
            g.fillRect (bounds);

        if (style.gridEnabled && gridSpacing > 0.0)
        {
            juce::Graphics::ScopedSaveState saved (g);

            if (style.cornerRadius > 0.0f)
            {
                juce::Path clip;
                clip.addRoundedRectangle (bounds, style.cornerRadius);
                g.reduceClipRegion (clip);
            }

            drawGrid (g);
        }

        if (timeMode)
            drawTimeMode (g);
        else
            drawPointMode (g);

        if (style.vignetteEnabled)
            drawVignette (g);

        if (style.marginFadeEnabled)
            drawMarginFades (g);
    }

    void WaveformVisualizer::drawGrid (juce::Graphics& g) const
    {
        struct Line { double position; juce::Colour colour; };
        std::vector<Line> lines;

        for (int i = 0; i < 100; ++i)
        {
            const double c = i * gridSpacing;

            if (c > 1.0)
                break;

            if (c < 0.0 || std::abs (c) < 0.001 || std::abs (c - 1.0) < 0.001)
                continue;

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

            lines.push_back ({ c, colour.withAlpha (std::min (alpha * gridStrengthFactor, 1.0f)) });
        }

        for (const auto& line : lines)
        {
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
    namespace
    {
        // Flattening tolerance for the glow rasteriser, in pixels: well below what the eye resolves.
        constexpr float glowFlatness = 0.1f;
    }

    namespace
    {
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

    void WaveformVisualizer::finishPath (CachedPath& cache, bool withLines) const
    {
        if (withLines)
        {
            if (! cache.hasLines)
            {
                cache.lines.clear();
                if (cache.vertices.size() > 1)
                    cache.lines.push_back (glow::roundedPolyline (cache.vertices, pathCornerRadius, glowFlatness));
                cache.hasLines = true;
            }
            return;
        }

        if (! cache.hasPath)
        {
            juce::Path path;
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
    }

    const WaveformVisualizer::CachedPath& WaveformVisualizer::pointPath (bool withLines)
    {
        auto& cache = cachedPointPath;

        if (! (cache.valid && cache.builtFor == plotArea))
        {
            const auto px = plotArea.getX(), py = plotArea.getY();
            const auto pw = plotArea.getWidth(), ph = plotArea.getHeight();

            cache.vertices.clear();
            cache.vertices.reserve (points.size());

            for (const auto& [x, y] : points)
                addVertex (cache.vertices, (x + 1.0) / 2.0 * pw + px, (1.0 - (y + 1.0) / 2.0) * ph + py);

            cache.hasPath = cache.hasLines = false;
            cache.builtFor = plotArea;
            cache.valid = true;
        }

        finishPath (cache, withLines);
        return cache;
    }

    std::vector<int> WaveformVisualizer::timeTraceIndices (int n, float plotWidth)
    {
        std::vector<int> indices;

        if (n < 1)
            return indices;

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

    const WaveformVisualizer::CachedPath& WaveformVisualizer::timePath (int which, bool withLines)
    {
        auto& cache = cachedTimePaths[which];

        if (! (cache.valid && cache.builtFor == plotArea))
        {
            const auto& trace = which == 0 ? xTrace : yTrace;
            const int n = (int) trace.size();
            const auto px = plotArea.getX(), pw = plotArea.getWidth();
            const auto centre = plotArea.getCentreY(), halfHeight = plotArea.getHeight() / 2.0f;

            cache.vertices.clear();

            for (const int i : timeTraceIndices (n, pw))
                addVertex (cache.vertices, (float) i / (float) (n - 1) * pw + px,
                           centre - juce::jlimit (-1.0f, 1.0f, trace[(size_t) i]) * halfHeight);

            cache.hasPath = cache.hasLines = false;
            cache.builtFor = plotArea;
            cache.valid = true;
        }

        finishPath (cache, withLines);
        return cache;
    }

    void WaveformVisualizer::drawPointMode (juce::Graphics& g)
    {
        if (! pointMode || points.size() < 2)
            return;

        if (! style.glowEnabled)
        {
            g.setColour (style.traceColour);
            g.strokePath (pointPath (false).path, roundStroke (style.traceWidth));
            return;
        }

        const auto& lines = pointPath (true).lines;

        updateGlowGeometry();
        ensureHistory (history, lines, style.traceWidth, style.traceColour);
        beginGlowLayer();
        drawGlow (lines, style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
        endGlowLayer (g);
        scheduleSettleRepaint();
    }

    void WaveformVisualizer::drawTimeMode (juce::Graphics& g)
    {
        if (xTrace.size() != yTrace.size() || xTrace.size() < 2)
            return;

        if (! style.glowEnabled)
        {
            g.setColour (style.secondTraceColour.withAlpha (style.secondTraceAlpha));
            g.strokePath (timePath (1, false).path, roundStroke (style.secondTraceWidth));
            g.setColour (style.traceColour);
            g.strokePath (timePath (0, false).path, roundStroke (style.traceWidth));
            return;
        }

        const auto& xLines = timePath (0, true).lines;
        const auto& yLines = timePath (1, true).lines;

        updateGlowGeometry();
        ensureHistory (history, xLines, style.traceWidth, style.traceColour);
        ensureHistory (secondHistory, yLines, style.secondTraceWidth, style.secondTraceColour);

        beginGlowLayer();
        drawGlow (yLines, style.secondTraceColour, style.secondCoreColour.withAlpha (style.secondTraceAlpha),
                  style.secondTraceWidth, style.secondTraceAlpha, secondHistory);
        drawGlow (xLines, style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
        endGlowLayer (g);
        scheduleSettleRepaint();
    }

    //==============================================================================================
    juce::AffineTransform WaveformVisualizer::halfScaleTransform() const noexcept
    {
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

    void WaveformVisualizer::ensureHistory (GlowHistory& h, const glow::Polylines& lines, float widthOfTrace,
                                            juce::Colour colourOfTrace)
    {
        if (h.image.isValid() && h.madeForArea == glowArea
            && h.madeForWidth == glowImageWidth && h.madeForHeight == glowImageHeight)
            return;

        h.image = juce::Image (juce::Image::ARGB, glowImageWidth, glowImageHeight, true, juce::NativeImageType());
        h.madeForArea = glowArea;
        h.madeForWidth = glowImageWidth;
        h.madeForHeight = glowImageHeight;

        // Seed the new history with the current trace so a resize does not flash an empty glow.
        if (! lines.empty())
            strokeIntoHistory (h.image, lines,
                               (std::max (style.glowIntensity, 0.01f) * 0.2f + 0.8f) * widthOfTrace, colourOfTrace);
    }

    void WaveformVisualizer::strokeIntoHistory (juce::Image& image, const glow::Polylines& lines, float width,
                                                juce::Colour colour)
    {
        // Stroked through the half-scale transform: half the width in image pixels.
        const float halfWidth = width * 0.25f;
        historyStroke.build ({ { halfWidth, colour } });
        historyField.reset (image.getBounds(), historyStroke.reach(), historyStroke.indexScale());
        historyField.add (glow::transformed (lines, halfScaleTransform()));
        historyStroke.compositeOver (image, {}, historyField);
    }

    void WaveformVisualizer::beginGlowLayer()
    {
        layerArea = glowArea.getSmallestIntegerContainer().getIntersection (getLocalBounds());

        if (layerArea.isEmpty())
            return;

        if (! layerImage.isValid() || layerImage.getWidth() != layerArea.getWidth()
            || layerImage.getHeight() != layerArea.getHeight())
            layerImage = juce::Image (juce::Image::ARGB, layerArea.getWidth(), layerArea.getHeight(), false,
                                      juce::NativeImageType());

        // The first glow drawn replaces the previous paint's layer rather than clearing it first.
        layerHoldsOldPaint = true;
    }

    void WaveformVisualizer::endGlowLayer (juce::Graphics& g)
    {
        if (layerArea.isEmpty() || ! layerImage.isValid() || layerHoldsOldPaint)
            return;

        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.drawImageAt (layerImage, layerArea.getX(), layerArea.getY());
    }

    void WaveformVisualizer::drawGlow (const glow::Polylines& lines, juce::Colour glowColour,
                                       juce::Colour coreColour, float w, float a, GlowHistory& h)
    {
        if (! style.glowEnabled || lines.empty() || ! h.image.isValid()
            || glowImageWidth <= 0 || glowImageHeight <= 0)
            return;

        auto& image = h.image;
        const float gain = std::max (a * style.glowIntensity, 0.01f);

        // History: fade, add the current trace drawn at half scale, blur.
        if (! scratchImage.isValid() || scratchImage.getWidth() != image.getWidth()
            || scratchImage.getHeight() != image.getHeight())
            scratchImage = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true,
                                        juce::NativeImageType());
        else
            scratchImage.clear (scratchImage.getBounds());

        strokeIntoHistory (scratchImage, lines, (gain * 0.2f + 0.8f) * w, glowColour);
        glow::fadeAndAdd (image, scratchImage, 100u + (unsigned int) std::floor (50.0f * gain));
        glow::boxBlur (image, blurScratch);

        // On screen: the history stretched over the glow area, then, blurred twice more (the history
        // keeps that blur), once again at opacity 0.2. The two are combined at half resolution and
        // stretched once; bilinear filtering of the smooth glow makes the order immaterial.
        if (! onceBlurred.isValid() || onceBlurred.getWidth() != image.getWidth()
            || onceBlurred.getHeight() != image.getHeight())
            onceBlurred = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), false,
                                       juce::NativeImageType());

        glow::copyPixels (image, onceBlurred);
        glow::boxBlur (image, blurScratch);
        glow::boxBlur (image, blurScratch);

        if (layerArea.isEmpty())
            return;

        glow::compositeOver (onceBlurred, image, 0.2f);
        glow::drawStretchedOver (layerImage, onceBlurred, glowArea - layerArea.getPosition().toFloat(), layerHoldsOldPaint);
        layerHoldsOldPaint = false;

        // Layered strokes, widest first, then the core line.
        std::vector<glow::StrokeLayer> layers;
        const float ratio = style.glowMaxWidth / std::max (style.glowBaseWidth, 0.001f);

        for (int i = 11; i >= 0; --i)
        {
            const float t = (float) i / 11.0f;
            const float q = std::pow (ratio, t);

            if (q * style.glowBaseWidth > 7.0f)
                continue;

            const float opacity = juce::jlimit (0.0f, 1.0f,
                                                ((1.0f - t) * style.glowInnerAlpha + t * style.glowOuterAlpha)
                                                    / (40.0f * t * t + 1.0f) * style.glowIntensity * a);

            layers.push_back ({ q * style.glowBaseWidth * w * style.glowWidthScale * 0.5f, glowColour.withAlpha (opacity) });
        }

        layers.push_back ({ style.coreWidth * 0.5f, coreColour });

        auto& stack = strokeStacks[&h == &secondHistory ? 1 : 0];
        stack.build (layers);
        distanceField.reset (layerArea, stack.reach(), stack.indexScale());
        distanceField.add (lines);
        stack.compositeOver (layerImage, layerArea.getPosition(), distanceField);
    }

    //==============================================================================================
    void WaveformVisualizer::drawVignette (juce::Graphics& g) const
    {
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

        fill ({ 0.0f, 0.0f, width, top }, { 0.0f, 0.0f }, { 0.0f, top });
        fill ({ 0.0f, bottom, width, height - bottom }, { 0.0f, height }, { 0.0f, bottom });
        fill ({ 0.0f, top, left, bounds.getHeight() }, { 0.0f, top }, { left, top });
        fill ({ right, top, width - right, bounds.getHeight() }, { width, top }, { right, top });
    }

    //==============================================================================================
    void WaveformVisualizer::scheduleSettleRepaint()
    {
        if (settleBudget <= 0)
            return;

        --settleBudget;

        juce::Component::SafePointer<WaveformVisualizer> safeThis (this);

        juce::Timer::callAfterDelay (settleRepaintIntervalMs, [safeThis]
        {
            if (auto* visualizer = safeThis.getComponent())
            {
                deliveredSettleRepaints.fetch_add (1, std::memory_order_relaxed);
                visualizer->repaint();
            }
        });
    }

    int WaveformVisualizer::settleRepaintsDelivered() noexcept
    {
        return deliveredSettleRepaints.load (std::memory_order_relaxed);
    }
}
