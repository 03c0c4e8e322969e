/*
 * Checks the two knob panels that open above the editor's bottom strip: their default size, knob
 * ranges and tooltips, the label and knob boxes they lay out for a given size and style, and that
 * applying a style again re-reads the global theme. The last test builds a window with the strip,
 * two tab displays, both panels and the tooltip line. It renders the window to an image, saves
 * snapshots when asked, and samples one pixel inside an open panel.
 */
#include "support/TestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_panels/HorizontalStrip.h"
#include "ui_panels/PanelStylePresets.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "ui_panels/SmoothingControlsPanel.h"

#include <gtest/gtest.h>

TEST (ControlPanels, ScalePanelLaysOutLabelsAboveTwoKnobs)
{
    ui_panels::ScaleControlsPanel panel;
    // Before any setSize or setStyle, the panel already has a 180 x 100 box, the ±36 range on the
    // X knob and the themed knob style.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 180, 100));
    EXPECT_EQ (panel.getKnobX().getMinimum(), -36.0);
    EXPECT_EQ (panel.getKnobX().getMaximum(), 36.0);
    EXPECT_DOUBLE_EQ (panel.getKnobY().getInterval(), 0.1);
    EXPECT_TRUE (panel.getKnobY().getTooltip().startsWith ("Scale Y - Visualization gain for main input.\n"));
    EXPECT_EQ (panel.getKnobX().getStyle(), ui_core::themedKnobStyle());

    // The editor's size for it: as wide as the scale tab (122), 100 high.
    panel.setStyle (ui_panels::scaleControlsStyle());
    panel.setSize (122, 100);
    // ASSERT rather than EXPECT, because the label rows start at y 16 and the knobs at 32 = 16 +
    // 14 + 2; with another label height, every later box would be off.
    ASSERT_EQ (panel.getLabelX().getPreferredHeight(), 14);
    // Two equal columns across 122 pixels: 4 + 55 + 4 + 55 + 4. Each 51-wide knob sits 2 pixels in
    // from its label's edges, so its centre (31.5 and 90.5) matches the label's centre.
    EXPECT_EQ (panel.getLabelX().getBounds(), juce::Rectangle<int> (4, 16, 55, 14));
    EXPECT_EQ (panel.getLabelY().getBounds(), juce::Rectangle<int> (63, 16, 55, 14));
    EXPECT_EQ (panel.getKnobX().getBounds(), juce::Rectangle<int> (6, 32, 51, 51));
    EXPECT_EQ (panel.getKnobY().getBounds(), juce::Rectangle<int> (65, 32, 51, 51));

    // Never smaller than 40, even when the panel is.
    panel.setSize (60, 60);
    // A 60-wide panel cannot hold two 40-wide knobs side by side, so this checks the lower bound
    // on the knob size, not a proportional size.
    EXPECT_EQ (panel.getKnobX().getWidth(), 40);
}

TEST (ControlPanels, SmoothingPanelKeepsItsMarginOfTwelve)
{
    ui_panels::SmoothingControlsPanel panel;
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 90, 100));
    EXPECT_EQ (panel.getKnob().getMinimum(), 1.0);
    EXPECT_EQ (panel.getKnob().getMaximum(), 1024.0);
    // Whole steps from 1 to 1024.
    EXPECT_EQ (panel.getKnob().getInterval(), 1.0);

    auto style = ui_panels::smoothingControlsStyle();
    style.background = juce::Colours::red;
    // The preset's background is changed before it is applied, to show that setStyle keeps the
    // record as given instead of rebuilding it from the preset.
    panel.setStyle (style);
    EXPECT_EQ (panel.getStyle().margin, 12);
    EXPECT_EQ (panel.getStyle().background, juce::Colours::red);

    panel.setSize (72, 100);
    // With a margin of 12 on each side, the knob is 72 - 2 x 12 = 48 square and is centred in the
    // 100 height: (100 - 48) / 2 = 26.
    EXPECT_EQ (panel.getKnob().getBounds(), juce::Rectangle<int> (12, 26, 48, 48));
}

