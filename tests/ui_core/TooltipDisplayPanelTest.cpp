#include "support/TestSupport.h"

#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_panels/PanelStylePresets.h"

#include <gtest/gtest.h>

#include <cmath>

using ui_core::TooltipDisplayPanel;

namespace
{
    const juce::String longText = "Number of samples used to fit the curve. More samples takes longer to capture.";

    // A panel whose available width is the text's width plus extra pixels.
    std::unique_ptr<TooltipDisplayPanel> panelFor (const juce::String& text, int extra)
    {
        auto panel = std::make_unique<TooltipDisplayPanel>();
        panel->setStyle (ui_panels::tooltipPanelStyle());
        const auto& style = panel->getStyle();
        const auto textWidth = (int) std::ceil (style.font.getStringWidthFloat (text));
        panel->setSize (2 * style.insetX + textWidth + extra, 14);
        return panel;
    }
}

TEST (TooltipLine, TextExactlyAsWideAsTheSpaceDoesNotScroll)
{
    auto panel = panelFor (longText, 0);
    panel->advance (longText);
    EXPECT_EQ (panel->getOverflow(), 0.0f);

    for (int tick = 1; tick < 200; ++tick)
    {
        panel->advance (longText);
        ASSERT_FALSE (panel->isScrolling()) << tick;
        ASSERT_EQ (panel->getScrollOffset(), 0.0f) << tick;
    }
    EXPECT_EQ (panel->getCurrentInterval(), TooltipDisplayPanel::idleIntervalMs);
}

TEST (TooltipLine, TooWideTextPausesScrollsPausesAndJumpsBack)
{
    auto panel = panelFor (longText, -30);

    // Tick 0 picks the text up; each later tick is one timer callback.
    panel->advance (longText);
    ASSERT_EQ (panel->getOverflow(), 30.0f);
    EXPECT_EQ (panel->getText(), longText);
    EXPECT_EQ (panel->getCurrentInterval(), TooltipDisplayPanel::idleIntervalMs);

    std::vector<float> offsets { 0.0f };
    for (int tick = 1; tick <= 215; ++tick)
    {
        panel->advance (longText);
        offsets.push_back (panel->getScrollOffset());
    }

    EXPECT_TRUE (panel->isScrolling());
    EXPECT_EQ (panel->getCurrentInterval(), TooltipDisplayPanel::scrollIntervalMs);

    auto expectedAt = [] (int tick) -> float
    {
        if (tick <= 60) return 0.0f;                        // first pause, 60 ticks
        if (tick <= 90) return (float) (tick - 60);         // one pixel per tick up to the end
        if (tick < 150) return 30.0f;                       // pause at the end
        if (tick <= 210) return 0.0f;                       // jumped back, pause again
        return (float) (tick - 210);                        // and the cycle starts over
    };

    for (int tick = 0; tick <= 215; ++tick)
        EXPECT_EQ (offsets[(size_t) tick], expectedAt (tick)) << "tick " << tick;

    // The scrolled line paints without trouble, clipped to its inset area.
    auto image = testing_support::render (*panel, juce::Colour (0xff101010));
    testing_support::saveSnapshot (image, "tooltip-line-scrolled");

    // Another text starts over from the left at the idle rate.
    panel->advance ("Scale controls.");
    EXPECT_FALSE (panel->isScrolling());
    EXPECT_EQ (panel->getScrollOffset(), 0.0f);
    EXPECT_EQ (panel->getCurrentInterval(), TooltipDisplayPanel::idleIntervalMs);
}

TEST (TooltipLine, FindsTheTooltipOfTheControlUnderThePoint)
{
    juce::Component root;
    root.setBounds (0, 0, 300, 100);
    root.setVisible (true);

    juce::TextButton button ("button");
    button.setTooltip ("Capture snapshot of the distortion.");
    button.setBounds (10, 10, 100, 40);
    root.addAndMakeVisible (button);

    // A child without a tooltip of its own reports its parent's.
    juce::Component inner;
    inner.setBounds (5, 5, 20, 20);
    button.addAndMakeVisible (inner);

    // A card that lets clicks through does not hide what is under it.
    ui_core::WarningOverlayPanel card;
    card.setBounds (0, 0, 300, 100);
    root.addAndMakeVisible (card);

    TooltipDisplayPanel line;
    root.addAndMakeVisible (line);
    line.setBounds (0, 80, 300, 14);

    EXPECT_EQ (TooltipDisplayPanel::tooltipAt (root, { 50, 30 }), "Capture snapshot of the distortion.");
    EXPECT_EQ (TooltipDisplayPanel::tooltipAt (root, { 20, 20 }), "Capture snapshot of the distortion.");
    EXPECT_EQ (TooltipDisplayPanel::tooltipAt (root, { 200, 30 }), "");
    EXPECT_EQ (TooltipDisplayPanel::tooltipAt (root, { 500, 30 }), "");

    button.setVisible (false);
    EXPECT_EQ (TooltipDisplayPanel::tooltipAt (root, { 50, 30 }), "");
}
