/*
 * Checks WaveformVisualizer: how data maps to its plot area, how time traces are decimated, the
 * grid opacities, the vignette rings, and the glow settle-repaint budget and pending steps. It
 * also covers skipping unchanged data and equal styles, dropping non-finite points, the mouse
 * callback and the themed style preset. Most tests use plainStyle, a white trace on black with
 * every effect off, and call paint directly on a software image. A pixel's red channel then reads
 * back as the opacity drawn there. The glow tests switch glow back on and read getSettleBudget and
 * getPendingSteps to follow what each paint consumes.
 */
#include "support/TestSupport.h"
#include "ui_core/Theme.h"
#include "ui_core/VisualizerStyle.h"
#include "ui_core/WaveformVisualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using ui_core::WaveformVisualizer;
using ui_core::WaveformVisualizerStyle;

namespace
{
    // Black-on-white parts only, so pixel values read back as opacities.
    WaveformVisualizerStyle plainStyle()
    {
        // With a black background and a white trace, red runs from 0 to 255 in proportion to how
        // much trace covers a pixel.
        WaveformVisualizerStyle s;
        s.backgroundColour = juce::Colours::black;
        s.traceColour = juce::Colours::white;
        s.glowEnabled = false;
        s.gridEnabled = false;
        s.vignetteEnabled = false;
        s.marginFadeEnabled = false;
        return s;
    }

    // Paints the component itself onto an opaque black image (no window, no image cache involved).
    juce::Image render (WaveformVisualizer& v)
    {
        // Painting directly, without a window or image cache, means each render call is exactly
        // one paint, which the glow-step tests count on.
        juce::Image image (juce::Image::RGB, v.getWidth(), v.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        v.paint (g);
        return image;
    }

    int red (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getRed(); }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Three points running from the lower-left extreme to the upper-right one, with a bend at the
    // middle x.
    WaveformVisualizer::PointList diagonal() { return { { -1.0, -1.0 }, { 0.0, 0.2 }, { 1.0, 1.0 } }; }
}

TEST (WaveformVisualizer, PlotCornersMapToTheExtremePoints)
{
    WaveformVisualizer v;
    v.setStyle (plainStyle());
    v.setSize (200, 120);

    // Panel = component less the 8-pixel side insets; plot = panel shrunk by the corner radius.
    EXPECT_EQ (v.getPanelBounds(), juce::Rectangle<float> (8.0f, 0.0f, 184.0f, 120.0f));
    EXPECT_EQ (v.getPlotArea(), juce::Rectangle<float> (14.0f, 6.0f, 172.0f, 108.0f));

    v.setPoints ({ { -1.0, -1.0 }, { 1.0, 1.0 } });
    const auto image = render (v);

    // The lit pixels span exactly the plot area (plus the round caps of a 2-pixel stroke) ...
    int minX = 1000, minY = 1000, maxX = -1, maxY = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (red (image, x, y) > 128)
            {
                minX = std::min (minX, x); maxX = std::max (maxX, x);
                minY = std::min (minY, y); maxY = std::max (maxY, y);
            }

    EXPECT_NEAR (minX, 14, 1);
    // The rightmost plot column is 14 + 172 - 1 = 185 and the bottom row is 6 + 108 - 1 = 113,
    // give or take the stroke's caps.
    EXPECT_NEAR (maxX, 185, 1);
    EXPECT_NEAR (minY, 6, 1);
    EXPECT_NEAR (maxY, 113, 1);

    // ... running from the lower left corner to the upper right one, not the other diagonal.
    EXPECT_GT (red (image, 14, 113), 128);
    EXPECT_GT (red (image, 185, 6), 128);
    EXPECT_EQ (red (image, 14, 6), 0);
    EXPECT_EQ (red (image, 185, 113), 0);
}

TEST (WaveformVisualizer, TimeTracesOfUnequalLengthOrOneSampleDrawNothing)
{
    for (const bool glow : { false, true })
    {
        SCOPED_TRACE (glow ? "glow on" : "glow off");
        auto style = plainStyle();
        style.glowEnabled = glow;

        WaveformVisualizer v;
        v.setStyle (style);
        v.setSize (160, 100);
        const auto empty = render (v);

        // Traces of unequal length draw nothing, and so does a pair with only one sample each; two
        // samples each is the smallest pair that draws.
        v.setTimeTraces ({ 0.5f, -0.5f, 0.5f }, { 0.5f, -0.5f });
        EXPECT_TRUE (sameImage (render (v), empty));

        v.setTimeTraces ({ 0.5f }, { 0.5f });
        EXPECT_TRUE (sameImage (render (v), empty));

        v.setTimeTraces ({ 0.5f, -0.5f }, { 0.5f, -0.5f });
        EXPECT_FALSE (sameImage (render (v), empty));

        // Drawing nothing also means no glow settling afterwards.
        v.setTimeTraces ({}, {});
        render (v);
        // A paint that draws no trace leaves the settle budget full, so it schedules no glow
        // repaints.
        EXPECT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount);
    }
}