TEST (ControlPanels, SetStyleFollowsTheThemeInTheKnobs)
{
    // The theme settings are process-wide and shared by every test in the run, so they are saved
    // here and put back at the end. EXPECT failures do not return early, so the restore still
    // runs.
    const auto before = ui_core::getThemeSettings();

    ui_panels::ScaleControlsPanel panel;
    auto changed = before;
    changed.primaryHue = 0.6f;
    ui_core::setThemeSettings (changed);

    // Same panel record, new theme: the knobs still pick up the new accent.
    panel.setStyle (panel.getStyle());
    // The accent must be primary tone 6 of the changed hue, so it is read from the theme when
    // setStyle runs, not fixed when the panel was built.
    EXPECT_EQ (panel.getKnobX().getStyle().accentColour, ui_core::primaryTone (6));

    ui_core::setThemeSettings (before);
}

// The bottom strip of a 700 x 550 window with the tabs, one panel open above its tab and the
// tooltip line; written to PNG when TARNWELL_SNAPSHOT_DIR is set.
TEST (ControlPanels, RendersTheStripWithAnOpenPanel)
{
    // Declared first, so it is destroyed after the processor and every component below.
    testing_support::TempHome home;
    PluginAudioProcessor processor;

    juce::Component window;
    window.setSize (700, 200);

    ui_panels::HorizontalStrip strip;
    strip.setStyle (ui_panels::stripStyle());
    window.addAndMakeVisible (strip);
    // The strip fills the window's lowest 68 pixels; the tab displays and the tooltip line are
    // placed over it.
    strip.setBounds (0, 132, 700, 68);

    ui_core::ScaleDisplay scale (processor.parameters, ParameterIds::scaleX, ParameterIds::scaleY);
    scale.setStyle (ui_panels::scaleDisplayStyle());
    window.addAndMakeVisible (scale);
    scale.setBounds (380, 132, 122, 50);

    ui_core::SmoothingDisplay smoothing (processor.parameters, ParameterIds::smoothing);
    smoothing.setStyle (ui_panels::displayStyle());
    window.addAndMakeVisible (smoothing);
    smoothing.setBounds (620, 132, 72, 50);

    ui_panels::ScaleControlsPanel scalePanel;
    scalePanel.setStyle (ui_panels::scaleControlsStyle());
    window.addAndMakeVisible (scalePanel);
    // Sits exactly above the scale display: same x (380) and width (122), and its bottom edge at
    // 32 + 100 = 132 meets the strip's top.
    scalePanel.setBounds (380, 32, 122, 100);
    scalePanel.getKnobX().setValue (-12.0);
    scalePanel.getKnobY().setValue (24.0);

    ui_panels::SmoothingControlsPanel smoothingPanel;
    smoothingPanel.setStyle (ui_panels::smoothingControlsStyle());
    window.addAndMakeVisible (smoothingPanel);
    // Placed the same way above the smoothing display at x 620, width 72.
    smoothingPanel.setBounds (620, 32, 72, 100);
    smoothingPanel.getKnob().setValue (300.0);

    ui_core::TooltipDisplayPanel tooltip;
    tooltip.setStyle (ui_panels::tooltipPanelStyle());
    window.addAndMakeVisible (tooltip);
    tooltip.setBounds (72, 182, 556, 14);
    tooltip.advance ("Scale controls.");

    // The scale tab shows as hovered (the panel above it is open).
    scale.mouseEnter (testing_support::mouseEvent (scale, { 5, 5 }));
    ASSERT_TRUE (scale.isActive());

    // Rendered over neutral tone 0, so the panel's 0.98 alpha lets a little of that tone through.
    const auto image = testing_support::render (window, ui_core::neutralTone (0));
    testing_support::saveSnapshot (image, "panels-strip");
    testing_support::saveSnapshot (testing_support::render (window, ui_core::neutralTone (0)).rescaled (1400, 400), "panels-strip-2x");

    // The open panel is filled with its background (neutral 2 at 0.98) over the window.
    const auto inside = image.getPixelAt (390, 120);
    // (390, 120) lies inside the scale panel (x 380 to 502, y 32 to 132). The tolerance of 3
    // allows for the 2% of neutral 0 showing through.
    EXPECT_NEAR (inside.getRed(), ui_core::neutralTone (2).getRed(), 3);

    // The hover-end handler is cleared before the locals are destroyed in reverse order of
    // declaration.
    scale.onHoverEnd = nullptr;
}
