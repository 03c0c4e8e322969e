#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
    struct WarningOverlayStyle
    {
        juce::Colour background { 0xff242424 };
        juce::Colour border { 0xff333333 };
        float cornerRadius = 12.0f;
        float borderWidth = 1.0f;
        int padding = 24;
        int titleGap = 8;
        juce::Colour titleColour { 0xffb3b3b3 };
        juce::Font titleFont { 16.0f };
        juce::Colour messageColour { 0xff6b6b6b };
        juce::Font messageFont { 12.0f };
        juce::Colour diagramColour { 0xff6b6b6b };
        juce::Colour diagramLineColour { 0xff6b6b6b };
        juce::Font diagramFont { 10.0f };
        int diagramHeight = 100;
        int sectionGap = 16;

        bool operator== (const WarningOverlayStyle&) const noexcept = default;
    };

    // The editor's preset, built from the current theme.
    WarningOverlayStyle warningOverlayStyle();

    // A card that explains how to wire the plug-in while its sidechain carries nothing: title,
    // message, a small signal-flow diagram and instructions. It never takes clicks, so the plot
    // below it keeps working.
    class WarningOverlayPanel : public juce::Component
    {
    public:
        static constexpr int preferredWidth = 400;

        WarningOverlayPanel();

        void setStyle (const WarningOverlayStyle& newStyle);
        const WarningOverlayStyle& getStyle() const noexcept { return style; }

        void setTitle (const juce::String& newTitle);
        void setMessage (const juce::String& newMessage);
        void setInstructions (const juce::String& newInstructions);

        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getMessage() const noexcept { return message; }
        const juce::String& getInstructions() const noexcept { return instructions; }

        // The height needed at the fixed width of 400 pixels.
        int getPreferredHeight() const;

        void paint (juce::Graphics&) override;

        // The signal-flow diagram (test signal -> device -> probe, with the sidechain path).
        static void drawDiagram (juce::Graphics& g, juce::Rectangle<float> box, const WarningOverlayStyle& style);

    private:
        int titleHeight() const;
        juce::TextLayout layoutBody (const juce::String& text, float width) const;

        WarningOverlayStyle style;
        juce::String title, message, instructions;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningOverlayPanel)
    };
}
