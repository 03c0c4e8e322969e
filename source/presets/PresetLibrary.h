#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Knows where transfer-function presets live and writes them. The owner supplies
// the bytes; the factory folder is never written into.
class PresetLibrary
{
public:
    using WriteState = std::function<void (juce::MemoryBlock&)>;

    PresetLibrary (juce::File factoryFolder, juce::File userFolder, juce::String extension, WriteState writeState);

    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }
    const juce::String& getFileExtension() const noexcept { return extension; }

    // Writes the preset to target, or to the same relative place in the user folder
    // when target lies inside the factory folder. True on success; a failed write keeps
    // the old file and leaves its reason in getLastSaveError().
    bool saveToFile (juce::File target);
    const juce::String& getLastSaveError() const noexcept { return lastSaveError; }

private:
    juce::File factoryFolder, userFolder;
    juce::String extension;
    WriteState writeState;
    juce::String lastSaveError;
};
