/*
 * Exercises PresetLibrary, which asks a callback to fill a memory block and writes that block to a
 * preset file. It also covers the artist settings stored as XML in a settings folder, and the
 * processor that reads them when it serialises a preset. Each test builds its own temporary
 * folders or home, so files and settings never leak between tests. The library tests cover
 * creation of the user folder, whole-file replacement, redirection of saves aimed at the factory
 * folder, and the ways a save returns false.
 */
#include "presets/ArtistSettings.h"
#include "presets/PresetLibrary.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct Folders
    {
        Folders()
        {
            // createTempFile only picks an unused name; the subfolder below makes it a directory,
            // and the user folder is left for PresetLibrary to create.
            root = juce::File::createTempFile ("presets");
            factory = root.getChildFile ("factory");
            user = root.getChildFile ("user/Veltrane/Transfer Functions");
            factory.getChildFile ("Tape").createDirectory();
        }
        // Removes both trees with everything written into them.
        ~Folders() { root.deleteRecursively(); }
        juce::File root, factory, user;
    };
}

TEST (PresetLibrary, SavesRedirectsAndReplaces)
{
    Folders folders;
    int calls = 0;
    juce::String payload = "first";
    // The callback captures payload by reference, so each save writes whatever it holds at that
    // moment, and calls counts how often the library asked.
    PresetLibrary library (folders.factory, folders.user, "tfunc", [&] (juce::MemoryBlock& block)
    {
        ++calls;
        block.append (payload.toRawUTF8(), payload.getNumBytesAsUTF8());
    });

    EXPECT_TRUE (folders.user.isDirectory()); // created with its parents
    EXPECT_EQ (library.getFileExtension(), "tfunc");

    const auto warm = folders.user.getChildFile ("Warm.tfunc");
    ASSERT_TRUE (library.saveToFile (warm));
    EXPECT_EQ (warm.loadFileAsString(), "first");

    payload = "2nd";
    ASSERT_TRUE (library.saveToFile (warm));
    EXPECT_EQ (warm.loadFileAsString(), "2nd"); // replaced whole, not overwritten in place

    // A save aimed inside the factory folder lands at the same relative path, Tape/Reel.tfunc,
    // under the user folder, and the factory copy is never created.
    ASSERT_TRUE (library.saveToFile (folders.factory.getChildFile ("Tape/Reel.tfunc")));
    EXPECT_FALSE (folders.factory.getChildFile ("Tape/Reel.tfunc").exists());
    EXPECT_EQ (folders.user.getChildFile ("Tape/Reel.tfunc").loadFileAsString(), "2nd");
    // One callback call per save, the redirected one included.
    EXPECT_EQ (calls, 3);
}

TEST (PresetLibrary, FailuresReturnFalse)
{
    Folders folders;
    // Without a callback, or with one that leaves the block empty, there is nothing to write and
    // the save fails.
    PresetLibrary noCallback (folders.factory, folders.user, "tfunc", nullptr);
    EXPECT_FALSE (noCallback.saveToFile (folders.user.getChildFile ("A.tfunc")));

    PresetLibrary empty (folders.factory, folders.user, "tfunc", [] (juce::MemoryBlock&) {});
    EXPECT_FALSE (empty.saveToFile (folders.user.getChildFile ("A.tfunc")));

    PresetLibrary library (folders.factory, folders.user, "tfunc", [] (juce::MemoryBlock& b) { b.setSize (10, true); });
    const auto locked = folders.root.getChildFile ("locked");
    locked.createDirectory();
    locked.setReadOnly (true);
    // When the probe can be created the process ignores folder permissions, so the read-only case
    // cannot fail and is skipped.
    if (! locked.getChildFile ("probe").create().wasOk()) // root ignores permissions
    {
        EXPECT_FALSE (library.saveToFile (locked.getChildFile ("A.tfunc")));
    }
    // Missing parent folders are not created by saveToFile.
    EXPECT_FALSE (library.saveToFile (folders.root.getChildFile ("not-a-folder")
                                          .getChildFile ("missing").getChildFile ("A.tfunc")));
    // A file standing where the folder should be.
    folders.root.getChildFile ("plainfile").replaceWithText ("x");
    EXPECT_FALSE (library.saveToFile (folders.root.getChildFile ("plainfile/A.tfunc")));
}

TEST (ArtistSettings, DefaultsFreshReadsAndCorruptFiles)
{
    testing_support::TempHome home;
    EXPECT_EQ (getArtistName(), "");
    EXPECT_FALSE (getDoNotAskAgain());
    EXPECT_FALSE (home.settingsFolder().getChildFile ("artist-settings.xml").exists());

    // Whitespace is stored as given, not trimmed or treated as empty.
    setArtistName ("   ");
    EXPECT_EQ (getArtistName(), "   ");
    setArtistName ("Ada");
    EXPECT_EQ (getArtistName(), "Ada");
    EXPECT_TRUE (home.settingsFolder().getChildFile ("artist-settings.xml").existsAsFile());

    // Another writer changes the file: the next read sees it (nothing is cached).
    auto file = home.settingsFolder().getChildFile ("artist-settings.xml");
    // The edit goes straight into the XML file, outside the settings functions.
    file.replaceWithText (file.loadFileAsString().replace ("Ada", "Grace"));
    EXPECT_EQ (getArtistName(), "Grace");

    // Setting the flag keeps the stored name.
    setDoNotAskAgain();
    EXPECT_TRUE (getDoNotAskAgain());
    EXPECT_EQ (getArtistName(), "Grace");

    // An unreadable file falls back to the defaults, an empty name and false.
    file.replaceWithText ("<<< not xml");
    EXPECT_EQ (getArtistName(), "");
    EXPECT_FALSE (getDoNotAskAgain());
}

TEST (ArtistSettings, PresetsCarryTheStoredName)
{
    testing_support::TempHome home;
    setArtistName ("Lin");
    PluginAudioProcessor processor;
    juce::MemoryBlock bytes;
    // The stored artist name ends up in the metadata node of the serialised tree.
    processor.serialiseTransferFunction (bytes);
    ASSERT_FALSE (bytes.isEmpty());
    auto root = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    EXPECT_EQ (root.getChildWithName ("metadata").getProperty ("artist").toString(), "Lin");

    // The processor's library writes into the user's folder under ~/.config.
    ASSERT_NE (processor.presetLibrary, nullptr);
    // The user folder is derived from the temporary home, so the test never touches the real one,
    // and the processor has already created it.
    EXPECT_EQ (processor.presetLibrary->getUserFolder(),
               home.path().getChildFile (".config/Veltrane/Transfer Functions"));
    EXPECT_TRUE (processor.presetLibrary->getUserFolder().isDirectory());
    EXPECT_TRUE (processor.presetLibrary->saveToFile (processor.presetLibrary->getUserFolder().getChildFile ("Warm.tfunc")));
    EXPECT_TRUE (processor.presetLibrary->getUserFolder().getChildFile ("Warm.tfunc").existsAsFile());
}
