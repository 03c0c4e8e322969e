#pragma once

#include "ui_core/Rotary3DKnob.h"
#include "ui_panels/ControlsPanelStyle.h"

namespace ui_panels
{
    // The pop-up panel with the smoothing knob (1 to 1024).
    class SmoothingControlsPanel : public juce::Component
    {
    public:
        SmoothingControlsPanel();

        // Takes colours, border, radius and shadow; the margin stays 12. Also re-applies the
        // themed knob presets.
        void setStyle (const ControlsPanelStyle& newStyle);
        const ControlsPanelStyle& getStyle() const noexcept { return style; }

        ui_core::Rotary3DKnob& getKnob() noexcept { return knob; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void applyThemedPresets();

        ControlsPanelStyle style;
        ui_core::Rotary3DKnob knob;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothingControlsPanel)
    };
}
