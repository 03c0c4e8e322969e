#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace ui_panels
{
    struct StripStyle
    {
        juce::Colour background { juce::Colours::black };
        float backgroundAlpha = 1.0f;
        juce::Colour border { juce::Colours::white };
        float borderAlpha = 0.0f;
        float borderThickness = 1.0f;
        float cornerRadius = 8.0f;
        float shadowAlpha = 0.08f;
        int shadowOffsetY = 1;
        int shadowRadius = 2;
        int gap = 16;
        int marginX = 12;
        int marginY = 0;
        juce::Colour separator { juce::Colours::white };
        float separatorAlpha = 0.0f;
        float separatorThickness = 1.0f;
        float separatorInset = 0.25f;   // fraction of the height, clamped to [0, 0.5]

        bool operator== (const StripStyle&) const noexcept = default;
    };

    // A bar that lays its entries out in left, centre and right groups, with separator lines
    // between groups. When the content does not fit, every group is placed in order as one
    // centred sequence, whatever its alignment.
    class HorizontalStrip : public juce::Component
    {
    public:
        enum Alignment : std::uint8_t { left = 0, centre = 1, right = 2 };

        struct Entry
        {
            juce::Component* component = nullptr;   // not owned
            bool flexible = false;                  // shares the space left over in its section
            bool startsGroup = false;
            std::uint8_t alignment = left;          // 0 left, 2 right, anything else centre
            bool joinPrevious = false;              // no gap before this entry
        };

        HorizontalStrip();

        void setStyle (const StripStyle& newStyle);
        const StripStyle& getStyle() const noexcept { return style; }

        // Appends an entry; the owner adds the component as a child itself.
        void addEntry (juce::Component& component, bool flexible = false, bool startsGroup = false,
                       std::uint8_t alignment = left, bool joinPrevious = false);
        void clearEntries();
        const std::vector<Entry>& getEntries() const noexcept { return entries; }

        // x positions of the separators found by the last layout.
        const std::vector<float>& getSeparators() const noexcept { return separators; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void layoutEntries();

        StripStyle style;
        std::vector<Entry> entries;
        std::vector<float> separators;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalStrip)
    };
}
