#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
    // Shared by ScaleDisplay and SmoothingDisplay.
    struct DisplayStyle
    {
        juce::Font valueFont;
        juce::Font captionFont;
        juce::Colour captionColour { juce::Colours::grey };
        juce::Colour valueColour { juce::Colours::white };
        juce::Colour background { juce::Colours::transparentBlack };
        float backgroundAlpha = 0.0f;
        juce::Colour hoverBackground { juce::Colours::darkgrey };
        float hoverBackgroundAlpha = 0.3f;
        juce::Colour pressedBackground { juce::Colours::grey };
        float pressedBackgroundAlpha = 0.4f;
        juce::Colour hoverBorder { juce::Colours::lightgrey };
        float hoverBorderAlpha = 0.5f;
        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int insetX = 10;
        int insetY = 6;

        bool operator== (const DisplayStyle&) const noexcept = default;
    };

    // A rectangle whose chosen corners are rounded with cubic curves (control points 0.45 of the
    // radius from the corner); the radius is limited to half the width and half the height.
    juce::Path makeTabShape (juce::Rectangle<float> bounds, float cornerRadius, bool roundTop, bool roundBottom);
}
