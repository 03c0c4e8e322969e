#include "ui_core/SmoothingDisplay.h"

#include "ui_core/WidgetDrawing.h"

#include <cmath>

namespace ui_core
{
    namespace
    {
        int truncated (float v) noexcept
        {
            if (! std::isfinite (v))
                return 0;
            return (int) juce::jlimit (-1.0e9f, 1.0e9f, v);
        }
    }

    SmoothingDisplay::SmoothingDisplay (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
        : parameters (state), id (parameterId)
    {
        if (auto* raw = parameters.getRawParameterValue (id))
            value = truncated (raw->load());
        parameters.addParameterListener (id, this);
        setSize (72, 40);
    }

    SmoothingDisplay::~SmoothingDisplay()
    {
        parameters.removeParameterListener (id, this);
        stopTimer();
    }

    void SmoothingDisplay::setStyle (const DisplayStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        repaint();
    }

    void SmoothingDisplay::clearActive()
    {
        if (! activity.active)
            return;

        activity.active = false;
        repaint();
    }

    void SmoothingDisplay::mouseEnter (const juce::MouseEvent&)
    {
        if (! isEnabled())
            return;

        activity.hovered = true;
        repaint();
        startTimer (100);
        timerCallback();
    }

    void SmoothingDisplay::mouseExit (const juce::MouseEvent&)
    {
        activity.hovered = false;
        repaint();
    }

    void SmoothingDisplay::mouseDown (const juce::MouseEvent&)
    {
        activity.pressed = true;
        repaint();
    }

    void SmoothingDisplay::mouseUp (const juce::MouseEvent&)
    {
        activity.pressed = false;
        repaint();
    }

    void SmoothingDisplay::enablementChanged() { repaint(); }

    void SmoothingDisplay::timerCallback()
    {
        if (display_detail::tick (*this, activity, keepActiveA, keepActiveB, onHoverStart, onHoverEnd))
            repaint();
    }

    void SmoothingDisplay::parameterChanged (const juce::String& parameterID, float newValue)
    {
        if (parameterID != id)
            return;

        value = truncated (newValue);
        repainter.request();
    }

    void SmoothingDisplay::paint (juce::Graphics& g)
    {
        const auto opacity = display_detail::paintTab (g, *this, style, activity);
        const auto rows = display_detail::rows (style, getWidth(), getHeight());

        g.setColour (drawing::fadedBy (style.captionColour, opacity));
        g.setFont (style.captionFont);
        g.drawText (juce::String ("Smoothing").toUpperCase(), rows.caption, juce::Justification::centred, false);

        g.setColour (drawing::fadedBy (style.valueColour, opacity));
        g.setFont (style.valueFont);
        g.drawText (juce::String (value.load()), rows.value, juce::Justification::centred, false);
    }
}
