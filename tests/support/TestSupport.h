#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace testing_support
{
    // Points HOME at a fresh temporary folder (and clears XDG_CONFIG_HOME) for the
    // lifetime of the object, so settings files land there.
    class TempHome
    {
    public:
        TempHome();
        ~TempHome();
        const juce::File& path() const noexcept { return home; }
        juce::File settingsFolder() const { return home.getChildFile (".config/Veltrane"); }

    private:
        juce::File home;
        juce::String oldHome, oldXdg;
        bool hadXdg = false;
    };

    // Runs the message loop for the given time, so posted callbacks (async notifications,
    // deferred deletes) run.
    void pumpMessages (int milliseconds = 20);

    // Runs the message loop until the predicate holds or the timeout passes.
    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds);

    // Bare Xvfb has no window manager; JUCE then triggers harmless X errors that
    // Xlib's default handler would turn into an exit.
    void ignoreXErrors();

    // Loads a VST3 bundle through JUCE's hosting, as a DAW would.
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, double sampleRate,
                                                         int blockSize, juce::String& error);

    // Loads the plug-in with the given URI from an LV2 bundle through JUCE's LV2 hosting, with the
    // bundle's folder added to the standard ones (where an installed copy of the same URI would
    // win: point HOME elsewhere first).
    std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                        double sampleRate, int blockSize, juce::String& error);

    // The plug-in bundle built in this build tree.
    juce::String builtBundlePath();

    // A mouse event as the framework would deliver it to one component. The press was where the
    // event is, unless a down position is given.
    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods = {},
                                        std::optional<juce::Point<float>> downPosition = std::nullopt,
                                        int clicks = 1, bool wasDragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downPosition.value_or (position), now, clicks, wasDragged);
    }

    // Paints a component and its children into an image, as the host's window would, over the
    // given background (transparent by default).
    inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
    {
        component.setVisible (true);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, true);
        return image;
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

    // Takes the place of a component's image cache, so each repaint() of the component (or of a
    // child, which reaches the parent the same way) is counted without a window, together with
    // the thread that asked for it.
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        static RepaintCounter& attachTo (juce::Component& component)
        {
            auto* counter = new RepaintCounter();
            component.setVisible (true);
            component.setCachedComponentImage (counter); // the component owns it
            return *counter;
        }

        std::atomic<int> count { 0 };            // every request
        std::atomic<int> onMessageThread { 0 };
        std::atomic<int> elsewhere { 0 };

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { record(); return false; }
        bool invalidate (const juce::Rectangle<int>&) override { record(); return false; }
        void releaseResources() override {}

    private:
        void record()
        {
            ++count;
            if (juce::MessageManager::existsAndIsCurrentThread())
                ++onMessageThread;
            else
                ++elsewhere;
        }
    };
}
