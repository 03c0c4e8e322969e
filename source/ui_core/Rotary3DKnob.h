#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_core
{
    struct KnobStyle
    {
        juce::Colour trackColour { juce::Colours::transparentBlack };    // alpha 0: darkened grey
        juce::Colour valueArcColour { juce::Colours::transparentBlack }; // alpha 0: accentColour
        float trackThickness = 3.0f;
        float startAngle = 2.3561945f;  // radians clockwise from 3 o'clock (7:30)
        float endAngle = 7.0685835f;    // (4:30)
        float pointerWidth = 2.0f;
        bool showFocusRing = false;
        juce::Colour bodyColour { juce::Colours::transparentBlack };
        juce::Colour accentColour { juce::Colours::transparentBlack };

        bool operator== (const KnobStyle&) const noexcept = default;
    };

    struct TextEntryStyle
    {
        juce::Font font;
        juce::Colour textColour { juce::Colours::white };
        juce::Colour caretColour { juce::Colours::white };
        juce::Colour backdropColour { juce::Colours::black.withAlpha ((juce::uint8) 0xB2) };
        float backdropCornerRadius = 4.0f;

        bool operator== (const TextEntryStyle&) const noexcept = default;
    };

    // The small numeric field that a double click opens over a slider. Return and focus loss
    // commit the typed value (one host gesture), Escape discards it.
    class SliderTextEntry
    {
    public:
        explicit SliderTextEntry (juce::Slider& owner);
        ~SliderTextEntry();

        TextEntryStyle style;

        // Opens the field; false when it is already open.
        bool tryStart();
        void finish (bool commit);

        bool isActive() const noexcept { return active; }
        juce::TextEditor* getEditor() const noexcept { return editor.get(); }

        // Where the field sits in the slider: at least 50 x 24, centred (may overhang a small slider).
        juce::Rectangle<int> fieldBounds() const;
        void updateBounds();

    private:
        juce::Slider& slider;
        std::unique_ptr<juce::TextEditor> editor;
        // A closed field waits here until the event that closed it has returned.
        std::unique_ptr<juce::TextEditor> retired;
        bool active = false;
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

        JUCE_DECLARE_NON_COPYABLE (SliderTextEntry)
    };

    // The kit's rotary control: a shaded knob inside a value arc, lit from the top left.
    class Rotary3DKnob : public juce::Slider
    {
    public:
        Rotary3DKnob();
        ~Rotary3DKnob() override;

        void setStyle (const KnobStyle& newStyle);
        const KnobStyle& getStyle() const noexcept { return style; }

        // The double-click field; the owner sets textEntry.style directly.
        SliderTextEntry textEntry { *this };

        bool isHovered() const noexcept { return hovered; }
        bool isDragging() const noexcept { return dragging; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        KnobStyle style;
        bool hovered = false;
        bool dragging = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rotary3DKnob)
    };
}
