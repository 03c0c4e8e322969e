/*
 * Paints a juce button from a style record that gives separate colours and alphas for each state.
 * The style, the text and the component size feed a cached text area, which is rebuilt on resize,
 * on a change of style and on a change of text. The button repaints only when the style or text
 * actually changed. paintButton picks the background, text and border on their own rules, so for
 * one state they can come from different entries.
 */
#include "ui_core/TextButton.h"

#include "ui_core/Theme.h"
#include "ui_core/WidgetDrawing.h"

namespace ui_core
{
    TextButton::TextButton (const juce::String& name) : juce::Button (name)
    {
        // Lets the button take keyboard focus so it can receive key presses.
        setWantsKeyboardFocus (true);
    }

    void TextButton::setStyle (const TextButtonStyle& newStyle)
    {
        if (newStyle == style)
            return;

        style = newStyle;
        updateTextArea();
        repaint();
    }

    void TextButton::setText (const juce::String& newText)
    {
        if (newText == text)
            return;

        text = newText;
        updateTextArea();
        repaint();
    }

    void TextButton::updateTextArea()
    {
        // The component's bounds shrunk by the insets on each side and clamped to zero. For
        // example, a 30 by 10 button with insetX 10 and insetY 6 gets an area 10 wide and 0 high.
        textArea = { style.insetX, style.insetY,
                     juce::jmax (0, getWidth() - 2 * style.insetX),
                     juce::jmax (0, getHeight() - 2 * style.insetY) };
    }

    void TextButton::resized() { updateTextArea(); }

    void TextButton::focusGained (FocusChangeType) { repaint(); }
    void TextButton::focusLost (FocusChangeType) { repaint(); }

    void TextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto enabled = isEnabled();
        const auto toggled = getToggleState();

        juce::Colour background;
        // A disabled button always uses the normal background, whatever the toggle, hover or press
        // state. A toggled button chooses among its three toggled alphas by press, then hover.
        if (! enabled)    background = withAlpha (style.backgroundNormal, style.backgroundAlphaNormal);
        else if (toggled) background = withAlpha (style.backgroundToggled, down ? style.backgroundAlphaToggledPressed
                                                                              : highlighted ? style.backgroundAlphaToggledHover
                                                                                            : style.backgroundAlphaToggledNormal);
        else if (down)        background = withAlpha (style.backgroundPressed, style.backgroundAlphaPressed);
        else if (highlighted) background = withAlpha (style.backgroundHover, style.backgroundAlphaHover);
        else                  background = withAlpha (style.backgroundNormal, style.backgroundAlphaNormal);

        // A fully transparent fill is skipped instead of being drawn.
        if (! background.isTransparent())
        {
            g.setColour (background);
            g.fillRoundedRectangle (getLocalBounds().toFloat(), style.cornerRadius);
        }

        juce::Colour textColour;
        // For text, press beats toggle, while for the background toggle beats press, so a pressed
        // toggled button draws textPressed on the toggled background.
        if (! enabled)        textColour = style.textDisabled;
        else if (down)        textColour = style.textPressed;
        else if (toggled)     textColour = style.textToggled.getAlpha() != 0 ? style.textToggled : style.textNormal;
        else if (highlighted) textColour = style.textHover;
        else                  textColour = style.textNormal;

        g.setFont (style.font);
        g.setColour (textColour);
        drawing::drawSingleLine (g, style.uppercase ? text.toUpperCase() : text, textArea,
                                 juce::Justification (style.justification));

        // Drawn in every state, disabled included.
        const auto border = down ? style.borderPressed
                          : toggled ? style.borderToggled
                          : highlighted ? style.borderHover
                          : style.borderNormal;
        if (! border.isTransparent())
        {
            g.setColour (border);
            // The stroke is moved half a pixel and shrunk by one so the 1 px line lands on pixel
            // centres inside the bounds. jmax keeps a zero-sized button from giving a negative
            // size.
            g.drawRoundedRectangle ({ 0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1) },
                                    style.cornerRadius, 1.0f);
        }
    }
}
