#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

// The few operating-system folders the plug-in uses, in one place.
namespace platform
{
    // The current user's roaming application-data folder (Windows: CSIDL_APPDATA,
    // Linux: ~/.config).
    juce::File userApplicationDataFolder();

    // The machine-wide application-data folder (Windows: CSIDL_COMMON_APPDATA).
    juce::File commonApplicationDataFolder();

    // "Veltrane" under the user's application-data folder: home of the settings files.
    juce::File vendorSettingsFolder();

    // A per-user settings file "<name>.xml" in vendorSettingsFolder(), opened afresh.
    juce::PropertiesFile::Options settingsFileOptions (const juce::String& applicationName);
    juce::File settingsFile (const juce::String& applicationName);
    std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName);
}
