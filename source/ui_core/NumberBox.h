#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_core
{
    struct NumberBoxStyle
    {
        juce::Font valueFont;
        juce::Font captionFont;
        int justification = juce::Justification::centred;
        juce::Colour captionColour { juce::Colours::grey };
        juce::Colour valueColour { juce::Colours::white };
        juce::Colour editorTextColour { juce::Colours::white };
        int captionGap = 2;

        juce::Colour backgroundNormal { juce::Colours::transparentBlack };
        float backgroundNormalAlpha = 0.0f;
        juce::Colour backgroundHover { juce::Colours::transparentBlack };
        float backgroundHoverAlpha = 0.05f;
        juce::Colour backgroundDrag { juce::Colours::transparentBlack };
        float backgroundDragAlpha = 0.1f;
        juce::Colour backgroundEditing { juce::Colours::black };
        float backgroundEditingAlpha = 0.3f;

        juce::Colour borderNormal { juce::Colours::transparentBlack };
        float borderNormalAlpha = 0.0f;
        juce::Colour borderActive { juce::Colours::lightgrey };   // hovered or dragging
        float borderActiveAlpha = 0.8f;
        juce::Colour borderEditing { juce::Colours::white };
        float borderEditingAlpha = 0.5f;

        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int insetX = 10;
        int insetY = 6;
        float dragSensitivity = 4.0f;   // pixels of vertical drag per 1 % of the range
        juce::String suffix { " samples" };

        bool operator== (const NumberBoxStyle&) const noexcept = default;
    };

    // A caption over a large value, changed by dragging vertically (shift: ten times finer) or by
    // typing after a click. A Slider underneath, so attachments and listeners work as usual; each
    // drag and each typed value is one drag notification, which an attachment makes a host gesture.
    class NumberBox : public juce::Slider
    {
    public:
        explicit NumberBox (const juce::String& caption);
        ~NumberBox() override;

        void setStyle (const NumberBoxStyle& newStyle);
        const NumberBoxStyle& getStyle() const noexcept { return style; }

        const juce::String& getCaption() const noexcept { return caption; }

        // The value as drawn, suffix included.
        juce::String getDisplayText() const;

        void startTextEditing();
        bool isEditing() const noexcept { return editing; }
        bool isDragging() const noexcept { return dragging; }
        bool isHovered() const noexcept { return hovered; }
        juce::TextEditor* getTextField() const noexcept { return textField.get(); }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void valueChanged() override;

    private:
        void finishTextEditing (bool commit);
        juce::Rectangle<int> textFieldBounds() const;

        NumberBoxStyle style;
        juce::String caption;
        juce::String suffix;
        bool hovered = false, dragging = false, editing = false;
        int dragStartY = 0;
        double dragStartValue = 0.0;
        bool fineMode = false;
        std::unique_ptr<juce::Slider::ScopedDragNotification> dragGesture;   // while a drag runs

        std::unique_ptr<juce::TextEditor> textField;
        std::unique_ptr<juce::TextEditor> retiredField;   // deleted once its own callback has returned
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberBox)
    };
}
