#pragma once

#include "ui_core/DisplayStyle.h"
#include "ui_core/ParameterWatch.h"
#include "ui_core/TabBehaviour.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ui_core
{
    // The tab that shows the two scale values ("X" and "Y" in dB). Hovering it makes the owner
    // open the scale panel; the tab stays active while either keep-active predicate holds.
    class ScaleDisplay : public juce::Component,
                         public juce::SettableTooltipClient
    {
    public:
        ScaleDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterIdX,
                      const juce::String& parameterIdY);

        std::function<void()> onHoverStart;
        std::function<void()> onHoverEnd;
        std::function<bool()> keepActiveA;
        std::function<bool()> keepActiveB;

        void setStyle (const DisplayStyle& newStyle) { behaviour.setStyle (newStyle); }
        const DisplayStyle& getStyle() const noexcept { return behaviour.getStyle(); }

        float getValueX() const noexcept { return valueX.load(); }
        float getValueY() const noexcept { return valueY.load(); }

        // "-36.0 dB": one decimal; a value that rounds to zero shows as "0.0 dB", never "-0.0 dB".
        static juce::String formatValue (float decibels);

        bool isActive() const noexcept { return behaviour.getActivity().active; }
        bool isHovered() const noexcept { return behaviour.getActivity().hovered; }
        bool isPressed() const noexcept { return behaviour.getActivity().pressed; }

        // Drops the active state without calling onHoverEnd (used when the owner rewires the hooks).
        void clearActive() { behaviour.clearActive(); }

        void mouseEnter (const juce::MouseEvent&) override { behaviour.mouseEnter(); }
        void mouseExit (const juce::MouseEvent&) override { behaviour.mouseExit(); }
        void mouseDown (const juce::MouseEvent&) override { behaviour.setPressed (true); }
        void mouseUp (const juce::MouseEvent&) override { behaviour.setPressed (false); }
        void enablementChanged() override { repaint(); }
        void paint (juce::Graphics&) override;

        // The activity tick (public so that tests can drive it; a timer runs it while hovered).
        void timerCallback() { behaviour.tick(); }

    private:
        const juce::String idX, idY;
        std::atomic<float> valueX { 0.0f }, valueY { 0.0f };
        display_detail::TabBehaviour behaviour { *this, onHoverStart, onHoverEnd, keepActiveA, keepActiveB };
        display_detail::ParameterWatch watch;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleDisplay)
    };
}