TEST (WaveformVisualizer, TimeTracesAreDecimatedToAboutFourPointsPerPixel)
{
    struct Case { int n; float width; int expectedCount; int expectedStep; bool lastAdded; };
    // The row comments use d for about four times the width in pixels. The step is n / d rounded
    // down and raised to at least 1. For 8192 samples on 300 px, d is 1200 and the step is 6.
    // Indices 0 to 8190 give 1366 values, and the last sample, 8191, is added to make 1367. For
    // 676 px, d is 2704 and the step is 3: 2731 values plus 8191 gives 2732.
    const Case cases[] = {
        { 500, 600.0f, 500, 1, false },    // d = 2400, step 0 raised to 1: every sample
        { 8192, 300.0f, 1367, 6, true },   // d = 1200, step 6; 8191 is no multiple of 6
        { 8192, 676.0f, 2732, 3, true },   // the editor's plot width
        { 7, 0.5f, 3, 3, false },          // d below 3 becomes 2; 6 is a multiple of 3
        { 2, 100.0f, 2, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " samples on " + juce::String (c.width) + " px");
        const auto indices = WaveformVisualizer::timeTraceIndices (c.n, c.width);

        ASSERT_EQ ((int) indices.size(), c.expectedCount);
        EXPECT_EQ (indices.front(), 0);
        EXPECT_EQ (indices.back(), c.n - 1);
        EXPECT_EQ (indices[1] - indices[0], c.expectedStep);

        if (c.lastAdded)
        {
            // The final index is appended only when n - 1 is not already on the step grid, as in
            // the 7-sample row, where 6 is a multiple of 3.
            EXPECT_NE ((c.n - 1) % c.expectedStep, 0);
        }
    }
}

