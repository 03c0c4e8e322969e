/*
 * Shared test helpers. TempHome swaps the process-wide HOME and XDG_CONFIG_HOME for its lifetime
 * and restores them in its destructor. The message-loop pumps run posted callbacks on the calling
 * thread. The X error handler keeps headless GUI runs alive. Both plug-in loaders hand their
 * format to one helper that instantiates the first description the format reports.
 */
#include "TestSupport.h"

#include <cstdlib>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace testing_support
{
    TempHome::TempHome()
    {
        home = juce::File::createTempFile ("home");
        home.createDirectory();
        // An unset HOME is recorded as empty, so the destructor sets it to the empty string rather
        // than removing it.
        oldHome = juce::String (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
        hadXdg = std::getenv ("XDG_CONFIG_HOME") != nullptr;
        if (hadXdg)
            oldXdg = std::getenv ("XDG_CONFIG_HOME");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Cleared so that per-user paths fall back to HOME and land in the temporary folder.
        unsetenv ("XDG_CONFIG_HOME");
    }

    TempHome::~TempHome()
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        // XDG_CONFIG_HOME is put back only when it was set before; otherwise it stays unset, as
        // the constructor left it.
        if (hadXdg)
            setenv ("XDG_CONFIG_HOME", oldXdg.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
    {
        // The deadline is checked only after the predicate fails, so a predicate that already
        // holds returns true even with a zero timeout. Each pass runs the loop for 5 ms, so the
        // wait can overrun the timeout by about that much.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
        while (! predicate())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    void ignoreXErrors()
    {
       #if JUCE_LINUX
        // A handler that returns 0 for every error replaces Xlib's default one.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
       #endif
    }

    namespace
    {
        std::unique_ptr<juce::AudioPluginInstance> createFirstFound (juce::AudioPluginFormat& format,
                                                                      const juce::String& fileOrIdentifier,
                                                                      double sampleRate, int blockSize, juce::String& error)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            // For VST3 the string is the bundle path, for LV2 the plug-in URI; only the first
            // description found is instantiated.
            format.findAllTypesForFile (found, fileOrIdentifier);

            if (found.isEmpty())
            {
                error = "no plug-in found in " + fileOrIdentifier;
                return {};
            }

            return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, double sampleRate,
                                                         int blockSize, juce::String& error)
    {
        juce::VST3PluginFormat format;
        return createFirstFound (format, bundlePath, sampleRate, blockSize, error);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                        double sampleRate, int blockSize, juce::String& error)
    {
        juce::LV2PluginFormat format;
        // The bundle's parent folder is added to the searched paths so the URI can resolve to this
        // bundle.
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
        return createFirstFound (format, uri, sampleRate, blockSize, error);
    }

    juce::String builtBundlePath()
    {
       #ifdef TARNWELL_VST3_BUNDLE
        // The path comes from a compile definition; builds without it get an empty string.
        return TARNWELL_VST3_BUNDLE;
       #else
        return {};
       #endif
    }
}
