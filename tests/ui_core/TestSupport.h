#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace ui_test
{
    // Renders a component (and its children) into an ARGB image on a transparent background.
    inline juce::Image render (juce::Component& component, float scale = 1.0f)
    {
        component.setVisible (true);
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    }

    // Number of pixels whose colour is within tolerance of the given one (alpha included).
    inline int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 8)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                if (std::abs ((int) c.getRed() - (int) colour.getRed()) <= tolerance
                    && std::abs ((int) c.getGreen() - (int) colour.getGreen()) <= tolerance
                    && std::abs ((int) c.getBlue() - (int) colour.getBlue()) <= tolerance
                    && std::abs ((int) c.getAlpha() - (int) colour.getAlpha()) <= tolerance)
                    ++n;
            }
        return n;
    }
}
