#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct PresetEncodeResult
{
    bool ok = false;
    juce::MemoryBlock data;
    juce::String error;
};

// The ".tfunc" bytes for a table on the estimation grid (estimation::tableSize entries): a binary ValueTree with metadata and
// the table as float32 little-endian, zlib level 9. Other products read these files.
PresetEncodeResult encodePreset (const std::vector<double>& table, const juce::String& artistName);

// What a reader of the format finds in a file; used by the command line to inspect
// presets. Never trusts the bytes: any malformed file gives ok = false and an error.
struct DecodedPreset
{
    bool ok = false;
    juce::String error;
    int formatVersion = 0;
    juce::String name, artist, tags, description;
    int tableSize = 0;
    std::vector<float> table;
};

DecodedPreset decodePreset (const void* data, size_t size);
