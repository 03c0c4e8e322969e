#include "ui_core/ScaleDisplay.h"

#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    namespace
    {
        float currentValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
        {
            if (auto* raw = state.getRawParameterValue (id))
                return raw->load();
            return 0.0f;
        }
    }

    ScaleDisplay::ScaleDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterIdX,
                                const juce::String& parameterIdY)
        : parameters (state), idX (parameterIdX), idY (parameterIdY)
    {
        valueX = currentValue (parameters, idX);
        valueY = currentValue (parameters, idY);
        parameters.addParameterListener (idX, this);
        parameters.addParameterListener (idY, this);
        setSize (120, 40);
    }

    ScaleDisplay::~ScaleDisplay()
    {
        parameters.removeParameterListener (idX, this);
        parameters.removeParameterListener (idY, this);
        stopTimer();
    }

    void ScaleDisplay::setStyle (const DisplayStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    juce::String ScaleDisplay::formatValue (float decibels)
    {
        auto rounded = std::round ((double) decibels * 10.0) / 10.0;
        if (rounded == 0.0 || ! std::isfinite (rounded))
            rounded = 0.0;
        return juce::String (rounded, 1) + " dB";
    }

    void ScaleDisplay::clearActive()
    {
        if (! activity.active)
            return;

        activity.active = false;
        repaint();
    }

    void ScaleDisplay::mouseEnter (const juce::MouseEvent&)
    {
        if (! isEnabled())
            return;

        activity.hovered = true;
        repaint();
        startTimer (100);
        timerCallback();
    }

    void ScaleDisplay::mouseExit (const juce::MouseEvent&)
    {
        activity.hovered = false;
        repaint();
    }

    void ScaleDisplay::mouseDown (const juce::MouseEvent&)
    {
        activity.pressed = true;
        repaint();
    }

    void ScaleDisplay::mouseUp (const juce::MouseEvent&)
    {
        activity.pressed = false;
        repaint();
    }

    void ScaleDisplay::enablementChanged() { repaint(); }

    void ScaleDisplay::timerCallback()
    {
        if (display_detail::tick (*this, activity, keepActiveA, keepActiveB, onHoverStart, onHoverEnd))
            repaint();
    }

    void ScaleDisplay::parameterChanged (const juce::String& parameterID, float newValue)
    {
        if (parameterID == idX)
            valueX = newValue;
        else if (parameterID == idY)
            valueY = newValue;
        else
            return;

        repainter.request();
    }

    void ScaleDisplay::paint (juce::Graphics& g)
    {
        const auto opacity = display_detail::paintTab (g, *this, style, activity);
        const auto rows = display_detail::rows (style, getWidth(), getHeight());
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
