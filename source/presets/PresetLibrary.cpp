#include "presets/PresetLibrary.h"

PresetLibrary::PresetLibrary (juce::File factory, juce::File user, juce::String ext, WriteState write)
    : factoryFolder (std::move (factory)), userFolder (std::move (user)), extension (std::move (ext)),
      writeState (std::move (write))
{
    if (userFolder != juce::File() && ! userFolder.isDirectory())
        userFolder.createDirectory();
}

bool PresetLibrary::saveToFile (juce::File target)
{
    if (! writeState)
        return false;

    juce::MemoryBlock block;
    writeState (block);

    // An empty block would leave a preset that nothing can load; keep the old file.
    if (block.isEmpty() || target == juce::File())
        return false;

    if (factoryFolder != juce::File() && target.isAChildOf (factoryFolder))
    {
        target = userFolder.getChildFile (target.getRelativePathFrom (factoryFolder));

        if (! target.getParentDirectory().createDirectory())
            return false;
    }

    return target.replaceWithData (block.getData(), block.getSize());
}
