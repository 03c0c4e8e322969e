#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace panels_test
{
    // Takes the place of a component's image cache, so each repaint() of it is seen without a
    // window, together with the thread that asked for it.
    class RepaintProbe : public juce::CachedComponentImage
    {
    public:
        static RepaintProbe& attachTo (juce::Component& component)
        {
            auto* probe = new RepaintProbe();
            component.setVisible (true);
            component.setCachedComponentImage (probe);   // owned by the component
            return *probe;
        }

        std::atomic<int> onMessageThread { 0 };
        std::atomic<int> elsewhere { 0 };

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { count(); return false; }
        bool invalidate (const juce::Rectangle<int>&) override { count(); return false; }
        void releaseResources() override {}

    private:
        void count()
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                ++onMessageThread;
            else
                ++elsewhere;
        }
    };

    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, position, now, 1, false);
    }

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
