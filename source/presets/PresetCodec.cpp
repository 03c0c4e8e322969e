/*
 * Stores a table in a ValueTree, Preset with a metadata child and transferFunction/baseLayer, as
 * zlib-compressed 32-bit floats, and reads it back. encodePreset writes an empty name, tags and
 * description. decodePreset first runs isWellFormedValueTree over the raw bytes and only then lets
 * JUCE parse them. It checks each required node and property in turn and stops at the first
 * mismatch with a message naming it. The table must inflate to exactly tableSize floats.
 */
#include "presets/PresetCodec.h"

#include "estimation/EstimationGrid.h"
#include "platform/ValueTreeBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstring>

PresetEncodeResult encodePreset (const std::vector<double>& table, const juce::String& artistName)
{
    PresetEncodeResult result;

    // The decoder accepts only this exact size, so a table of any other size is refused before it
    // is written.
    if (table.size() != (size_t) estimation::tableSize)
    {
        result.error = "Base layer size mismatch: expected " + juce::String (estimation::tableSize)
                     + ", got " + juce::String ((juce::int64) table.size());
        return result;
    }

    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream compressedStream (compressed, false);
        // The compressor lives in this scope, so it has finished the stream before the block is
        // used below.
        juce::GZIPCompressorOutputStream zlib (compressedStream, 9);

        // Values are narrowed to float, so the decoded table keeps float precision only.
        for (double value : table)
            zlib.writeFloat ((float) value); // little-endian on every platform

        zlib.flush();
    }

    juce::ValueTree root ("Preset");
    root.setProperty ("formatVersion", 5, nullptr);

    juce::ValueTree metadata ("metadata");
    metadata.setProperty ("name", juce::String(), nullptr);
    metadata.setProperty ("artist", artistName, nullptr);
    metadata.setProperty ("tags", juce::String(), nullptr);
    metadata.setProperty ("description", juce::String(), nullptr);
    root.appendChild (metadata, nullptr);

    juce::ValueTree transferFunction ("transferFunction");
    transferFunction.setProperty ("tableSize", estimation::tableSize, nullptr);

    juce::ValueTree baseLayer ("baseLayer");
    baseLayer.setProperty ("compression", "zlib", nullptr);
    baseLayer.setProperty ("dataF32", juce::var (std::move (compressed)), nullptr);
    transferFunction.appendChild (baseLayer, nullptr);
    root.appendChild (transferFunction, nullptr);

    juce::MemoryOutputStream out (result.data, false);
    root.writeToStream (out);
    out.flush();
    result.ok = true;
    return result;
}

namespace
{
    DecodedPreset fail (const juce::String& message)
    {
        DecodedPreset decoded;
        decoded.error = message;
        return decoded;
    }

    // Another writer may have put any value where we write text; a number reads as its digits,
    // but one that is not finite has none (JUCE's conversion of it is undefined behaviour).
    juce::String textOf (const juce::var& value)
    {
        if (value.isDouble() && ! std::isfinite ((double) value))
            return {};
        return value.toString();
    }
}

DecodedPreset decodePreset (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return fail ("the file is empty");

    // readFromData runs only on bytes the checker accepted, so every count and length it follows
    // lies within size.
    if (! isWellFormedValueTree (data, size))
        return fail ("not a preset file (the data is not a complete value tree)");

    const auto root = juce::ValueTree::readFromData (data, size);

    if (! root.hasType ("Preset"))
        return fail ("not a preset file (the root is \"" + root.getType().toString() + "\", not \"Preset\")");

    DecodedPreset decoded;
    const auto& version = root.getProperty ("formatVersion");
    // The version is recorded but not compared, so any integer passes.
    if (! version.isInt() && ! version.isInt64())
        return fail ("\"formatVersion\" is missing or not an integer");
    decoded.formatVersion = (int) version;

    const auto metadata = root.getChildWithName ("metadata");
    if (! metadata.isValid())
        return fail ("the \"metadata\" section is missing");

    // A missing property reads as an empty string.
    decoded.name = textOf (metadata.getProperty ("name"));
    decoded.artist = textOf (metadata.getProperty ("artist"));
    decoded.tags = textOf (metadata.getProperty ("tags"));
    decoded.description = textOf (metadata.getProperty ("description"));

    const auto transferFunction = root.getChildWithName ("transferFunction");
    if (! transferFunction.isValid())
        return fail ("the \"transferFunction\" section is missing");

    const auto& tableSizeVar = transferFunction.getProperty ("tableSize");
    // The stored size must be a plain int equal to tableSize; an int64 or any other number is
    // rejected.
    if (! tableSizeVar.isInt() || (int) tableSizeVar != estimation::tableSize)
        return fail ("\"tableSize\" must be the integer " + juce::String (estimation::tableSize));
    decoded.tableSize = estimation::tableSize;

    const auto baseLayer = transferFunction.getChildWithName ("baseLayer");
    if (! baseLayer.isValid())
        return fail ("the \"baseLayer\" section is missing");

    if (textOf (baseLayer.getProperty ("compression")) != "zlib")
        return fail ("\"compression\" must be \"zlib\"");

    // getBinaryData gives null when the property is absent or holds anything other than binary
    // data.
    const auto* compressed = baseLayer.getProperty ("dataF32").getBinaryData();
    if (compressed == nullptr || compressed->isEmpty())
        return fail ("\"dataF32\" is missing or not binary data");

    const size_t expectedBytes = (size_t) estimation::tableSize * sizeof (float);
    juce::MemoryBlock inflated;
    {
        juce::MemoryInputStream source (*compressed, false);
        juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        // One byte more than needed tells a longer stream from an exact one.
        inflated.setSize (expectedBytes + 1);
        // The read asks for one byte more than the table needs. With tableSize 16384 that is 65537
        // bytes: a stream that is too long returns 65537 and a short one fewer than 65536, and
        // both are rejected.
        const int got = zlib.read (inflated.getData(), (int) inflated.getSize());

        if (got != (int) expectedBytes)
            return fail ("\"dataF32\" does not inflate to " + juce::String ((int) expectedBytes) + " bytes (got "
                         + juce::String (juce::jmax (0, got)) + ")");
    }

    decoded.table.resize ((size_t) estimation::tableSize);
    // Only the first expectedBytes are read, and readFloat takes them little-endian, matching
    // writeFloat in the encoder.
    juce::MemoryInputStream floats (inflated.getData(), expectedBytes, false);
    for (auto& value : decoded.table)
        value = floats.readFloat();

    decoded.ok = true;
    return decoded;
}
