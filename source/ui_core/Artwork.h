#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in's embedded SVG artwork. Everything is drawn in black so widgets can recolour it.
namespace ui_core
{
    // Parses SVG text into a drawable; nullptr when it is not an SVG document.
    std::unique_ptr<juce::Drawable> createDrawableFromSvg (const juce::String& svgText);

    namespace artwork
    {
        juce::String playIcon();    // filled right-pointing triangle
        juce::String pauseIcon();   // two filled bars (the freeze button)
        juce::String saveIcon();    // outlined floppy disk

        constexpr int numLogoLayers = 6;
        constexpr float logoViewBoxSize = 6.35f;

        // Logo layer 1..6 (6.35-unit view box); empty for other numbers.
        juce::String logoLayer (int layerNumber);
    }
}
