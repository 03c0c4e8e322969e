#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ui_test
{
    // Points HOME at a fresh temporary folder (and drops XDG_CONFIG_HOME) for one test, so the
    // per-user settings files land in <tmp>/.config/Veltrane; restores both afterwards.
    class TemporaryHome
    {
    public:
        TemporaryHome()
            : oldHome (read ("HOME")), oldXdg (read ("XDG_CONFIG_HOME")),
              folder (juce::File::createTempFile ("tarnwell-home"))
        {
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_CONFIG_HOME");
        }

        ~TemporaryHome()
        {
            restore ("HOME", oldHome);
            restore ("XDG_CONFIG_HOME", oldXdg);
            folder.deleteRecursively();
        }

        juce::File settingsFolder() const { return folder.getChildFile (".config/Veltrane"); }
        const juce::File& home() const { return folder; }

    private:
        static std::optional<std::string> read (const char* name)
        {
            if (const auto* value = std::getenv (name))
                return std::string (value);
            return std::nullopt;
        }

        static void restore (const char* name, const std::optional<std::string>& value)
        {
            if (value) setenv (name, value->c_str(), 1);
            else       unsetenv (name);
        }

        std::optional<std::string> oldHome, oldXdg;
        juce::File folder;
    };

    // Stands in for a component's image cache, so every repaint() of the component (or of a
    // child, which reaches the parent the same way) is counted without a window.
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

        int count = 0;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}
    };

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

    // Mouse events as the framework would deliver them to one component.
    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                        int clicks = 1, bool wasDragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downPosition, now, clicks, wasDragged);
    }

    // Runs the message loop briefly so posted callbacks (async notifications, deferred deletes) run.
    inline void pumpMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}
