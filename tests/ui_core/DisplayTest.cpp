/*
 * Tests the hover tabs ScaleDisplay and SmoothingDisplay against a real PluginAudioProcessor whose
 * parameter tree they read. The Displays fixture gives each test a TempHome and a processor, and
 * sets parameters in real units by converting them to the normalised range first. HoverLog counts
 * hover start and end callbacks. The tests drive mouse events and timer ticks by hand and check
 * formatting and default sizes. They also check that parameter changes made on another thread
 * repaint only on the message thread, and they paint a tab into an image to check its corner
 * shape.
 */
#include "support/TestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_panels/PanelStylePresets.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    class Displays : public testing::Test
    {
    protected:
        // Declared before processor, so it is constructed first and destroyed last.
        testing_support::TempHome home;
        PluginAudioProcessor processor;

        void setParameter (const char* id, float value)
        {
            auto* parameter = processor.parameters.getParameter (id);
            // convertTo0to1 maps a real value such as -36 for scaleY into the parameter's 0 to 1
            // range, which setValueNotifyingHost expects.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Far off any screen, so the real pointer is never over the tab.
        template <typename Tab>
        static void placeAwayFromPointer (Tab& tab) { tab.setTopLeftPosition (-20000, -20000); }
    };

    struct HoverLog
    {
        // Compared against exact counts, so a repeated start or end shows up as 2.
        int starts = 0, ends = 0;

        template <typename Tab>
        void attach (Tab& tab)
        {
            // The lambdas capture this, so the log must stay alive for as long as the tab can call
            // them.
            tab.onHoverStart = [this] { ++starts; };
            tab.onHoverEnd = [this] { ++ends; };
        }
    };
}

