/*
 * Paints one line of text with an optional background and focus ring. The text is fixed at
 * construction, and only setStyle changes how it looks. The text area is cached from the size and
 * insets, and it is rebuilt on resize, on a style change, or at paint time when it is empty.
 */
#include "ui_core/TextLabel.h"

#include "ui_core/WidgetDrawing.h"

namespace ui_core
{
    TextLabel::TextLabel (const juce::String& labelText) : text (labelText) {}

    void TextLabel::setStyle (const TextLabelStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        updateTextArea();
        repaint();
    }

    int TextLabel::getPreferredHeight() const
    {
        // For example, with a font height of 14.5, insetY 3 and minHeight 0, this gives max (0,
        // 20.5), rounded up to 21.
        return (int) std::ceil (juce::jmax ((float) style.minHeight, (float) (2 * style.insetY) + style.font.getHeight()));
    }

    void TextLabel::updateTextArea()
    {
        textArea = { style.insetX, style.insetY,
                     juce::jmax (0, getWidth() - 2 * style.insetX),
                     juce::jmax (0, getHeight() - 2 * style.insetY) };
    }

    void TextLabel::resized() { updateTextArea(); }

    void TextLabel::paint (juce::Graphics& g)
    {
        // A fully transparent background is not drawn.
        if (style.backgroundColour.getAlpha() != 0)
        {
            g.setColour (style.backgroundColour);
            g.fillRect (getLocalBounds());
        }

        if (style.showFocusRing && hasKeyboardFocus (true))
        {
            const auto t = style.focusRingThickness;
            g.setColour (style.focusRingColour);
            // The rectangle is grown by half the thickness on each side, so the stroke straddles
            // the component's edge. hasKeyboardFocus (true) also counts focus held by a child.
            g.drawRect (juce::Rectangle<float> (-t * 0.5f, -t * 0.5f, (float) getWidth() + t, (float) getHeight() + t), t);
        }

        // Covers a paint that comes before the first resized call, when the cached area is still
        // empty.
        if (textArea.isEmpty())
            updateTextArea();

        g.setFont (style.font);
        g.setColour (isEnabled() ? style.textColour : style.disabledTextColour);
        drawing::drawSingleLine (g, style.uppercase ? text.toUpperCase() : text, textArea,
                                 juce::Justification (style.justification));
    }

    void TextLabel::focusChanged()
    {
        // Focus changes repaint only when a ring can appear, since nothing else in the label
        // depends on focus.
        if (style.showFocusRing)
            repaint();
    }

    void TextLabel::focusGained (FocusChangeType) { focusChanged(); }
    void TextLabel::focusLost (FocusChangeType) { focusChanged(); }
}
