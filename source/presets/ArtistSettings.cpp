/*
 * Each accessor opens "artist-settings" afresh and reads or writes one key. The setters save at
 * once rather than waiting for the delayed save.
 */
#include "presets/ArtistSettings.h"

#include "platform/PlatformFolders.h"

namespace
{
    auto openArtistSettings() { return platform::openSettingsFile ("artist-settings"); }
}

juce::String getArtistName()
{
    return openArtistSettings()->getValue ("artistName", {});
}

void setArtistName (const juce::String& name)
{
    auto settings = openArtistSettings();
    settings->setValue ("artistName", name);
    settings->saveIfNeeded();
}

bool getDoNotAskAgain()
{
    return openArtistSettings()->getBoolValue ("doNotAskAgain", false);
}

void setDoNotAskAgain()
{
    auto settings = openArtistSettings();
    settings->setValue ("doNotAskAgain", true);
    settings->saveIfNeeded();
}