TEST (WaveformVisualizer, GridOpacitiesScaleWithStrength)
{
    auto style = plainStyle();
    style.gridEnabled = true;
    // With no insets and no corner radius the plot fills all 100 pixels, so a line at fraction c
    // lands on column 100 c.
    style.insetLeft = style.insetRight = 0.0f;
    style.cornerRadius = 0.0f;
    style.minorLineColour = style.majorLineColour = style.centreLineColour = juce::Colours::white;

    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (100, 100);

    // Vertical lines at x = 10 c: 0.2 is minor, 0.1 major (|k| = 4), 0.5 the centre. Row 25 lies on
    // no horizontal line; the outer edges (0 and 1) carry no line.
    struct Case { float strength; float minor, major, centre; };
    // Opacity grows linearly with strength: minor 0.05, major 0.1 and centre 0.15 at strength 1,
    // and six times those (0.3, 0.6, 0.9) at strength 6.
    const Case cases[] = { { 1.0f, 0.05f, 0.1f, 0.15f }, { 3.0f, 0.15f, 0.3f, 0.45f }, { 6.0f, 0.3f, 0.6f, 0.9f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("strength " + juce::String (c.strength));
        v.setGridStrength (c.strength);
        EXPECT_EQ (v.getGridStrength(), c.strength);
        const auto image = render (v);

        EXPECT_NEAR (red (image, 20, 25), 255.0f * c.minor, 1.5f);
        EXPECT_NEAR (red (image, 10, 25), 255.0f * c.major, 1.5f);
        EXPECT_NEAR (red (image, 50, 25), 255.0f * c.centre, 1.5f);
        EXPECT_NEAR (red (image, 80, 25), 255.0f * c.minor, 1.5f);
        EXPECT_NEAR (red (image, 90, 25), 255.0f * c.major, 1.5f);
        EXPECT_EQ (red (image, 0, 25), 0);
        // Column 15 lies halfway between the lines at 10 and 20, so it stays black.
        EXPECT_EQ (red (image, 15, 25), 0);
    }
}

TEST (WaveformVisualizer, TenPixelHighComponentHasFiveVignetteRings)
{
    // A transparent background leaves only the rings (drawn in the background colour) visible.
    auto style = plainStyle();
    // Transparent white paints nothing of its own, so only the rings, drawn in the background
    // colour at the vignette alpha, light any pixels.
    style.backgroundColour = juce::Colours::white.withAlpha (0.0f);
    style.vignetteEnabled = true;
    style.insetLeft = style.insetRight = 0.0f;

    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (100, 10);
    const auto image = render (v);

    constexpr int rings = 5;
    for (int i = 0; i < rings; ++i)
    {
        const float t = ((float) i + 0.5f) / (float) rings;
        // Ring i covers one pixel row from each edge, and its alpha is 1 minus smoothstep at the
        // ring's centre. Ring 0: t = 0.1, smoothstep 0.028, so 0.972 of vignetteAlpha. Ring 4: t =
        // 0.9, smoothstep 0.972, so 0.028 of it.
        const float expected = 255.0f * (1.0f - t * t * (3.0f - 2.0f * t)) * style.vignetteAlpha;
        SCOPED_TRACE ("ring " + juce::String (i));
        EXPECT_NEAR (red (image, 50, i), expected, 1.5f);
        EXPECT_NEAR (red (image, 50, 9 - i), expected, 1.5f);
    }

    // The innermost ring is faint but present.
    EXPECT_GT (red (image, 50, 4), 0);
}

TEST (WaveformVisualizer, SettleRepaintsAreSpacedBoundedAndOnlyWithGlow)
{
    auto style = plainStyle();
    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (200, 120);
    auto& repaints = testing_support::RepaintCounter::attachTo (v);
    v.setPoints (diagonal());

    // Glow off: painting schedules nothing.
    render (v);
    repaints.count = 0;
    testing_support::pumpMessages (200);
    EXPECT_EQ (repaints.count, 0);
    EXPECT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount);

    // Glow on: once the data rests, one settle repaint per interval, each spending its steps of
    // the budget, until the budget is spent.
    style.glowEnabled = true;
    v.setStyle (style);
    repaints.count = 0;
    const auto start = juce::Time::getMillisecondCounter();
    // The 10-second limit only bounds a hang; the settle repaints are expected to spend the budget
    // much sooner.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return v.getSettleBudget() == 0; }, 10000));
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
    // Waiting three more intervals would catch any settle repaint that arrives after the budget
    // reaches zero.
    testing_support::pumpMessages (3 * WaveformVisualizer::settleRepaintIntervalMs);

    // Each settle repaint spends settleStepsPerRepaint of the budget, so a full budget yields
    // count / steps repaints.
    const int expected = WaveformVisualizer::settleRepaintCount / WaveformVisualizer::settleStepsPerRepaint;
    EXPECT_EQ (repaints.count, expected);
    // The lower bound is 80% of the nominal total, allowing for timer jitter while still proving
    // the repaints are spread out in time.
    EXPECT_GE (elapsed, expected * WaveformVisualizer::settleRepaintIntervalMs * 4 / 5);

    // Paints bring no more of them; new data restores the budget.
    render (v);
    testing_support::pumpMessages (3 * WaveformVisualizer::settleRepaintIntervalMs);
    EXPECT_EQ (repaints.count, expected);
    // Only data that differs restores the full budget, as the unchanged-data test below also
    // relies on.
    v.setPoints ({ { -1.0, 1.0 }, { 1.0, -1.0 } });
    EXPECT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount);
}

TEST (WaveformVisualizer, UnchangedDataRepaintsNothing)
{
    auto style = plainStyle();
    style.glowEnabled = true;
    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (200, 120);
    auto& repaints = testing_support::RepaintCounter::attachTo (v);

    const WaveformVisualizer::PointList silence (64, { 0.0, 0.0 });
    v.setLivePoints (silence);
    repaints.count = 0;
    // Passing the same list again, whether through setLivePoints or setPoints, requests no
    // repaint.
    v.setLivePoints (silence);
    v.setPoints (silence);
    EXPECT_EQ (repaints.count, 0);

    // Unchanged time traces bring no repaint of their own; the glow settles as after a change.
    const std::vector<float> flat (100, 0.0f);
    v.setTimeTraces (flat, flat);
    repaints.count = 0;
    v.setTimeTraces (flat, flat);
    EXPECT_EQ (repaints.count, 0);

    // A different trace is a change again.
    v.setTimeTraces (std::vector<float> (100, 0.5f), flat);
    // Exactly one repaint, so changing only one of the two traces is enough to count as new data.
    EXPECT_EQ (repaints.count, 1);
}

