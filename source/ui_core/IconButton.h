/*
 * Declares a style value and a Button that draws one SVG icon inside it. The parsed document is
 * kept in baseIcon, and stateIcons holds one Drawable per StateIcon entry; the private
 * rebuildStateIcons and layoutIcons helpers are declared to build and place them. paintButton
 * receives the highlighted and down flags that pick a state. getStyle returns a reference to the
 * stored style, and hasIcon looks only at baseIcon, not at the per-state copies.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ui_core
{
    struct IconButtonStyle
    {
        juce::Colour iconNormal { juce::Colours::lightgrey };
        juce::Colour iconHover { juce::Colours::white };
        juce::Colour iconPressed { juce::Colours::grey };
        juce::Colour iconDisabled { juce::Colours::grey };
        juce::Colour backgroundNormal { juce::Colours::transparentBlack };
        juce::Colour backgroundHover { juce::Colours::transparentBlack };
        juce::Colour backgroundPressed { juce::Colours::transparentBlack };
        juce::Colour focusRing { juce::Colours::transparentBlack };
        juce::Colour iconToggled { juce::Colours::transparentBlack };
        juce::Colour toggledOutline { juce::Colours::transparentBlack };
        float hoverAlpha = 0.0f;
        float pressedAlpha = 0.0f;
        float cornerRadius = 6.0f;
        int inset = 6;
        int iconSize = 24;
        bool showFocusRing = false;

        // The defaulted comparison checks every member, so two styles are equal only when all
        // colours, sizes and flags match. A field added later joins the comparison automatically.
        bool operator== (const IconButtonStyle&) const noexcept = default;
    };

    // A button showing an SVG icon drawn in black, recoloured per state from the style.
    class IconButton : public juce::Button
    {
    public:
        explicit IconButton (const juce::String& name = {});

        void setStyle (const IconButtonStyle& newStyle);
        const IconButtonStyle& getStyle() const noexcept { return style; }

        // Parses the SVG text; text that does not parse leaves the button without an icon.
        void setIcon (const juce::String& svgText);
        bool hasIcon() const noexcept { return baseIcon != nullptr; }

        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void resized() override;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        // numStateIcons must stay last: its value, five, counts the states and sizes stateIcons.
        enum StateIcon { normalIcon, hoverIcon, pressedIcon, disabledIcon, toggledIcon, numStateIcons };

        void rebuildStateIcons();
        void layoutIcons();

        IconButtonStyle style;
        std::unique_ptr<juce::Drawable> baseIcon;
        std::array<std::unique_ptr<juce::Drawable>, numStateIcons> stateIcons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
    };
}
