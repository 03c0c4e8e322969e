#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ui_core
{
    struct LogoButtonStyle
    {
        static constexpr int numLayers = 6;

        std::array<juce::Colour, numLayers> layerColour {};       // transparent
        std::array<juce::Colour, numLayers> layerHoverColour {};  // transparent
        int logoSize = 30;
        int inset = 3;
        float cornerRadius = 8.0f;
        juce::Colour hoverBackground { juce::Colours::transparentBlack };
        float hoverBackgroundAlpha = 0.0f;

        bool operator== (const LogoButtonStyle&) const noexcept = default;
    };

    // The plug-in's logo: up to six black SVG layers on a 6.35-unit view box, each recoloured
    // for the normal and the hover state.
    class MultiLayerLogoButton : public juce::Button
    {
    public:
        static constexpr int numLayers = LogoButtonStyle::numLayers;
        static constexpr float viewBoxSize = 6.35f;

        explicit MultiLayerLogoButton (const juce::String& name = {});

        void setStyle (const LogoButtonStyle& newStyle);
        const LogoButtonStyle& getStyle() const noexcept { return style; }

        // The owner fills these (any may stay empty), then calls rebuildLayers().
        std::array<std::unique_ptr<juce::Drawable>, numLayers> baseLayers;

        // Convenience: parses layer i (0-based) from SVG text; a document that does not parse
        // leaves the layer empty. Call rebuildLayers() afterwards.
        void setLayerSvg (int index, const juce::String& svgText);

        // Rebuilds the recoloured copies from baseLayers and lays them out.
        void rebuildLayers();

        void resized() override;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        void layoutLayers();

        LogoButtonStyle style;
        std::array<std::unique_ptr<juce::Drawable>, numLayers> normalLayers, hoverLayers;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiLayerLogoButton)
    };
}
