/*
 * Declares the style record and the text button that paints from it. The record's defaulted
 * equality lets setStyle skip redundant updates. The button keeps its own style, display text and
 * cached text area.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
    struct TextButtonStyle
    {
        juce::Font font;
        // Stored as juce::Justification flags and turned back into a Justification when painting.
        int justification = juce::Justification::centred;
        // Applied only when painting; getText returns the text exactly as it was set.
        bool uppercase = false;

        juce::Colour textNormal { juce::Colours::white };
        juce::Colour textHover { juce::Colours::white };
        juce::Colour textPressed { juce::Colours::lightgrey };
        juce::Colour textDisabled { juce::Colours::grey };
        juce::Colour textToggled { juce::Colours::transparentBlack }; // transparent: use textNormal

        // By default every background and border is transparent and every alpha is zero, so a
        // button with the default style shows only its text.
        juce::Colour backgroundNormal { juce::Colours::transparentBlack };
        juce::Colour backgroundHover { juce::Colours::transparentBlack };
        juce::Colour backgroundPressed { juce::Colours::transparentBlack };
        juce::Colour backgroundToggled { juce::Colours::transparentBlack };

        juce::Colour borderNormal { juce::Colours::transparentBlack };
        juce::Colour borderHover { juce::Colours::transparentBlack };
        juce::Colour borderPressed { juce::Colours::transparentBlack };
        juce::Colour borderToggled { juce::Colours::transparentBlack };

        // Each background alpha pairs with one background colour. The three toggled alphas all
        // apply to backgroundToggled, and backgroundAlphaNormal is also used while disabled.
        float backgroundAlphaNormal = 0.0f;
        float backgroundAlphaHover = 0.0f;
        float backgroundAlphaPressed = 0.0f;
        float backgroundAlphaToggledNormal = 0.0f;
        float backgroundAlphaToggledHover = 0.0f;
        float backgroundAlphaToggledPressed = 0.0f;

        float cornerRadius = 6.0f;
        int insetX = 10;
        int insetY = 6;

        // Compares every field, fonts included, and setStyle relies on it to skip a repaint.
        bool operator== (const TextButtonStyle&) const noexcept = default;
    };

    // A text button with per-state colours; its text is its own, independent of the button name.
    class TextButton : public juce::Button
    {
    public:
        explicit TextButton (const juce::String& name = {});

        void setStyle (const TextButtonStyle& newStyle);
        const TextButtonStyle& getStyle() const noexcept { return style; }

        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void resized() override;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        void updateTextArea();

        TextButtonStyle style;
        juce::String text;
        // Cached by updateTextArea from the size and insets, so painting does not recompute it.
        juce::Rectangle<int> textArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
    };
}