TEST (WaveformVisualizer, AWindowPaintMakesTheStepsOwedAndRepaintsOfNothingKeepThePicture)
{
    // Off screen every paint is one glow step; in a window a change owes two, made by one paint.
    auto style = plainStyle();
    style.glowEnabled = true;
    style.glowIntensity = 1.0f;

    WaveformVisualizer offScreen, inWindow;
    for (auto* v : { &offScreen, &inWindow })
    {
        v->setStyle (style);
        v->setSize (200, 120);
    }

    // The window test creates a real desktop peer, and X errors from that step are kept from
    // failing the run.
    testing_support::ignoreXErrors();
    inWindow.addToDesktop (0);
    inWindow.setVisible (true);
    ASSERT_NE (inWindow.getPeer(), nullptr);

    offScreen.setPoints (diagonal());
    inWindow.setPoints (diagonal());
    // In a window, a change of data owes two glow steps, and the next paint makes both at once.
    ASSERT_EQ (inWindow.getPendingSteps(), 2);

    render (offScreen);
    const auto twoSteps = render (offScreen);
    const auto painted = render (inWindow);
    EXPECT_TRUE (sameImage (painted, twoSteps));
    EXPECT_EQ (inWindow.getPendingSteps(), 0);

    // Nothing owed: the same picture again, not a further step.
    EXPECT_TRUE (sameImage (render (inWindow), twoSteps));
    // The off-screen component has no steps owed and advances the glow on every paint, so its
    // third picture differs.
    EXPECT_FALSE (sameImage (render (offScreen), twoSteps));

    inWindow.removeFromDesktop();
}

TEST (WaveformVisualizer, SettleRepaintPendingAtDestructionDoesNothing)
{
    auto style = plainStyle();
    style.glowEnabled = true;

    auto v = std::make_unique<WaveformVisualizer>();
    v->setStyle (style);
    v->setSize (200, 120);
    v->setTimeTraces ({ 0.0f, 0.5f, -0.5f, 0.0f }, { 0.0f, 0.25f, -0.25f, 0.0f });
    render (*v);
    // One paint spends one step, leaving a settle repaint due when the component is destroyed.
    EXPECT_EQ (v->getSettleBudget(), WaveformVisualizer::settleRepaintCount - 1);

    // The delivered count is static, so it still exists to show that no settle repaint reached the
    // destroyed component.
    const int delivered = WaveformVisualizer::settleRepaintsDelivered();
    v.reset();
    testing_support::pumpMessages (100);
    EXPECT_EQ (WaveformVisualizer::settleRepaintsDelivered(), delivered);
}

TEST (WaveformVisualizer, SetStyleIgnoresAnEqualRecord)
{
    auto style = plainStyle();
    style.glowEnabled = true;

    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (200, 120);
    v.setPoints (diagonal());
    render (v);
    ASSERT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount - 1);

    v.setStyle (style);
    // An equal style record changes nothing, so the budget keeps its spent step.
    EXPECT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount - 1);

    style.insetTop = 10.0f;
    v.setStyle (style);
    EXPECT_EQ (v.getSettleBudget(), WaveformVisualizer::settleRepaintCount);
    // A different record restores the budget, and insetTop 10 moves the plot top to 10 + 6 = 16
    // and its height to 120 - 10 - 12 = 98.
    EXPECT_EQ (v.getPlotArea(), juce::Rectangle<float> (14.0f, 16.0f, 172.0f, 98.0f));
}

TEST (WaveformVisualizer, GlowHistoryFadesAfterTheDataIsCleared)
{
    // The fitted curve leaves a glow that persists; a single point draws no trace and wipes it.
    auto style = plainStyle();
    style.glowEnabled = true;
    style.glowIntensity = 1.0f;

    WaveformVisualizer v;
    v.setStyle (style);
    v.setSize (200, 120);
    const auto empty = render (v);

    v.setPoints (diagonal());
    const auto lit = render (v);
    EXPECT_FALSE (sameImage (lit, empty));

    // A single point draws no trace and clears the glow left by the curve, so the next picture
    // equals the empty one.
    v.setPoints ({ { 0.0, 0.0 } });
    EXPECT_TRUE (sameImage (render (v), empty));
}

