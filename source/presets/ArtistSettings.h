#pragma once

#include <juce_core/juce_core.h>

// The artist name embedded in saved presets and the "Don't Ask Again" choice, kept in
// "artist-settings.xml" and read afresh on every call so all instances agree.
juce::String getArtistName();
void setArtistName (const juce::String& name);
bool getDoNotAskAgain();
void setDoNotAskAgain();
