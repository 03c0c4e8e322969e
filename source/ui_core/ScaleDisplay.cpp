/*
 * Shows two decibel values side by side under "X" and "Y" captions. The watch's receiver stores
 * each parameter update in an atomic and triggers a repaint on the message thread. Paint splits
 * the caption row and the value row into halves and draws the formatted values.
 */
#include "ui_core/ScaleDisplay.h"

#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    // idX and idY are declared before the watch, so they are set before the receiver first runs
    // with the current values. An update for any other ID is ignored.
    ScaleDisplay::ScaleDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterIdX,
                                const juce::String& parameterIdY)
        : idX (parameterIdX), idY (parameterIdY),
          watch (state, { parameterIdX, parameterIdY }, *this, [this] (const juce::String& id, float newValue)
          {
              if (id == idX)
                  valueX = newValue;
              else if (id == idY)
                  valueY = newValue;
          })
    {
        setSize (120, 40);
    }

    // For example, -35.96 rounds to -36.0 and shows as "-36.0 dB". -0.04 rounds to -0.0, which
    // compares equal to 0.0 and so is replaced by 0.0. NaN and infinity also show as "0.0 dB".
    juce::String ScaleDisplay::formatValue (float decibels)
    {
        auto rounded = std::round ((double) decibels * 10.0) / 10.0;
        if (rounded == 0.0 || ! std::isfinite (rounded))
            rounded = 0.0;
        return juce::String (rounded, 1) + " dB";
    }

    void ScaleDisplay::paint (juce::Graphics& g)
    {
        const auto& style = behaviour.getStyle();
        const auto opacity = behaviour.paintTab (g);
        const auto rows = behaviour.rows();
        const auto half = rows.caption.getWidth() / 2;

        auto captionLeft = rows.caption.withWidth (half);
        auto captionRight = rows.caption.withTrimmedLeft (half);
        auto valueLeft = rows.value.withWidth (half);
        auto valueRight = rows.value.withTrimmedLeft (half);

        g.setColour (drawing::fadedBy (style.captionColour, opacity));
        g.setFont (style.captionFont);
        g.drawText ("X", captionLeft, juce::Justification::centred, false);
        g.drawText ("Y", captionRight, juce::Justification::centred, false);

        g.setColour (drawing::fadedBy (style.valueColour, opacity));
        g.setFont (style.valueFont);
        g.drawText (formatValue (valueX.load()), valueLeft, juce::Justification::centred, false);
        g.drawText (formatValue (valueY.load()), valueRight, juce::Justification::centred, false);
    }
}
