// The inputs the fuzz targets once crashed on (fuzz/regressions/<target>/), replayed through the
// same checks in the normal build, so a fault found by fuzzing stays fixed.
#include "FuzzChecks.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

TEST (FuzzRegressions, SavedInputsAreHandled)
{
    PluginAudioProcessor processor;
    using Check = std::function<std::string (const uint8_t*, size_t)>;
    const std::pair<const char*, Check> targets[] = {
        { "state", [&] (const uint8_t* d, size_t n) { return fuzzing::checkStateBytes (processor, d, n); } },
        { "preset", fuzzing::checkPresetBytes },
        { "audio", fuzzing::checkAudioFileBytes },
        { "update", fuzzing::checkUpdateReply },
    };

    int replayed = 0;
    for (const auto& [name, check] : targets)
    {
        const auto folder = juce::File (TARNWELL_FUZZ_REGRESSIONS).getChildFile (name);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            SCOPED_TRACE (file.getFullPathName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_EQ (check (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), "");
            ++replayed;
        }
    }
    EXPECT_GT (replayed, 0) << "no saved inputs under " << TARNWELL_FUZZ_REGRESSIONS;
}
