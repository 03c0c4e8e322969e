// A save that cannot complete (a full disk or quota, a folder the user may not write) keeps the
// preset that was there, leaves no temporary file and says why.
#include "platform/AtomicFileWrite.h"
#include "presets/PresetCodec.h"
#include "presets/PresetLibrary.h"
#include "support/RestrictedChild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // A measured-looking curve: it compresses about as badly as a real preset (some 56 KB).
    juce::MemoryBlock presetBytes (double drive)
    {
        // Entry i is tanh of drive times the identity value, plus up to 0.001 of noise; the fixed
        // seed 7 makes the bytes repeatable, and drives 1 and 3 give an old and a new preset that
        // differ.
        std::vector<double> table (16384);
        juce::Random random (7);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = std::tanh (drive * (-1.0 + 2.0 * (double) i / 16383.0)) + 1e-3 * random.nextDouble();
        // Only the bytes are kept; the table has the required 16384 entries, so encoding succeeds.
        return encodePreset (table, "Ada").data;
    }

    struct Folder
    {
        Folder()
        {
            // createTempFile only chooses an unused name, so the folder must be created here.
            root = juce::File::createTempFile ("save-failure");
            root.createDirectory();
        }
        ~Folder()
        {
            // Read-only is cleared through the whole tree first, since a case may leave the folder
            // read-only and its contents could then not be removed.
            root.setReadOnly (false, true);
            root.deleteRecursively();
        }
        // Lists only the folder's direct children, sorted, so a temporary file staged beside the
        // target would show up as an extra name.
        juce::StringArray names() const
        {
            juce::StringArray result;
            for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                result.add (f.getFileName());
            result.sort (false);
            return result;
        }
        juce::File root;
    };

    bool sameBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock content;
        return file.loadFileAsData (content) && content == bytes;
    }
}

TEST (SaveFailure, FailedPresetSavesKeepTheOldFile)
{
    const auto oldPreset = presetBytes (1.0);
    const auto newPreset = presetBytes (3.0);
    // The new preset must be far larger than the 8 KB limit of the first case.
    ASSERT_GT (newPreset.getSize(), 40000u);

    struct Case
    {
        const char* what;
        testing_support::ChildRestrictions restrictions;
        bool readOnlyFolder;
        const char* reason;
    };
    // The three size limits stop the write at different points: 8192 bytes, no bytes at all, and
    // all but the last byte of the new preset; the last case makes the folder itself read-only.
    const Case cases[] = {
        { "size limit of 8 KB (ulimit -f 8)", { 8192, false }, false, "too large" },
        { "size limit of nothing", { 0, false }, false, "too large" },
        { "size limit one byte short", { (long) newPreset.getSize() - 1, false }, false, "too large" },
        { "read-only folder, non-root user", { std::nullopt, true }, true, "Permission denied" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Folder folder;
        const auto target = folder.root.getChildFile ("Warm.tfunc");
        ASSERT_TRUE (target.replaceWithData (oldPreset.getData(), oldPreset.getSize()));
        if (c.readOnlyFolder)
        {
            ASSERT_TRUE (folder.root.setReadOnly (true));
        }

        PresetLibrary library ({}, folder.root, "tfunc", [&] (juce::MemoryBlock& block) { block = newPreset; });
        // The save runs under the case's restrictions, and the status says what happened: 0 for a
        // failed save whose error names the action, the full path and the expected reason, 1 for a
        // reported success, 2 for a failure without that text.
        const int status = testing_support::runRestrictedChild (c.restrictions, [&]
        {
            if (library.saveToFile (target))
                return 1;
            const auto& error = library.getLastSaveError();
            return error.contains ("cannot write") && error.contains (target.getFullPathName()) && error.contains (c.reason) ? 0 : 2;
        });
        // GTEST_SKIP returns from the whole test; the read-only case is last, so the size cases
        // have already run by then.
        if (status == testing_support::childCannotSwitchUser)
        {
            GTEST_SKIP() << "cannot switch to an unprivileged user here";
        }
        EXPECT_EQ (status, 0) << "1: reported success, 2: the reason was missing";
        EXPECT_TRUE (sameBytes (target, oldPreset));
        EXPECT_EQ (folder.names(), juce::StringArray ("Warm.tfunc")); // no temporary file left

        // Without the restriction the same save replaces the file whole.
        folder.root.setReadOnly (false);
        ASSERT_TRUE (library.saveToFile (target)) << library.getLastSaveError();
        EXPECT_TRUE (sameBytes (target, newPreset));
        EXPECT_EQ (folder.names(), juce::StringArray ("Warm.tfunc"));
    }
}

TEST (SaveFailure, StagedFileReportsWhereAndWhy)
{
    Folder folder;
    const auto bytes = presetBytes (2.0);

    struct Case { const char* what; juce::File target; const char* reason; };
    folder.root.getChildFile ("sub").createDirectory();
    folder.root.getChildFile ("plain").replaceWithText ("x");
    // A folder at the target path, a missing parent and a plain file in place of the parent; the
    // last two share the reason "no such folder".
    const Case cases[] = {
        { "a folder", folder.root.getChildFile ("sub"), "it is a folder" },
        { "a missing folder", folder.root.getChildFile ("missing/A.tfunc"), "no such folder" },
        { "a file standing where the folder should be", folder.root.getChildFile ("plain/A.tfunc"), "no such folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = platform::replaceFileAtomically (c.target, bytes.getData(), bytes.getSize());
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.target.getFullPathName())) << result.getErrorMessage();
    }
    // The failed attempts leave only the two entries made above.
    EXPECT_EQ (folder.names(), juce::StringArray ({ "plain", "sub" }));

    // A staged file that is never committed leaves nothing behind and the target untouched.
    const auto target = folder.root.getChildFile ("plain");
    {
        // The staged copy is written beside the target, so three names exist while it lives;
        // leaving the scope without committing removes it and leaves plain still holding x.
        platform::StagedFile staged (target);
        ASSERT_TRUE (staged.write (bytes.getData(), bytes.getSize()).wasOk());
        EXPECT_EQ (folder.names().size(), 3);
    }
    EXPECT_EQ (folder.names(), juce::StringArray ({ "plain", "sub" }));
    EXPECT_EQ (target.loadFileAsString(), "x");
}
