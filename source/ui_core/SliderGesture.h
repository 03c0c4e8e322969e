#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ui_core
{
    // Sets a value the user chose in one step (typed, or an arrow key) as one host edit gesture:
    // the slider's listeners, a parameter attachment among them, hear the gesture begin, the change
    // at once, then the end. Nothing is sent for a value that does not change, to the resolution
    // of a parameter (a float in 0..1), so a value read back from one counts as unchanged.
    inline void setValueAsOneGesture (juce::Slider& slider, double value)
    {
        const auto resolution = (slider.getMaximum() - slider.getMinimum()) * 1.0e-6;
        if (std::abs (value - slider.getValue()) <= resolution)
            return;

        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (value, juce::sendNotificationSync);
    }
}
