#pragma once

#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TextLabel.h"
#include "ui_panels/ControlsPanelStyle.h"

namespace ui_panels
{
    // The pop-up panel with the two scale knobs ("Scale X" and "Scale Y", -36 to 36 dB).
    class ScaleControlsPanel : public juce::Component
    {
    public:
        ScaleControlsPanel();

        // Also re-applies the themed knob and label presets, which follow the current theme.
        void setStyle (const ControlsPanelStyle& newStyle);
        const ControlsPanelStyle& getStyle() const noexcept { return style; }

        ui_core::Rotary3DKnob& getKnobX() noexcept { return knobX; }
        ui_core::Rotary3DKnob& getKnobY() noexcept { return knobY; }
        ui_core::TextLabel& getLabelX() noexcept { return labelX; }
        ui_core::TextLabel& getLabelY() noexcept { return labelY; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void applyThemedPresets();

        ControlsPanelStyle style;
        ui_core::Rotary3DKnob knobX, knobY;
        ui_core::TextLabel labelX { "Scale X" }, labelY { "Scale Y" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleControlsPanel)
    };
}
