/*
 * Saves presets by asking the owner's callback for the bytes and then replacing the target file
 * atomically. A target inside the factory folder is moved to the same relative path under the user
 * folder, and that directory is created first.
 */
#include "presets/PresetLibrary.h"

#include "platform/AtomicFileWrite.h"

PresetLibrary::PresetLibrary (juce::File factory, juce::File user, juce::String ext, WriteState write)
    : factoryFolder (std::move (factory)), userFolder (std::move (user)), extension (std::move (ext)),
      writeState (std::move (write))
{
    // A default-constructed File means no user folder was given, so nothing is created.
    if (userFolder != juce::File() && ! userFolder.isDirectory())
        userFolder.createDirectory();
}

bool PresetLibrary::saveToFile (juce::File target)
{
    // Set before every early return so that each false result carries a reason; the final write
    // overwrites it with the write's own message.
    lastSaveError = "cannot save: nothing to write";
    if (! writeState)
        return false;

    juce::MemoryBlock block;
    writeState (block);

    // An empty block would leave a preset that nothing can load; keep the old file.
    if (block.isEmpty() || target == juce::File())
        return false;

    // Example: factory/Bass/warm.tfunc becomes user/Bass/warm.tfunc, so the factory copy is left
    // as it was.
    if (factoryFolder != juce::File() && target.isAChildOf (factoryFolder))
    {
        target = userFolder.getChildFile (target.getRelativePathFrom (factoryFolder));

        if (const auto created = target.getParentDirectory().createDirectory(); created.failed())
        {
            lastSaveError = "cannot create " + target.getParentDirectory().getFullPathName() + ": "
                          + created.getErrorMessage();
            return false;
        }
    }

    const auto written = platform::replaceFileAtomically (target, block.getData(), block.getSize());
    lastSaveError = written.getErrorMessage();
    return written.wasOk();
}
