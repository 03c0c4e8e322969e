#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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

    // Runs the message loop for the given time.
    void pumpMessages (int milliseconds);

    // Runs the message loop until the predicate holds or the timeout passes.
    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds);

    // Bare Xvfb has no window manager; JUCE then triggers harmless X errors that
    // Xlib's default handler would turn into an exit.
    void ignoreXErrors();

    // Loads a VST3 bundle through JUCE's hosting, as a DAW would.
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, double sampleRate,
                                                         int blockSize, juce::String& error);

    // The plug-in bundle built in this build tree.
    juce::String builtBundlePath();
}
