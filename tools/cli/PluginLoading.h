#pragma once

// Finding and loading the plug-in that measure hosts: a .vst3 bundle, an LV2 bundle or an LV2
// URI, and one plug-in by name when a bundle holds several.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli
{
// What --plugin and --name ask for.
struct PluginRequest
{
    std::string location;            // a bundle's path or an LV2 URI
    std::optional<std::string> name; // which of the bundle's plug-ins
};

// "--plugin PATH --name NAME", or "--plugin PATH:NAME" when PATH alone names no file but
// the part before the last colon does.
PluginRequest parsePluginRequest (const std::string& plugin, const std::optional<std::string>& name);

struct LoadedPlugin
{
    std::shared_ptr<void> bundleAccess; // what the instance needs to stay loadable; outlives it
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::string location; // the .vst3 bundle's full path, or the LV2 URI
};

// Throws a Failure that names the plug-in when it is missing, not a plug-in, ambiguous or
// cannot be loaded.
LoadedPlugin loadPlugin (const PluginRequest& request, double sampleRate, int blockSize);

// The plug-ins installed in the standard folders of both formats, VST3 first, each sorted
// by name.
struct InstalledPlugin
{
    std::string name, format, location;
};
std::vector<InstalledPlugin> findInstalledPlugins();
} // namespace cli