TEST (WaveformVisualizer, NonFiniteAndFarOffDataIsLeftOutOfTheTrace)
{
    const auto inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();

    for (const bool glow : { false, true })
    {
        SCOPED_TRACE (glow ? "glow on" : "glow off");
        auto style = plainStyle();
        style.glowEnabled = glow;

        WaveformVisualizer clean, broken;
        for (auto* v : { &clean, &broken })
        {
            v->setStyle (style);
            v->setSize (200, 120);
        }

        clean.setPoints ({ { -1.0, -1.0 }, { 0.0, 0.2 }, { 1.0, 1.0 } });
        // Points with a NaN or infinite coordinate are dropped, leaving the same three points as
        // the clean list and therefore an identical picture in both glow modes.
        broken.setPoints ({ { nan, 0.0 }, { -1.0, -1.0 }, { inf, 0.5 }, { 0.0, 0.2 }, { 0.3, -inf }, { 1.0, 1.0 } });
        EXPECT_TRUE (sameImage (render (broken), render (clean)));

        // Far-off points still draw (clipped to the panel) without overflowing pixel arithmetic.
        broken.setPoints ({ { -1.0e30, 0.0 }, { 0.0, 1.0e30 }, { 1.0e12, -1.0e12 } });
        render (broken);

        broken.setTimeTraces ({ 0.0f, (float) nan, 0.5f, (float) inf }, { (float) -inf, 0.1f, (float) nan, 0.0f });
        render (broken);
    }
}

TEST (WaveformVisualizer, ReportsEveryMouseHandlerByName)
{
    WaveformVisualizer v;
    v.setSize (200, 120);

    juce::StringArray seen;
    // The callback gets the event and the name of the handler that received it; the order of names
    // must follow the calls exactly.
    v.onMouseEvent = [&] (const juce::MouseEvent& e, const juce::String& name)
    {
        EXPECT_EQ (e.eventComponent, &v);
        seen.add (name);
    };

    const auto now = juce::Time::getCurrentTime();
    // The visualizer is both the event and the originating component, which the callback's
    // eventComponent check relies on.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 30.0f }, {},
                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                              &v, &v, now, { 20.0f, 30.0f }, now, 1, false);

    v.mouseMove (e);
    v.mouseExit (e);
    v.mouseDown (e);
    v.mouseDrag (e);
    v.mouseUp (e);
    v.mouseDoubleClick (e);

    EXPECT_EQ (seen, juce::StringArray ({ "mouseMove", "mouseExit", "mouseDown", "mouseDrag", "mouseUp", "mouseDoubleClick" }));

    v.onMouseEvent = nullptr;
    // With no callback installed, a mouse handler must return quietly.
    v.mouseDown (e); // nothing installed: nothing happens
}

TEST (WaveformVisualizer, ThemedPresetFollowsTheTheme)
{
    const auto saved = ui_core::getThemeSettings();

    // Values that differ from the defaults make every derived colour distinct, so each field is
    // checked against the intended tone.
    ui_core::setThemeSettings (0.4f, 0.7f, 1.5f, 0.5f, false, 0.3f);
    const auto s = ui_core::visualizerStyle();

    EXPECT_EQ (s.backgroundColour, ui_core::neutralTone (0));
    EXPECT_EQ (s.traceColour, ui_core::primaryTone (6));
    EXPECT_EQ (s.coreColour, ui_core::primaryTone (10));
    EXPECT_EQ (s.secondTraceColour, ui_core::secondaryTone (7));
    EXPECT_EQ (s.secondCoreColour, ui_core::secondaryTone (10));
    EXPECT_EQ (s.minorLineColour, ui_core::neutralTone (4));
    EXPECT_EQ (s.marginFadeColour, ui_core::neutralTone (1));
    EXPECT_FALSE (s.glowEnabled);
    EXPECT_FLOAT_EQ (s.glowIntensity, 0.3f);
    // The four insets are packed into a rectangle just to compare them in one expectation: 8 left
    // and right, 0 top and bottom.
    EXPECT_EQ (juce::Rectangle<float> (s.insetLeft, s.insetTop, s.insetRight, s.insetBottom),
               juce::Rectangle<float> (8.0f, 0.0f, 8.0f, 0.0f));

    // A theme change makes a different record, which the visualizer takes.
    ui_core::setThemeSettings (saved);
    // Restoring the earlier theme must produce a record that differs from s, showing the preset is
    // rebuilt from the current tones on every call.
    EXPECT_NE (ui_core::visualizerStyle(), s);
    EXPECT_EQ (ui_core::visualizerStyle().traceColour, ui_core::primaryTone (6));
}
