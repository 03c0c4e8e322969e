/*
 * Exercises Rotary3DKnob by calling its mouse handlers and its text field directly, then checks
 * painted pixels. A double click opens a field through the knob's textEntry member. The tests type
 * into that field, close it by return, escape or focus loss, and pump the message loop so the
 * asynchronous close and deletion run before the knob's value is read. Painting tests render a 100
 * x 100 knob in distinct style colours and sample pixels along directions measured clockwise from
 * 12 o'clock, so a colour found at some angle and radius shows where the pointer or arc was drawn.
 */
#include "support/TestSupport.h"

#include "ui_core/Rotary3DKnob.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui_core;
using testing_support::mouseEvent;
using testing_support::pumpMessages;

namespace
{
    // The three ways a host-style field can end; the cases below expect returnKey and focusLoss to
    // commit and escapeKey to discard.
    enum class Close { returnKey, escapeKey, focusLoss };

    // Sends the key or focus event straight to the editor, so no window or real keyboard focus is
    // needed.
    void close (juce::TextEditor& field, Close how)
    {
        switch (how)
        {
            case Close::returnKey: field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Close::escapeKey: field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Close::focusLoss: field.focusLost (juce::Component::focusChangedByMouseClick); break;
        }
        pumpMessages(); // the framework reports all three asynchronously
    }

    // A click count of 2 at the centre is what opens the knob's text field.
    void doubleClick (Rotary3DKnob& knob)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDoubleClick (mouseEvent (knob, centre, {}, centre, 2));
    }

    // Counts direct children only; used to show the closed field was removed from the knob after
    // the messages were pumped.
    int countTextEditors (juce::Component& parent)
    {
        int n = 0;
        for (auto* child : parent.getChildren())
            n += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
        return n;
    }
}

// Each case opens the field, checks its size, position and selected initial text, types, closes it
// one way and checks the resulting value.
TEST (KnobTextEntry, OpensCommitsAndCancelsLikeAHost)
{
    struct Case
    {
        const char* name;
        int width, height;
        double minimum, maximum, interval, initial;
        const char* initialText;
        const char* typed;
        Close how;
        double expected;
    };

    // Worked example for the first case: a 30 x 20 knob gets a 50 x 24 field centred at (15, 10),
    // so it overhangs; -3.456 lands on the nearest 0.1 step, -3.5.
    const Case cases[] = {
        { "return commits, snapped to 0.1",   30, 20, -10, 10, 0.1, 1.0,  "1.00", "-3.456", Close::returnKey, -3.5 },
        { "focus loss commits",               80, 80, -10, 10, 0.1, 1.0,  "1.00", "7.26",   Close::focusLoss, 7.3 },
        { "escape discards",                  80, 80, -10, 10, 0.1, 1.0,  "1.00", "5",      Close::escapeKey, 1.0 },
        { "clamped to the range",             60, 60, 0, 100, 1.0, 42.0,  "42",   "500",    Close::returnKey, 100.0 },
        { "not a number reads as 0",          60, 60, -5, 5, 0.5, 2.5,    "2.50", "-",      Close::returnKey, 0.0 },
        { "typed text is filtered",           60, 60, -9, 9, 0.01, 0.0,   "0.00", "x1y.5",  Close::returnKey, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rotary3DKnob knob;
        knob.setSize (c.width, c.height);
        knob.setRange (c.minimum, c.maximum, c.interval);
        knob.setValue (c.initial, juce::dontSendNotification);

        doubleClick (knob);
        // getEditor gives the open field, or null once it has been closed and deleted.
        auto* field = knob.textEntry.getEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (knob.textEntry.isActive());

        // At least 50 x 24 and centred on the knob, even when that overhangs it.
        const auto bounds = field->getBounds();
        EXPECT_EQ (bounds.getWidth(), std::max (50, c.width));
        EXPECT_EQ (bounds.getHeight(), std::max (24, c.height));
        EXPECT_EQ (bounds.getCentre(), knob.getLocalBounds().getCentre());
        EXPECT_EQ (field->getText(), c.initialText);
        EXPECT_EQ (field->getHighlightedText(), c.initialText);

        field->insertTextAtCaret (c.typed); // replaces the selection, through the input filter
        close (*field, c.how);

        // The expected value is the typed text after filtering, clamping to the range and snapping
        // to the interval; escape leaves the initial value.
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-9);
        EXPECT_FALSE (knob.textEntry.isActive());
        // The field must be gone from textEntry and from the knob's children, not merely inactive.
        EXPECT_EQ (knob.textEntry.getEditor(), nullptr);
        EXPECT_EQ (countTextEditors (knob), 0);
    }
}

