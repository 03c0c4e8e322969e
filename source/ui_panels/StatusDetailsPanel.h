/*
 * Declares the style record and the component that show a status's details as a heading over label
 * and value rows, with equality operators that let the setters skip repaints when nothing changed.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui_panels
{
    struct StatusDetailsStyle
    {
        juce::Font headingFont;
        juce::Font labelFont;
        juce::Font valueFont;
        juce::Colour heading { juce::Colours::white };
        juce::Colour label { juce::Colours::grey };
        juce::Colour value { juce::Colours::lightgrey };
        juce::Colour background { juce::Colours::darkgrey };
        float backgroundAlpha = 0.95f;
        juce::Colour border { juce::Colours::grey };
        float borderAlpha = 0.5f;
        float borderThickness = 1.0f;
        float cornerRadius = 6.0f;
        float shadowAlpha = 0.3f;
        // A positive offset moves the shadow below the panel.
        int shadowOffsetY = 2;
        int shadowRadius = 8;
        // Padding on every side; half of it also separates the heading from the first row.
        int inset = 10;
        // Vertical space between rows; the preferred height adds none after the last row.
        int rowGap = 2;
        // Horizontal space between the label column and the values.
        int columnGap = 12;

        bool operator== (const StatusDetailsStyle&) const noexcept;
        bool operator!= (const StatusDetailsStyle& other) const noexcept { return ! operator== (other); }
    };

    // The figures behind a status: a heading (wrapped) over rows of label and value. Takes no
    // clicks, so whatever lies under it stays usable.
    class StatusDetailsPanel : public juce::Component
    {
    public:
        // One line of the panel; its label joins the shared label column and its value is squeezed
        // to fit what is left.
        struct Row
        {
            juce::String label, value;
            bool operator== (const Row& o) const noexcept { return label == o.label && value == o.value; }
        };

        StatusDetailsPanel();

        void setStyle (const StatusDetailsStyle& newStyle);
        const StatusDetailsStyle& getStyle() const noexcept { return style; }

        void setContent (const juce::String& heading, std::vector<Row> rows);
        const juce::String& getHeading() const noexcept { return heading; }
        const std::vector<Row>& getRows() const noexcept { return rows; }

        // The height the content needs at a width.
        int getPreferredHeight (int width) const;

        void paint (juce::Graphics&) override;

    private:
        juce::TextLayout headingLayout (float width) const;
        int labelColumnWidth() const;

        StatusDetailsStyle style;
        juce::String heading;
        std::vector<Row> rows;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusDetailsPanel)
    };
}
