/*
 * Resolves the operating-system data folders through JUCE and builds the per-user settings file
 * beneath a fixed vendor subfolder. openSettingsFile pairs that explicit path with matching
 * PropertiesFile options, so the file's location does not depend on JUCE's per-platform default.
 * Every call returns a new PropertiesFile that reads the file afresh.
 */
#include "platform/PlatformFolders.h"

#include <juce_data_structures/juce_data_structures.h>

namespace platform
{
    juce::File userApplicationDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    juce::File commonApplicationDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    }

    juce::File vendorSettingsFolder()
    {
        return userApplicationDataFolder().getChildFile ("Veltrane");
    }

    juce::PropertiesFile::Options settingsFileOptions (const juce::String& applicationName)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = applicationName;
        options.folderName = "Veltrane";
        options.filenameSuffix = ".xml";
        options.commonToAllUsers = false;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // Changes are saved after this delay unless the caller saves earlier; the setters in
        // ArtistSettings call saveIfNeeded straight away.
        options.millisecondsBeforeSaving = 3000;
        return options;
    }

    juce::File settingsFile (const juce::String& applicationName)
    {
        // Named explicitly: JUCE's default on Linux would be ~/Veltrane, not ~/.config/Veltrane.
        return vendorSettingsFolder().getChildFile (applicationName + ".xml");
    }

    std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName)
    {
        return std::make_unique<juce::PropertiesFile> (settingsFile (applicationName),
                                                       settingsFileOptions (applicationName));
    }
}
