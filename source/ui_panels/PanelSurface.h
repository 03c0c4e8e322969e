#pragma once

#include "ui_core/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_panels
{
    // The body of a panel or bar: a black drop shadow under the shape, then its fill and its
    // outline, from any style with the background, border and shadow fields the panels share.
    template <typename Style>
    void paintPanelSurface (juce::Graphics& g, const juce::Path& shape, const Style& style)
    {
        if (style.shadowAlpha > 0.0f)
            juce::DropShadow (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, style.shadowAlpha)),
                              style.shadowRadius, { 0, style.shadowOffsetY })
                .drawForPath (g, shape);

        g.setColour (ui_core::withAlpha (style.background, style.backgroundAlpha));
        g.fillPath (shape);

        if (style.borderAlpha > 0.0f)
        {
            g.setColour (ui_core::withAlpha (style.border, style.borderAlpha));
            g.strokePath (shape, juce::PathStrokeType (style.borderThickness));
        }
    }
}
