/*
 * Declares a colour-customisation card. ThemeOverlayStyle has a default for every field, so a
 * default-constructed style is complete. The component keeps the two hues, the two saturations,
 * the glow switch and the glow strength as public fields, next to the sliders, toggle and three
 * buttons that show them. onChange and onOk both take those six values in the order of the Values
 * signature, while onCancel takes nothing.
 */
#pragma once

#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
    // The defaulted operator== compares field by field, so each member type, TextButtonStyle
    // included, must be comparable for this to compile.
    struct ThemeOverlayStyle
    {
        juce::Colour cardBackground { 0xff1a1a1a };
        juce::Colour cardBorder { 0xff333333 };
        float cornerRadius = 12.0f;
        float borderWidth = 1.0f;
        int padding = 24;
        int cardWidth = 320;
        juce::Colour titleColour { 0xffb3b3b3 };
        juce::Font titleFont { 16.0f };
        juce::Colour labelColour { 0xff888888 };
        juce::Font labelFont { 12.0f };
        juce::Colour valueColour { 0xffcccccc };
        juce::Font valueFont { 11.0f };
        juce::Colour trackColour { 0xff333333 };
        juce::Colour thumbColour { 0xffaaaaaa };
        int rowHeight = 20;
        int rowGap = 16;
        int valueWidth = 20;
        float trackRadius = 4.0f;
        // Set through the static helper below. A default member initialiser may call it even
        // though it is declared later, because such initialisers are evaluated with the whole
        // class in view.
        TextButtonStyle buttonStyle = defaultButtonStyle();
        int buttonHeight = 28;
        int buttonGap = 8;

        bool operator== (const ThemeOverlayStyle&) const noexcept = default;

        // A TextButtonStyle left at its own defaults apart from a font of height 14.
        static TextButtonStyle defaultButtonStyle()
        {
            TextButtonStyle s;
            s.font = juce::Font (14.0f);
            return s;
        }
    };

    // The editor's preset, from the current theme.
    ThemeOverlayStyle themeOverlayStyle();

    // "Customize Colors": a card over the whole editor with the theme's two hues, two
    // saturation scales and the glow, previewed live through onChange.
    class ThemeOverlayPanel : public juce::Component
    {
    public:
        using Values = std::function<void (float primaryHue, float secondaryHue, float primarySaturation,
                                           float secondarySaturation, bool glowEnabled, float glowIntensity)>;

        ThemeOverlayPanel();
        ~ThemeOverlayPanel() override;

        // onChange and onOk share one signature, so one handler can serve both.
        Values onChange;
        Values onOk;
        std::function<void()> onCancel;

        void setStyle (const ThemeOverlayStyle& newStyle);
        const ThemeOverlayStyle& getStyle() const noexcept { return style; }

        // Shows the given values on every control, without notification.
        void setValues (float primaryHue, float secondaryHue, float primarySaturation, float secondarySaturation,
                        bool glowEnabled, float glowIntensity);

        void setupSlider (juce::Slider& slider, double minimum, double maximum, double value);
        void notifyChange();
        void reset();

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Rectangle<int> getCard() const noexcept { return card; }

        // The panel's current state, one field per value of the Values signature and in the same
        // order; these initialisers are what a fresh panel holds before any setValues call.
        float primaryHue = 0.011f, secondaryHue = 0.086f;
        float primarySaturation = 1.0f, secondarySaturation = 1.0f;
        bool glowEnabled = true;
        float glowIntensity = 0.716f;

        juce::Slider primaryHueSlider, secondaryHueSlider, primarySatSlider, secondarySatSlider;
        juce::ToggleButton glowToggle;
        juce::Slider glowAmountSlider;
        TextButton okBtn { "okBtn" }, cancelBtn { "cancelBtn" }, resetBtn { "resetBtn" };

    private:
        void syncControls();
        void drawSlider (juce::Graphics&, const juce::Slider&, bool hueStrip, bool drawTrack) const;

        ThemeOverlayStyle style;
        juce::Rectangle<int> card;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeOverlayPanel)
    };
}
