/*
 * Runs outside bytes through the real readers (plug-in state, preset decoding, the `fit` audio
 * reader, the update reply parser) and checks what comes back against a fixed property, returning
 * an empty string on a pass and a message otherwise. checkStateBytes is the only check with state:
 * it saves the processor's serialised state first and loads it back at the end, so one processor
 * can take any number of inputs in a row. The other checks work only on their bytes.
 */
#include "FuzzChecks.h"

#include "CliSupport.h"
#include "estimation/EstimationGrid.h"
#include "platform/ValueTreeBytes.h"
#include "presets/PresetCodec.h"
#include "processor/PluginProcessor.h"
#include "update/UpdateCheck.h"

namespace fuzzing
{
    std::string checkStateBytes (PluginAudioProcessor& processor, const uint8_t* data, size_t size)
    {
        // setStateInformation takes an int size, so larger inputs are skipped and count as a pass.
        if (size > (size_t) std::numeric_limits<int>::max())
            return {};

        const bool wellFormed = isWellFormedValueTree (data, size);
        // Only one direction is checked here: anything the validator accepts must be readable by
        // JUCE.
        if (wellFormed && ! juce::ValueTree::readFromData (data, size).isValid())
            return "the validator accepted bytes that JUCE does not read as a tree";

        juce::MemoryBlock before, after;
        processor.getStateInformation (before);
        // Serialising the state before and after lets a rejected input be compared byte for byte.
        processor.setStateInformation (data, (int) size);
        processor.getStateInformation (after);

        // Accepted bytes may change the parameters; only rejected bytes must leave them unchanged.
        if (! wellFormed && after != before)
            return "rejected state bytes changed the parameters";

        // Restores the saved state so that the next input starts from the same parameters.
        processor.setStateInformation (before.getData(), (int) before.getSize());
        return {};
    }

    std::string checkPresetBytes (const uint8_t* data, size_t size)
    {
        const auto decoded = decodePreset (data, size);
        if (! decoded.ok)
            return decoded.error.isEmpty() ? "a rejected preset without a reason" : std::string();

        if (decoded.tableSize != estimation::tableSize || decoded.table.size() != (size_t) estimation::tableSize)
            return "a decoded preset without 16384 values";

        // The table is widened to double for encodePreset. It is compared back as float bytes with
        // memcmp, so NaN and −0.0 must also come back bit for bit, which == would not check.
        const std::vector<double> table (decoded.table.begin(), decoded.table.end());
        const auto encoded = encodePreset (table, decoded.artist);
        if (! encoded.ok)
            return "a decoded preset does not encode again: " + encoded.error.toStdString();

        const auto again = decodePreset (encoded.data.getData(), encoded.data.getSize());
        if (! again.ok || again.artist != decoded.artist)
            return "a re-encoded preset does not decode to the same metadata";
        for (size_t i = 0; i < table.size(); ++i)
            if (std::memcmp (&again.table[i], &decoded.table[i], sizeof (float)) != 0)
                return "a re-encoded preset does not decode to the same table";
        return {};
    }

    std::string checkAudioFileBytes (const uint8_t* data, size_t size)
    {
        // Both ways `fit` reads: the newest samples of a capture, and a whole file.
        for (const juce::int64 newest : { (juce::int64) 65536, (juce::int64) 0 })
        {
            try
            {
                const auto audio = cli::readAudioStream (std::make_unique<juce::MemoryInputStream> (data, size, false),
                                                         "input", newest);
                // With newest = 65536, a 100000-sample file must give 65536 samples per channel
                // and a 1000-sample file 1000; with 0, every channel must hold the whole length.
                const auto expected = newest > 0 ? std::min (audio.totalLength, newest) : audio.totalLength;
                if (audio.channels.empty() || audio.totalLength < 1)
                    return "an audio file without samples was accepted";
                for (const auto& channel : audio.channels)
                    if ((juce::int64) channel.size() != expected)
                        return "a channel of " + std::to_string (channel.size()) + " samples, not " + std::to_string (expected);
            }
            catch (const cli::Failure&)
            {
                // A file `fit` refuses with a message: as it should be.
            }
        }
        return {};
    }

    std::string checkUpdateReply (const uint8_t* data, size_t size)
    {
        // The text as the update thread makes it from the reply's bytes.
        juce::MemoryOutputStream body;
        // The reply's raw bytes are turned into text the same way the update thread does it, so
        // the parser sees what it would see in use.
        body.write (data, size);
        const auto text = body.toString();
        const auto outcome = update::interpretUpdateReply (text, update::currentPluginVersion);
        using Kind = update::UpdateCheckOutcome::Kind;

        // Any outcome other than unreadable or no response means the parser worked on text that
        // isReplySafeToParse refused.
        if (! update::isReplySafeToParse (text) && outcome.kind != Kind::unreadableReply && outcome.kind != Kind::noResponse)
            return "a reply beyond the parser's limits was parsed";
        if (outcome.changes.size() > update::maxChangeEntries)
            return "more release notes than the cap";
        for (const auto& change : outcome.changes)
            if (change.length() > update::maxChangeLength)
                return "a release note longer than the cap";
        // An offered download address must pass through sanitiseDownloadUrl unchanged.
        if (outcome.downloadUrl.isNotEmpty() && update::sanitiseDownloadUrl (outcome.downloadUrl) != outcome.downloadUrl)
            return "a download address that is not a plain web address";
        return {};
    }
}
