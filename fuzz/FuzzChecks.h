#pragma once

// What must hold for any input on the four paths that read bytes from outside: the plug-in state a
// host hands back, a preset file, the audio files of `fit`, the update service's reply. Each check
// returns an empty string when the input was handled as it should be, else what went wrong. The
// libFuzzer targets abort on such a text; the regression test runs the saved crash inputs through
// the same checks.

#include <cstddef>
#include <cstdint>
#include <string>

class PluginAudioProcessor;

namespace fuzzing
{
    // isWellFormedValueTree, then setStateInformation: rejected bytes change nothing, accepted
    // bytes are a tree that JUCE reads. The processor's state is put back afterwards.
    std::string checkStateBytes (PluginAudioProcessor& processor, const uint8_t* data, size_t size);

    // decodePreset: a preset read once reads back the same after encoding it again.
    std::string checkPresetBytes (const uint8_t* data, size_t size);

    // The audio reading of `fit`: a clean Failure or samples of the size the reader announced.
    std::string checkAudioFileBytes (const uint8_t* data, size_t size);

    // interpretUpdateReply: replies beyond the parser's limits refused, release notes within their
    // caps, only web addresses offered.
    std::string checkUpdateReply (const uint8_t* data, size_t size);
}