// keepActiveA and keepActiveB are consulted on timer ticks. While either returns true, the tab
// stays active after the pointer has left. Once both are false, the running timer ends the hover
// on a later tick without another mouse event.
TEST_F (Displays, HoverOpensKeepActiveHoldsAndLeavingBothClosesWithinOneTick)
{
    ui_core::ScaleDisplay tab (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    placeAwayFromPointer (tab);

    HoverLog log;
    log.attach (tab);
    bool overPanel = false, knobHeld = false;
    tab.keepActiveA = [&] { return overPanel; };
    tab.keepActiveB = [&] { return knobHeld; };

    // Called directly because the tab sits far off screen and the real pointer never reaches it.
    tab.mouseEnter (testing_support::mouseEvent (tab, { 10, 10 }));
    EXPECT_TRUE (tab.isActive());
    EXPECT_EQ (log.starts, 1);

    // Pointer moves from the tab into the opened panel.
    overPanel = true;
    tab.mouseExit (testing_support::mouseEvent (tab, { 10, -5 }));
    // The tick is run by hand so the check does not wait for the timer.
    tab.timerCallback();
    EXPECT_TRUE (tab.isActive());

    // Dragging a knob holds it open even with the pointer outside both.
    overPanel = false;
    knobHeld = true;
    tab.timerCallback();
    EXPECT_TRUE (tab.isActive());
    EXPECT_EQ (log.starts, 1);
    EXPECT_EQ (log.ends, 0);

    // Leaving both: the running timer closes it on its next tick.
    knobHeld = false;
    // pumpUntil runs the message loop until the condition holds or its limit of 400 runs out, and
    // returns whether the condition held.
    const auto closed = testing_support::pumpUntil ([&] { return log.ends == 1; }, 400);
    EXPECT_TRUE (closed);
    EXPECT_FALSE (tab.isActive());

    // An extra tick after closing must report neither a second end nor a new start.
    tab.timerCallback();
    EXPECT_EQ (log.ends, 1);
    EXPECT_EQ (log.starts, 1);
}

// While the tab is disabled, mouseEnter neither marks it hovered nor makes it active. After
// re-enabling, the same event starts it exactly once.
TEST_F (Displays, DisabledTabIgnoresHover)
{
    ui_core::SmoothingDisplay tab (processor.parameters, ParameterIds::smoothing);
    placeAwayFromPointer (tab);
    HoverLog log;
    log.attach (tab);

    tab.setEnabled (false);
    tab.mouseEnter (testing_support::mouseEvent (tab, { 10, 10 }));
    EXPECT_FALSE (tab.isHovered());
    EXPECT_FALSE (tab.isActive());
    EXPECT_EQ (log.starts, 0);

    tab.setEnabled (true);
    tab.mouseEnter (testing_support::mouseEvent (tab, { 10, 10 }));
    EXPECT_TRUE (tab.isActive());
    EXPECT_EQ (log.starts, 1);
}

TEST_F (Displays, ScaleValuesShowOneDecimalInDecibels)
{
    ui_core::ScaleDisplay tab (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    // A freshly built tab already has its fixed size of 120 by 40.
    EXPECT_EQ (tab.getWidth(), 120);
    EXPECT_EQ (tab.getHeight(), 40);

    setParameter (ParameterIds::scaleX, 0.0f);
    setParameter (ParameterIds::scaleY, -36.0f);
    EXPECT_EQ (ui_core::ScaleDisplay::formatValue (tab.getValueX()), "0.0 dB");
    EXPECT_EQ (ui_core::ScaleDisplay::formatValue (tab.getValueY()), "-36.0 dB");

    // One decimal place: 12.34 becomes 12.3, and -0.04 rounds to zero and prints without its sign.
    EXPECT_EQ (ui_core::ScaleDisplay::formatValue (12.34f), "12.3 dB");
    EXPECT_EQ (ui_core::ScaleDisplay::formatValue (-0.04f), "0.0 dB");   // no "-0.0"
}

TEST_F (Displays, ParameterChangeFromAnotherThreadRepaintsOnTheMessageThread)
{
    ui_core::ScaleDisplay scale (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    ui_core::SmoothingDisplay smoothing (processor.parameters, ParameterIds::smoothing);
    EXPECT_EQ (smoothing.getWidth(), 72);

    auto& scaleProbe = testing_support::RepaintCounter::attachTo (scale);
    auto& smoothingProbe = testing_support::RepaintCounter::attachTo (smoothing);
    // Drains the repaints queued by construction and attaching. Only onMessageThread is then
    // zeroed. elsewhere keeps its count and must still be 0 at the end, so a repaint from any
    // other thread at any point fails the test.
    testing_support::pumpMessages (20);
    scaleProbe.onMessageThread = 0;
    smoothingProbe.onMessageThread = 0;

    // The thread is joined before any check, so both values are written before they are read back.
    std::thread automation ([this]
    {
        setParameter (ParameterIds::scaleY, 6.5f);
        setParameter (ParameterIds::smoothing, 37.0f);
    });
    automation.join();

    EXPECT_FLOAT_EQ (scale.getValueY(), 6.5f);
    EXPECT_EQ (smoothing.getValue(), 37);

    EXPECT_TRUE (testing_support::pumpUntil ([&] { return scaleProbe.onMessageThread > 0
                                                          && smoothingProbe.onMessageThread > 0; }, 1000));
    EXPECT_EQ (scaleProbe.elsewhere.load(), 0);
    EXPECT_EQ (smoothingProbe.elsewhere.load(), 0);
}

// With an opaque white background and corner radius 8, the top corner pixels must be nearly opaque
// (alpha at least 250) and the bottom ones nearly clear (at most 5).
TEST_F (Displays, DisplayShapesRoundOnlyTheBottomCorners)
{
    ui_core::ScaleDisplay tab (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    auto style = ui_panels::scaleDisplayStyle();
    style.background = juce::Colours::white;
    style.backgroundAlpha = 1.0f;
    style.cornerRadius = 8.0f;
    tab.setStyle (style);
    tab.setBounds (0, 0, 122, 50);

    // The image starts cleared, so any pixel the tab leaves unpainted reads as alpha 0.
    juce::Image image (juce::Image::ARGB, 122, 50, true);
    {
        juce::Graphics g (image);
        tab.paintEntireComponent (g, true);
    }

    EXPECT_GE (image.getPixelAt (0, 0).getAlpha(), 250);      // square top corners
    EXPECT_GE (image.getPixelAt (121, 0).getAlpha(), 250);
    EXPECT_LE (image.getPixelAt (0, 49).getAlpha(), 5);       // rounded bottom corners
    EXPECT_LE (image.getPixelAt (121, 49).getAlpha(), 5);
}
