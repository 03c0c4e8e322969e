/*
 * Shows one parameter as a whole number under a "SMOOTHING" caption. Updates are truncated to int
 * and stored atomically, then drawn by paint.
 */
#include "ui_core/SmoothingDisplay.h"

#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    namespace
    {
        // Non-finite values give 0. Others are clamped to ±1e9 so the cast cannot overflow, then
        // truncated toward zero: 12.7 gives 12 and -3.9 gives -3.
        int truncated (float v) noexcept
        {
            if (! std::isfinite (v))
                return 0;
            return (int) juce::jlimit (-1.0e9f, 1.0e9f, v);
        }
    }

    SmoothingDisplay::SmoothingDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
        : watch (state, { parameterId }, *this, [this] (const juce::String&, float newValue) { value = truncated (newValue); })
    {
        setSize (72, 40);
    }

    void SmoothingDisplay::paint (juce::Graphics& g)
    {
        const auto& style = behaviour.getStyle();
        const auto opacity = behaviour.paintTab (g);
        const auto rows = behaviour.rows();

        g.setColour (drawing::fadedBy (style.captionColour, opacity));
        g.setFont (style.captionFont);
        g.drawText (juce::String ("Smoothing").toUpperCase(), rows.caption, juce::Justification::centred, false);

        g.setColour (drawing::fadedBy (style.valueColour, opacity));
        g.setFont (style.valueFont);
        g.drawText (juce::String (value.load()), rows.value, juce::Justification::centred, false);
    }
}
