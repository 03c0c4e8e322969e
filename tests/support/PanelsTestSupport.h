#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panels_test
{
    // Paints a component and its children into an image, as the host's window would.
    inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colour (0xff101010))
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, true);
        return image;
    }

    // Writes a PNG for a person to look at when TARNWELL_SNAPSHOT_DIR is set.
    inline void saveSnapshot (const juce::Image& image, const juce::String& name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("TARNWELL_SNAPSHOT_DIR", {});
        if (dir.isEmpty())
            return;

        juce::File folder (dir);
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