TEST (KnobTextEntry, OneFieldAtATimeAndTheKnobIgnoresPressesMeanwhile)
{
    Rotary3DKnob knob;
    knob.setSize (60, 60);
    knob.setRange (0.0, 10.0, 1.0);
    knob.setValue (4.0, juce::dontSendNotification);

    doubleClick (knob);
    auto* first = knob.textEntry.getEditor();
    ASSERT_NE (first, nullptr);

    // A second double click while a field is open must not create another one, and tryStart
    // refuses for the same reason.
    doubleClick (knob);
    EXPECT_FALSE (knob.textEntry.tryStart());
    EXPECT_EQ (knob.textEntry.getEditor(), first);
    EXPECT_EQ (countTextEditors (knob), 1);

    // An integer interval: the field holds the rounded value and at most 6 characters.
    EXPECT_EQ (first->getText(), "4");
    first->insertTextAtCaret ("123456789");
    EXPECT_EQ (first->getText(), "123456");

    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // A left press on the knob while the field is open must not start a drag.
    knob.mouseDown (mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
    EXPECT_FALSE (knob.isDragging());

    // Escape restores 4 even though the field now shows 123456.
    close (*first, Close::escapeKey);
    EXPECT_DOUBLE_EQ (knob.getValue(), 4.0);

    // Closed: a double click opens a fresh field again.
    doubleClick (knob);
    EXPECT_NE (knob.textEntry.getEditor(), nullptr);
    // Closes the field explicitly and pumps, so its deletion runs before the knob goes out of
    // scope.
    knob.textEntry.finish (false);
    pumpMessages();
}

// Both knobs are destroyed before pumpMessages runs anything they queued.
TEST (KnobTextEntry, KnobDestroyedWithTheFieldOpenOrJustClosed)
{
    {
        Rotary3DKnob knob;
        knob.setSize (40, 40);
        doubleClick (knob);
    }
    {
        Rotary3DKnob knob;
        knob.setSize (40, 40);
        doubleClick (knob);
        knob.textEntry.finish (true); // deletion of the field still pending
    }
    pumpMessages(); // the pending deletion must not touch the destroyed knobs
    SUCCEED();
}

TEST (KnobTextEntry, FocusMovingElsewhereInARealWindowCommits)
{
    // Moving focus between real components needs a display, so the test skips when DISPLAY is
    // unset.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::Component window;
    window.setSize (200, 100);
    Rotary3DKnob knob;
    juce::TextEditor other;
    knob.setBounds (10, 10, 60, 60);
    knob.setRange (0.0, 10.0, 0.1);
    other.setBounds (100, 10, 80, 24);
    window.addAndMakeVisible (knob);
    window.addAndMakeVisible (other);
    window.addToDesktop (0);
    window.setVisible (true);
    // Lets the window appear on the desktop before the double click, so the field can take focus.
    pumpMessages (100);

    doubleClick (knob);
    auto* field = knob.textEntry.getEditor();
    ASSERT_NE (field, nullptr);
    pumpMessages (50);
    field->insertTextAtCaret ("6.66");

    // Giving focus to another editor is the real-window form of focus loss; 6.66 snaps to 6.7 with
    // the 0.1 interval.
    other.grabKeyboardFocus();
    pumpMessages (100);

    EXPECT_NEAR (knob.getValue(), 6.7, 1.0e-9);
    EXPECT_FALSE (knob.textEntry.isActive());
    // Takes the window off the desktop before the components on the stack are destroyed.
    window.removeFromDesktop();
}

// The hover flag follows enter and exit, and the drag flag follows a left press and its release.
TEST (KnobMouse, HoverAndDragFlags)
{
    Rotary3DKnob knob;
    knob.setSize (60, 60);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    knob.mouseEnter (mouseEvent (knob, centre));
    EXPECT_TRUE (knob.isHovered());
    knob.mouseDown (mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
    EXPECT_TRUE (knob.isDragging());
    knob.mouseUp (mouseEvent (knob, centre, {}, centre));
    EXPECT_FALSE (knob.isDragging());
    knob.mouseExit (mouseEvent (knob, centre));
    EXPECT_FALSE (knob.isHovered());
}

//==================================================================================================
namespace
{
    // Every pair of these colours differs by more than 80 in at least one channel, so under the
    // 40-per-channel tolerance a sampled pixel can be near at most one of them.
    const juce::Colour bodyColour { 0xff2040a0 };
    const juce::Colour accentColour { 0xff00ff00 };
    const juce::Colour arcColour { 0xffff0000 };
    const juce::Colour trackColour { 0xff808080 };

    KnobStyle paintStyle()
    {
        KnobStyle style;
        style.bodyColour = bodyColour;
        style.accentColour = accentColour;
        style.valueArcColour = arcColour;
        style.trackColour = trackColour;
        return style;
    }

    // Pairs a rendered image with the centre and the two radii that the sampling below depends on.
    struct KnobPicture
    {
        juce::Image image;
        float cx, cy, R, arcRadius;

        // The pixel at distance r from the centre, in the direction of the given framework angle
        // (radians clockwise from 12 o'clock).
        juce::Colour at (float angle, float r) const
        {
            // Subtracting half a pixel maps a continuous position, with pixel centres at .5, to
            // the index of the pixel that covers it.
            return image.getPixelAt (juce::roundToInt (cx + r * std::sin (angle) - 0.5f),
                                     juce::roundToInt (cy - r * std::cos (angle) - 0.5f));
        }
    };

    // A fresh 100 x 100 knob on the range 0 to 1; its centre is (50, 50), and R and arcRadius are
    // fixed radii the samples rely on.
    KnobPicture paintKnob (double value, bool enabled = true)
    {
        Rotary3DKnob knob;
        knob.setSize (100, 100);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setStyle (paintStyle());
        knob.setEnabled (enabled);
        return { testing_support::render (knob), 50.0f, 50.0f, 36.0f, 48.5f };
    }

    // Compares red, green and blue only; unlike countPixels, alpha is ignored.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    constexpr float pi = juce::MathConstants<float>::pi;
    // The sweep from 1.25 pi to 2.75 pi is 1.5 pi, so a value of 0.5 lands at 1.25 pi + 0.75 pi =
    // 2 pi, the same direction as 0, which is 12 o'clock.
    constexpr float minAngle = 1.25f * pi;  // 7:30
    constexpr float maxAngle = 2.75f * pi;  // 4:30
}

TEST (KnobPainting, PointerAndValueArcAtTheEndsOfTheRange)
{
    const auto atMinimum = paintKnob (0.0);
    EXPECT_TRUE (near (atMinimum.at (minAngle, 0.6f * atMinimum.R), accentColour)) << "pointer towards 7:30";
    EXPECT_FALSE (near (atMinimum.at (maxAngle, 0.6f * atMinimum.R), accentColour));
    // countPixels also compares alpha, and at tolerance 60 an opaque red pixel anywhere would
    // count.
    EXPECT_EQ (testing_support::countPixels (atMinimum.image, arcColour, 60), 0) << "no value arc at the minimum";
    // At the minimum, the top of the track ring still shows the track colour.
    EXPECT_TRUE (near (atMinimum.at (0.0f, atMinimum.arcRadius), trackColour));

    const auto atMaximum = paintKnob (1.0);
    EXPECT_TRUE (near (atMaximum.at (maxAngle, 0.6f * atMaximum.R), accentColour)) << "pointer towards 4:30";
    EXPECT_FALSE (near (atMaximum.at (minAngle, 0.6f * atMaximum.R), accentColour));
    // The samples stay 0.05 rad inside the ends and cover 10:30 (1.75 pi), 12, 3:00 (0.5 pi) and
    // the far end, so the whole arc must be drawn.
    for (auto angle : { minAngle + 0.05f, 1.75f * pi, 0.0f, 0.5f * pi, maxAngle - 0.05f })
        EXPECT_TRUE (near (atMaximum.at (angle, atMaximum.arcRadius), arcColour)) << "arc covers the track at " << angle;

    // Half way the pointer points to 12 o'clock and the arc stops there.
    const auto half = paintKnob (0.5);
    EXPECT_TRUE (near (half.at (0.0f, 0.6f * half.R), accentColour));
    // At half, the arc covers 10:30, while 3:00 is still bare track.
    EXPECT_TRUE (near (half.at (1.75f * pi, half.arcRadius), arcColour));
    EXPECT_TRUE (near (half.at (0.5f * pi, half.arcRadius), trackColour));
}

TEST (KnobPainting, DisabledKnobHasNoPointer)
{
    const auto enabled = paintKnob (0.3);
    const auto disabled = paintKnob (0.3, false);

    EXPECT_GT (testing_support::countPixels (enabled.image, accentColour, 60), 20);
    EXPECT_EQ (testing_support::countPixels (disabled.image, accentColour, 60), 0);
    // Arcs and body are still drawn.
    EXPECT_GT (testing_support::countPixels (disabled.image, arcColour, 60), 20);
    // With the pointer gone, the centre pixel still shows the body colour.
    EXPECT_TRUE (near (disabled.at (0.0f, 0.0f), bodyColour));
}

TEST (KnobPainting, EmptyRangeDrawsTheMinimumPosition)
{
    Rotary3DKnob knob;
    knob.setSize (100, 100);
    // Minimum equals maximum and no value is set; the expected picture is the minimum pointer
    // position with no value arc.
    knob.setRange (5.0, 5.0);
    knob.setStyle (paintStyle());
    const KnobPicture picture { testing_support::render (knob), 50.0f, 50.0f, 36.0f, 48.5f };
    EXPECT_TRUE (near (picture.at (minAngle, 0.6f * picture.R), accentColour));
    EXPECT_EQ (testing_support::countPixels (picture.image, arcColour, 60), 0);
}
