#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
    struct TextEditorStyle
    {
        juce::Font font;
        int justification = juce::Justification::centredLeft;
        juce::Colour textColour { juce::Colours::white };
        juce::Colour highlightColour { juce::Colours::lightblue };
        juce::Colour caretColour { juce::Colours::white };
        juce::Colour backgroundColour { juce::Colours::darkgrey };
        juce::Colour outlineColour { juce::Colours::grey };
        juce::Colour focusedOutlineColour { juce::Colours::lightblue };
        juce::Colour shadowColour { juce::Colours::transparentBlack };
        juce::Colour scrollbarColour { juce::Colours::grey.withAlpha ((juce::uint8) 0x4C) };
        float backgroundAlpha = 0.8f;
        float highlightAlpha = 0.3f;
        float outlineAlpha = 0.7f;
        float focusedOutlineAlpha = 0.8f;
        float shadowAlpha = 0.5f;
        int indentX = 8;
        int indentY = 4;
        bool multiLine = false;
        bool readOnly = false;

        bool operator== (const TextEditorStyle&) const noexcept = default;
    };

    // The framework text field with a style record and key callbacks. A key whose callback is
    // empty, or that comes with shift, ctrl or alt held, gets the framework's own handling.
    class TextEditor : public juce::TextEditor
    {
    public:
        explicit TextEditor (const juce::String& name = {});

        void setStyle (const TextEditorStyle& newStyle);
        const TextEditorStyle& getStyle() const noexcept { return style; }

        std::function<void()> onEnter;
        std::function<void()> onEscape;
        std::function<void()> onArrowUp;
        std::function<void()> onArrowDown;
        // Called synchronously from focus loss, after the framework's own handling.
        std::function<void()> onFocusOut;

        bool keyPressed (const juce::KeyPress&) override;
        void focusLost (FocusChangeType) override;

    private:
        void applyStyle();

        TextEditorStyle style;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditor)
    };
}
