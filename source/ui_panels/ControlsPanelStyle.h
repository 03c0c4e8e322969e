#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_panels
{
    // Shared by the scale and smoothing panels that pop up above their display tabs.
    struct ControlsPanelStyle
    {
        juce::Colour background { juce::Colours::darkgrey };
        float backgroundAlpha = 0.95f;
        juce::Colour border { juce::Colours::grey };
        float borderAlpha = 0.5f;
        float borderThickness = 1.0f;
        float cornerRadius = 8.0f;
        float shadowAlpha = 0.3f;
        int shadowOffsetY = -2;
        int shadowRadius = 8;
        int margin = 12;
        int knobGap = 16;
        int captionGap = 4;

        bool operator== (const ControlsPanelStyle&) const noexcept = default;
    };

    // The body both panels paint: rounded top, square bottom, a drop shadow, fill and outline.
    void paintControlsPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const ControlsPanelStyle& style);
}
