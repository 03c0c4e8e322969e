#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small drawing and layout helpers shared by the kit's widgets.
namespace ui_core::drawing
{
    // The colour with its alpha multiplied by factor (capped at fully opaque).
    inline juce::Colour fadedBy (juce::Colour colour, float factor) noexcept
    {
        return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * factor)));
    }

    // One line of text in the area: never squeezed, cut with an ellipsis when it does not fit.
    inline void drawSingleLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                juce::Justification justification)
    {
        if (text.isEmpty() || area.isEmpty())
            return;
        g.drawFittedText (text, area, justification, 1, 1.0f);
    }

    // Caption above value, as the number box and the combo box lay them out.
    struct CaptionRows
    {
        juce::Rectangle<int> caption;
        juce::Rectangle<int> value;
    };

    inline CaptionRows captionRows (int width, int height, int insetX, int insetY, int captionGap)
    {
        const auto t = juce::jmax (0, height - 2 * insetY);
        const auto hc = juce::jmin (t, (t - captionGap) / 2);
        const auto gap = juce::jmin (t - hc, captionGap);
        const auto wi = juce::jmax (0, width - 2 * insetX);
        return { { insetX, insetY, wi, juce::jmax (0, hc) },
                 { insetX, insetY + hc + gap, wi, juce::jmax (0, t - hc - gap) } };
    }

    // The caption (in capitals, left out when empty) over the value, in the style's fonts and
    // colours faded by the given factor, as the number box and the combo box draw them.
    template <typename Style>
    void drawCaptionAndValue (juce::Graphics& g, const Style& style, int width, int height,
                              const juce::String& caption, const juce::String& value, float fade)
    {
        const auto rows = captionRows (width, height, style.insetX, style.insetY, style.captionGap);
        const juce::Justification justification (style.justification);

        if (caption.isNotEmpty())
        {
            g.setFont (style.captionFont);
            g.setColour (fadedBy (style.captionColour, fade));
            drawSingleLine (g, caption.toUpperCase(), rows.caption, justification);
        }

        g.setFont (style.valueFont);
        g.setColour (fadedBy (style.valueColour, fade));
        drawSingleLine (g, value, rows.value, justification);
    }

    // The framework text field as the kit's inline editors use it: no frame, centred text.
    inline void styleInlineTextField (juce::TextEditor& editor, const juce::Font& font, juce::Colour text, juce::Colour caret)
    {
        editor.setFont (font);
        editor.applyFontToAllText (font);
        editor.setColour (juce::TextEditor::textColourId, text);
        editor.setColour (juce::CaretComponent::caretColourId, caret);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        editor.setJustification (juce::Justification::centred);
        editor.applyColourToAllText (text);
    }

    // Decimal text typed by the user: anything that is not a number reads as 0, then the value is
    // snapped to the interval (when there is one) and clamped into the range.
    inline double parseTypedValue (const juce::String& text, double minimum, double maximum, double interval)
    {
        auto value = text.trim().getDoubleValue();
        if (! std::isfinite (value))
            value = 0.0;
        if (interval > 0.0)
            value = std::round (value / interval) * interval;
        return juce::jlimit (minimum, juce::jmax (minimum, maximum), value);
    }
}
