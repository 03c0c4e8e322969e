/*
 * Declares a tab component that listens to one parameter of a value-tree state and keeps its
 * latest value as an atomic int. Repaints are routed to the message thread, and hover, press and
 * active state are tracked through shared hook functions. The owner wires the hover and
 * keep-active callbacks and sets the style.
 */
#pragma once

#include "ui_core/DisplayStyle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ui_core
{
    // The tab that shows the smoothing window size; behaves like ScaleDisplay.
    class SmoothingDisplay : public juce::Component,
                             public juce::SettableTooltipClient,
                             private juce::AudioProcessorValueTreeState::Listener,
                             private juce::Timer
    {
    public:
        // parameterId names the single parameter shown.
        SmoothingDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
        ~SmoothingDisplay() override;

        std::function<void()> onHoverStart;
        std::function<void()> onHoverEnd;
        std::function<bool()> keepActiveA;
        std::function<bool()> keepActiveB;

        // Replaces the caption and value styling.
        void setStyle (const DisplayStyle& newStyle);
        const DisplayStyle& getStyle() const noexcept { return style; }

        // Safe to read from any thread, since the value is held in an atomic.
        int getValue() const noexcept { return value.load(); }

        bool isActive() const noexcept { return activity.active; }
        bool isHovered() const noexcept { return activity.hovered; }
        bool isPressed() const noexcept { return activity.pressed; }

        // Drops the active state without calling onHoverEnd (used when the owner rewires the hooks).
        void clearActive();

        // Mouse events update the activity flags that drive onHoverStart, onHoverEnd and the tick.
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;

        // The activity tick (public so that tests can drive it).
        void timerCallback() override;

    private:
        // May arrive on any thread, so it only stores the value and requests a repaint.
        void parameterChanged (const juce::String& parameterID, float newValue) override;

        juce::AudioProcessorValueTreeState& parameters;
        const juce::String id;
        DisplayStyle style;
        // Written by the listener thread, read by paint and getValue.
        std::atomic<int> value { 0 };
        display_detail::Activity activity;
        // Queues repaints onto the message thread whichever thread asks.
        display_detail::RepaintOnMessageThread repainter { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothingDisplay)
    };
}
