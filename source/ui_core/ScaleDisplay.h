#pragma once

#include "ui_core/DisplayStyle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ui_core
{
    // The tab that shows the two scale values ("X" and "Y" in dB). Hovering it makes the owner
    // open the scale panel; the tab stays active while either keep-active predicate holds.
    class ScaleDisplay : public juce::Component,
                         public juce::SettableTooltipClient,
                         private juce::AudioProcessorValueTreeState::Listener,
                         private juce::Timer
    {
    public:
        ScaleDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterIdX,
                      const juce::String& parameterIdY);
        ~ScaleDisplay() override;

        std::function<void()> onHoverStart;
        std::function<void()> onHoverEnd;
        std::function<bool()> keepActiveA;
        std::function<bool()> keepActiveB;

        void setStyle (const DisplayStyle& newStyle);
        const DisplayStyle& getStyle() const noexcept { return style; }

        float getValueX() const noexcept { return valueX.load(); }
        float getValueY() const noexcept { return valueY.load(); }

        // "-36.0 dB": one decimal; a value that rounds to zero shows as "0.0 dB", never "-0.0 dB".
        static juce::String formatValue (float decibels);

        bool isActive() const noexcept { return activity.active; }
        bool isHovered() const noexcept { return activity.hovered; }
        bool isPressed() const noexcept { return activity.pressed; }

        // Drops the active state without calling onHoverEnd (used when the owner rewires the hooks).
        void clearActive();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;

        // The activity tick (public so that tests can drive it).
        void timerCallback() override;

    private:
        void parameterChanged (const juce::String& parameterID, float newValue) override;

        juce::AudioProcessorValueTreeState& parameters;
        const juce::String idX, idY;
        DisplayStyle style;
        std::atomic<float> valueX { 0.0f }, valueY { 0.0f };
        display_detail::Activity activity;
        display_detail::RepaintOnMessageThread repainter { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleDisplay)
    };
}
