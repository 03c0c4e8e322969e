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

        const juce::PathStrokeType roundStroke (float width)
        {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        }

        // Byte-wise operations on an ARGB image. All of them treat alpha and colour alike, which
        // keeps premultiplied pixels valid (no colour byte ever exceeds its alpha).
        template <typename RowFunction>
        void forEachRow (juce::Image& image, RowFunction&& function)
        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            const int rowBytes = data.width * data.pixelStride;

            for (int y = 0; y < data.height; ++y)
                function (data.getLinePointer (y), rowBytes);
        }

        void fadeHistory (juce::Image& image)
        {
            forEachRow (image, [] (std::uint8_t* row, int numBytes)
            {
                for (int i = 0; i < numBytes; ++i)
                    row[i] = (std::uint8_t) ((row[i] * 235u) >> 8);
            });
        }

        void addIntoHistory (juce::Image& history, const juce::Image& added, unsigned int gain)
        {
            juce::Image::BitmapData dst (history, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData src (added, juce::Image::BitmapData::readOnly);
            const int rowBytes = dst.width * dst.pixelStride;

            for (int y = 0; y < dst.height; ++y)
            {
                auto* d = dst.getLinePointer (y);
                const auto* s = src.getLinePointer (y);

                for (int i = 0; i < rowBytes; ++i)
                {
                    const unsigned int sum = d[i] + ((s[i] * gain) >> 8);
                    d[i] = (std::uint8_t) std::min (255u, sum);
                }
            }
        }

        // 3 x 3 box filter: a horizontal 3-tap mean, then a vertical one, taps clamped to the edge,
        // integer division per byte.
        void boxBlur (juce::Image& image, std::vector<std::uint8_t>& scratch)
        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
            const int w = data.width, h = data.height;
            const int rowBytes = w * 4;
            scratch.resize ((size_t) (rowBytes * h));

            for (int y = 0; y < h; ++y)
            {
                const auto* row = data.getLinePointer (y);
                auto* out = scratch.data() + (size_t) (y * rowBytes);

                for (int x = 0; x < w; ++x)
                {
                    const int left = std::max (x - 1, 0) * 4, centre = x * 4, right = std::min (x + 1, w - 1) * 4;

                    for (int c = 0; c < 4; ++c)
                        out[centre + c] = (std::uint8_t) (((unsigned int) row[left + c] + row[centre + c] + row[right + c]) / 3u);
                }
            }

            for (int y = 0; y < h; ++y)
            {
                const auto* above = scratch.data() + (size_t) (std::max (y - 1, 0) * rowBytes);
                const auto* here = scratch.data() + (size_t) (y * rowBytes);
                const auto* below = scratch.data() + (size_t) (std::min (y + 1, h - 1) * rowBytes);
                auto* out = data.getLinePointer (y);

                for (int i = 0; i < rowBytes; ++i)
                    out[i] = (std::uint8_t) (((unsigned int) above[i] + here[i] + below[i]) / 3u);
            }
        }

        void clearImage (juce::Image& image)
        {
            if (image.isValid())
                image.clear (image.getBounds());
        }
    }

    bool WaveformVisualizerStyle::operator== (const WaveformVisualizerStyle& o) const noexcept
    {
        return backgroundColour == o.backgroundColour
            && traceColour == o.traceColour
            && traceWidth == o.traceWidth
            && glowEnabled == o.glowEnabled
            && glowIntensity == o.glowIntensity
            && glowWidthScale == o.glowWidthScale
            && glowInnerAlpha == o.glowInnerAlpha
            && glowBaseWidth == o.glowBaseWidth
            && glowOuterAlpha == o.glowOuterAlpha
            && glowMaxWidth == o.glowMaxWidth
            && coreColour == o.coreColour
            && coreWidth == o.coreWidth
            && secondTraceColour == o.secondTraceColour
            && secondCoreColour == o.secondCoreColour
            && secondTraceWidth == o.secondTraceWidth
            && secondTraceAlpha == o.secondTraceAlpha
            && insetLeft == o.insetLeft
            && insetRight == o.insetRight
            && insetTop == o.insetTop
            && insetBottom == o.insetBottom
            && gridEnabled == o.gridEnabled
            && minorLineColour == o.minorLineColour
            && minorLineAlpha == o.minorLineAlpha
            && majorLineEvery == o.majorLineEvery
            && majorLineColour == o.majorLineColour
            && majorLineAlpha == o.majorLineAlpha
            && centreLineColour == o.centreLineColour
            && centreLineAlpha == o.centreLineAlpha
            && cornerRadius == o.cornerRadius
            && marginFadeEnabled == o.marginFadeEnabled
            && marginFadeColour == o.marginFadeColour
            && vignetteEnabled == o.vignetteEnabled
            && vignetteWidth == o.vignetteWidth
            && vignetteAlpha == o.vignetteAlpha;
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
    const juce::Path& WaveformVisualizer::pointPath()
    {
        auto& cache = cachedPointPath;

        if (cache.valid && cache.builtFor == plotArea)
            return cache.path;

        juce::Path path;
        path.preallocateSpace ((int) points.size() * 3 + 4);

        const auto px = plotArea.getX(), py = plotArea.getY();
        const auto pw = plotArea.getWidth(), ph = plotArea.getHeight();

        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto [x, y] = points[i];
            const auto sx = (float) ((x + 1.0) / 2.0 * pw + px);
            const auto sy = (float) ((1.0 - (y + 1.0) / 2.0) * ph + py);

            if (i == 0)
                path.startNewSubPath (sx, sy);
            else
                path.lineTo (sx, sy);
        }

        cache.path = path.createPathWithRoundedCorners (pathCornerRadius);
        cache.builtFor = plotArea;
        cache.valid = true;
        return cache.path;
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

    const juce::Path& WaveformVisualizer::timePath (int which)
    {
        auto& cache = cachedTimePaths[which];

        if (cache.valid && cache.builtFor == plotArea)
            return cache.path;

        const auto& trace = which == 0 ? xTrace : yTrace;
        const int n = (int) trace.size();
        const auto px = plotArea.getX(), pw = plotArea.getWidth();
        const auto centre = plotArea.getCentreY(), halfHeight = plotArea.getHeight() / 2.0f;

        juce::Path path;
        bool first = true;

        for (const int i : timeTraceIndices (n, pw))
        {
            const auto sx = (float) i / (float) (n - 1) * pw + px;
            const auto sy = centre - juce::jlimit (-1.0f, 1.0f, trace[(size_t) i]) * halfHeight;

            if (first)
                path.startNewSubPath (sx, sy);
            else
                path.lineTo (sx, sy);

            first = false;
        }

        cache.path = path.createPathWithRoundedCorners (pathCornerRadius);
        cache.builtFor = plotArea;
        cache.valid = true;
        return cache.path;
    }

    void WaveformVisualizer::drawPointMode (juce::Graphics& g)
    {
        if (! pointMode || points.size() < 2)
            return;

        const auto& path = pointPath();

        if (! style.glowEnabled)
        {
            g.setColour (style.traceColour);
            g.strokePath (path, roundStroke (style.traceWidth));
            return;
        }

        updateGlowGeometry();
        ensureHistory (history, path, style.traceWidth, style.traceColour);
        drawGlow (g, path, style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
        scheduleSettleRepaint();
    }

    void WaveformVisualizer::drawTimeMode (juce::Graphics& g)
    {
        if (xTrace.size() != yTrace.size() || xTrace.size() < 2)
            return;

        const auto& xPath = timePath (0);
        const auto& yPath = timePath (1);

        if (! style.glowEnabled)
        {
            g.setColour (style.secondTraceColour.withAlpha (style.secondTraceAlpha));
            g.strokePath (yPath, roundStroke (style.secondTraceWidth));
            g.setColour (style.traceColour);
            g.strokePath (xPath, roundStroke (style.traceWidth));
            return;
        }

        updateGlowGeometry();
        ensureHistory (history, xPath, style.traceWidth, style.traceColour);
        ensureHistory (secondHistory, yPath, style.secondTraceWidth, style.secondTraceColour);

        drawGlow (g, yPath, style.secondTraceColour, style.secondCoreColour.withAlpha (style.secondTraceAlpha),
                  style.secondTraceWidth, style.secondTraceAlpha, secondHistory);
        drawGlow (g, xPath, style.traceColour, style.coreColour, style.traceWidth, 1.0f, history);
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

    void WaveformVisualizer::ensureHistory (GlowHistory& h, const juce::Path& path, float widthOfTrace,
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
        if (! path.isEmpty())
            strokeIntoHistory (h.image, path,
                               (std::max (style.glowIntensity, 0.01f) * 0.2f + 0.8f) * widthOfTrace, colourOfTrace);
    }

    void WaveformVisualizer::strokeIntoHistory (juce::Image& image, const juce::Path& path, float width,
                                                juce::Colour colour) const
    {
        juce::Graphics ig (image);
        ig.setColour (colour);
        ig.strokePath (path, roundStroke (width), halfScaleTransform());
    }

    void WaveformVisualizer::drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour glowColour,
                                       juce::Colour coreColour, float w, float a, GlowHistory& h)
    {
        if (! style.glowEnabled || path.isEmpty() || ! h.image.isValid()
            || glowImageWidth <= 0 || glowImageHeight <= 0)
            return;

        auto& image = h.image;
        const float gain = std::max (a * style.glowIntensity, 0.01f);

        fadeHistory (image);

        if (! scratchImage.isValid() || scratchImage.getWidth() != image.getWidth()
            || scratchImage.getHeight() != image.getHeight())
            scratchImage = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true,
                                        juce::NativeImageType());
        else
            scratchImage.clear (scratchImage.getBounds());

        strokeIntoHistory (scratchImage, path, (gain * 0.2f + 0.8f) * w, glowColour);
        addIntoHistory (image, scratchImage, 100u + (unsigned int) std::floor (50.0f * gain));

        boxBlur (image, blurScratch);

        const auto toScreen = juce::AffineTransform::scale (glowArea.getWidth() / (float) image.getWidth(),
                                                            glowArea.getHeight() / (float) image.getHeight())
                                  .translated (glowArea.getX(), glowArea.getY());

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (1.0f);
            g.drawImageTransformed (image, toScreen);

            boxBlur (image, blurScratch);
            boxBlur (image, blurScratch);

            g.setOpacity (0.2f);
            g.drawImageTransformed (image, toScreen);
        }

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

            g.setColour (glowColour.withAlpha (opacity));
            g.strokePath (path, roundStroke (q * style.glowBaseWidth * w * style.glowWidthScale));
        }

        g.setColour (coreColour);
        g.strokePath (path, roundStroke (style.coreWidth));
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
