/*
 * Builds the scale panel with two gain knobs and the smoothing panel with one window-size knob.
 * Both paint the shared tab-shaped body through paintControlsPanel. Each constructor sets up its
 * knobs, applies the theme presets and gives a default size. setStyle re-applies those presets and
 * adopts the new record, and resized places the knobs from the style's margin and gaps.
 */
#include "ui_panels/ControlsPanelStyle.h"
#include "ui_panels/PanelStylePresets.h"
#include "ui_panels/PanelSurface.h"
#include "ui_panels/ScaleControlsPanel.h"
#include "ui_panels/SmoothingControlsPanel.h"

#include "ui_core/StylePresets.h"
#include "ui_core/Theme.h"

namespace ui_panels
{
    void paintControlsPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const ControlsPanelStyle& style)
    {
        paintPanelSurface (g, ui_core::makeTabShape (bounds.toFloat(), style.cornerRadius, true, false), style);
    }

    namespace
    {
        void setUpKnob (ui_core::Rotary3DKnob& knob, double minimum, double maximum, double interval,
                        const juce::String& tooltip)
        {
            knob.setRange (minimum, maximum, interval);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setTooltip (tooltip);
        }

        // Reads the theme's presets when called, so setStyle runs it again to pick up a changed
        // theme.
        void applyKnobPresets (ui_core::Rotary3DKnob& knob)
        {
            knob.textEntry.style = ui_core::themedTextEntryStyle();
            knob.setStyle (ui_core::themedKnobStyle());
        }
    }

    //==============================================================================================
    ScaleControlsPanel::ScaleControlsPanel()
    {
        style.knobGap = 16;

        setUpKnob (knobX, -36.0, 36.0, 0.1,
                   "Scale X - Visualization gain for sidechain input.\nHigher values make smaller signals more visible.");
        setUpKnob (knobY, -36.0, 36.0, 0.1,
                   "Scale Y - Visualization gain for main input.\nHigher values make smaller signals more visible.");

        applyThemedPresets();

        addAndMakeVisible (labelX);
        addAndMakeVisible (labelY);
        addAndMakeVisible (knobX);
        addAndMakeVisible (knobY);

        setSize (180, 100);
    }

    void ScaleControlsPanel::applyThemedPresets()
    {
        applyKnobPresets (knobX);
        applyKnobPresets (knobY);
        labelX.setStyle (panelLabelStyle());
        labelY.setStyle (panelLabelStyle());
    }

    void ScaleControlsPanel::setStyle (const ControlsPanelStyle& newStyle)
    {
        // The knob and label presets may have changed with the theme even when this record did not.
        applyThemedPresets();

        // Equal records still need a layout pass, because the label presets just applied can
        // change getPreferredHeight, which resized uses for the label row.
        if (newStyle == style)
        {
            resized();
            return;
        }

        style = newStyle;
        resized();
        repaint();
    }

    void ScaleControlsPanel::paint (juce::Graphics& g) { paintControlsPanel (g, getLocalBounds(), style); }

    void ScaleControlsPanel::resized()
    {
        const auto w = getWidth(), h = getHeight();
        const auto p = style.margin, k = style.knobGap, c = style.captionGap;
        const auto hl = juce::jmax (labelX.getPreferredHeight(), labelY.getPreferredHeight());

        // Example at the default 180 x 100 with margin 12, knob gap 16, caption gap 4 and labels
        // 14 high: budget = (180 - 24 - 16) / 2 = 70 and the height allows 100 - 24 - 4 - 14 = 58,
        // so s = 58, x0 = 12 + (156 - 116 - 16) / 2 = 24 and y = 12. Knobs never go below 40 px,
        // even if they then spill past the margins.
        const auto budget = (w - 2 * p - k) / 2;
        const auto s = juce::jmax (40, juce::jmin (h - 2 * p - c - hl, budget));
        const auto x0 = p + (juce::jmax (0, w - 2 * p) - 2 * s - k) / 2;
        const auto y = p + (juce::jmax (0, h - 2 * p) - s - c - hl) / 2;

        // Each label is k/2 wider than its knob and starts k/4 to its left, so it stays centred
        // over the knob (at 20, 66 wide, in the case above).
        const auto labelLeft = x0 - k / 4;
        labelX.setBounds (labelLeft, y, s + k / 2, hl);
        labelY.setBounds (labelLeft + s + k, y, s + k / 2, hl);
        knobX.setBounds (x0, y + hl + c, s, s);
        knobY.setBounds (x0 + s + k, y + hl + c, s, s);
    }

    //==============================================================================================
    SmoothingControlsPanel::SmoothingControlsPanel()
    {
        style.knobGap = 4;

        setUpKnob (knob, 1.0, 1024.0, 1.0,
                   "Smoothing - Transfer function smoothing window size.\nHigher values produce smoother curves.");
        applyThemedPresets();
        addAndMakeVisible (knob);

        setSize (90, 100);
    }

    void SmoothingControlsPanel::applyThemedPresets() { applyKnobPresets (knob); }

    void SmoothingControlsPanel::setStyle (const ControlsPanelStyle& newStyle)
    {
        applyThemedPresets();

        // The margin is forced to 12 whatever the incoming record says, and the comparison happens
        // after that, so a record that differs only in margin changes nothing.
        auto adopted = newStyle;
        adopted.margin = 12;

        if (adopted == style)
            return;

        style = adopted;
        resized();
        repaint();
    }

    void SmoothingControlsPanel::paint (juce::Graphics& g) { paintControlsPanel (g, getLocalBounds(), style); }

    void SmoothingControlsPanel::resized()
    {
        const auto w = getWidth(), h = getHeight();
        const auto p = style.margin;
        // The knob is the largest square inside the margins, at least 40 px: at 90 x 100 that is
        // min(66, 76) = 66, placed at (12, 17).
        const auto s = juce::jmax (40, juce::jmin (w - 2 * p, h - 2 * p));
        knob.setBounds (p + (w - 2 * p - s) / 2, p + (h - 2 * p - s) / 2, s, s);
    }
}
