/*
 * Declares the label's style record and the label component. The record's defaulted equality lets
 * setStyle skip redundant updates. The label stores a fixed text, has no setter for it, and keeps
 * a text area cached from its size and insets.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
    struct TextLabelStyle
    {
        juce::Font font;
        int justification = juce::Justification::centred;
        bool uppercase = false;
        juce::Colour textColour { juce::Colours::white };
        juce::Colour disabledTextColour { juce::Colours::grey };
        juce::Colour backgroundColour { juce::Colours::transparentBlack };
        // The insets shrink the text area on each side and also add twice insetY to the preferred
        // height.
        int insetX = 0;
        int insetY = 0;
        // The ring is drawn only while the label or one of its children has keyboard focus. Its
        // default colour is transparent, so turning it on without setting a colour draws nothing
        // visible.
        bool showFocusRing = false;
        juce::Colour focusRingColour { juce::Colours::transparentBlack };
        float focusRingThickness = 1.0f;
        // A lower bound for getPreferredHeight; it does not limit the actual size.
        int minHeight = 0;

        // Compares every field, so any change, including only the font, causes an update and a
        // repaint.
        bool operator== (const TextLabelStyle&) const noexcept = default;
    };

    // One line of fixed text; too long a text ends in an ellipsis rather than being squeezed.
    class TextLabel : public juce::Component
    {
    public:
        explicit TextLabel (const juce::String& text);

        void setStyle (const TextLabelStyle& newStyle);
        const TextLabelStyle& getStyle() const noexcept { return style; }

        const juce::String& getText() const noexcept { return text; }

        // ceil (max (minHeight, 2 * insetY + font height))
        int getPreferredHeight() const;

        void paint (juce::Graphics&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void resized() override;

    private:
        void updateTextArea();
        void focusChanged();

        TextLabelStyle style;
        juce::String text;
        juce::Rectangle<int> textArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextLabel)
    };
}
