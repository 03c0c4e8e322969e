/*
 * Checks how WarningOverlayPanel computes its preferred height and that it lets every click
 * through to what lies beneath. setTexts fills in the style and the title, message and instruction
 * texts. messageHeight lays the message out on its own, with the same top-left justification, 1.2
 * line spacing, font, colour and a width of 400 minus both paddings. The test can then confirm
 * that the panel's height changes by exactly that amount.
 */
#include "support/TestSupport.h"

#include "ui_core/Theme.h"
#include "ui_core/WarningOverlayPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const juce::String message = "Tarnwell Probe (TWP) extracts nonlinear transfer functions by probing before/after the "
                                 "device under test (DUT). Sidechain must be connected to use the probe.";
    const juce::String instructions = "- Place TWP immediately after the DUT to read the output.\n"
                                      "- Route TWP sidechain to read the DUT input.\n"
                                      "- Pass audio (e.g. a 0dB sine wave) through the device to begin probing.";

    void setTexts (ui_core::WarningOverlayPanel& panel)
    {
        panel.setStyle (ui_core::warningOverlayStyle());
        panel.setTitle ("Sidechain Disconnected");
        panel.setMessage (message);
        panel.setInstructions (instructions);
    }

    // The message's wrapped height at the panel's text width, measured independently.
    int messageHeight (const ui_core::WarningOverlayStyle& style)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setLineSpacing (1.2f);
        text.append (message, style.messageFont, style.messageColour);
        juce::TextLayout layout;
        // The width 400 matches the card width set later with setBounds, so both measure the
        // message under the same wrapping.
        layout.createLayout (text, (float) (400 - 2 * style.padding));
        return (int) std::ceil (layout.getHeight());
    }
}

TEST (WarningOverlay, PreferredHeightDropsTheMessageAndOneGapWhenItIsEmpty)
{
    ui_core::WarningOverlayPanel panel;
    setTexts (panel);
    const auto style = panel.getStyle();
    const auto full = panel.getPreferredHeight();

    panel.setMessage ({});
    const auto withoutMessage = panel.getPreferredHeight();

    // This guards that the message really wraps, so the height difference below covers a
    // multi-line layout, not a single line.
    EXPECT_GT (messageHeight (style), 2 * (int) style.messageFont.getHeight());   // wraps onto several lines
    // Dropping the message removes its wrapped height plus the one section gap that separated it
    // from its neighbour.
    EXPECT_EQ (full - withoutMessage, messageHeight (style) + style.sectionGap);

    // Nothing but the padding when every part is empty.
    ui_core::WarningOverlayPanel empty;
    auto noDiagram = style;
    // The diagram reserves height even with no text, so it is zeroed to leave only the top and
    // bottom padding.
    noDiagram.diagramHeight = 0;
    empty.setStyle (noDiagram);
    EXPECT_EQ (empty.getPreferredHeight(), 2 * style.padding);

    // The card at its size in the editor, for a person to look at.
    panel.setMessage (message);
    panel.setBounds (0, 0, 400, full);
    testing_support::saveSnapshot (testing_support::render (panel, ui_core::neutralTone (0)), "warning-overlay");
}

TEST (WarningOverlay, NeverTakesClicksFromThePlotBelow)
{
    juce::Component window, plot;
    window.setBounds (0, 0, 700, 550);
    window.setVisible (true);
    window.addAndMakeVisible (plot);
    plot.setBounds (0, 0, 700, 482);

    ui_core::WarningOverlayPanel panel;
    setTexts (panel);
    panel.setAlwaysOnTop (true);
    window.addAndMakeVisible (panel);
    panel.setBounds (150, 100, 400, panel.getPreferredHeight());

    // Both flags start true, so the test fails unless the panel reports false for itself and for
    // its children alike.
    bool self = true, children = true;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // Both points lie inside the card's bounds of 150 to 550 by 100 and up, yet the plot beneath
    // is what gets hit.
    EXPECT_EQ (window.getComponentAt (350, 200), &plot);   // the card's middle
    EXPECT_EQ (window.getComponentAt (160, 110), &plot);   // its corner
}
