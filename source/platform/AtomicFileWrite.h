#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // A file replaced as a whole or not at all. The bytes go into a new temporary file in the
    // target's folder; only when every write, the flush to disk and the written size check out is
    // that file renamed over the target, so the target is always either the old file or the new
    // one. A failure leaves the old file in place and removes the temporary one.
    class StagedFile
    {
    public:
        explicit StagedFile (juce::File target);
        ~StagedFile();

        // Writes the whole content into the temporary file (once per object).
        juce::Result write (const void* data, size_t size);

        // Renames the written temporary file over the target.
        juce::Result commit();

    private:
        juce::Result fail (const juce::String& reason);

        juce::File target, temporary;
        bool written = false, committed = false;

        JUCE_DECLARE_NON_COPYABLE (StagedFile)
    };

    // One file through a StagedFile. The error message names the file and the reason.
    juce::Result replaceFileAtomically (const juce::File& target, const void* data, size_t size);
}
