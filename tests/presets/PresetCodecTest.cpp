/*
 * Checks the preset encoder byte by byte against the serialised tree layout, then reads the result
 * back with decodePreset. A 16384-entry table goes into encodePreset, which returns ok, an error
 * text and the encoded bytes. compressedTableOf parses those bytes back as a juce::ValueTree to
 * pull out the zlib-compressed dataF32 blob. That blob is then inflated here, by Python's zlib, or
 * by the codec's own decoder. The tests also pin down how the artist name is stored and the error
 * for a table of the wrong length.
 */
#include "presets/PresetCodec.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
    // A straight line from -1 to 1 over 16384 points: entry i is -1 + 2i/16383, so entry 0 is -1,
    // entry 16383 is exactly 1 and neighbours differ by 2/16383.
    std::vector<double> identityTable()
    {
        std::vector<double> table (16384);
        for (int i = 0; i < 16384; ++i)
            table[(size_t) i] = -1.0 + 2.0 * i / 16383.0;
        return table;
    }

    std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
    {
        auto* p = static_cast<const uint8_t*> (block.getData());
        return { p, p + block.getSize() };
    }

    void append (std::vector<uint8_t>& out, const char* text)
    {
        // Copies the text together with its terminating zero byte, since every name in the
        // expected prefix is written null-terminated.
        out.insert (out.end(), text, text + std::strlen (text) + 1);
    }

    juce::MemoryBlock compressedTableOf (const juce::MemoryBlock& file)
    {
        // If the bytes don't parse or a node or property is missing, getBinaryData yields nullptr,
        // and callers get an empty block rather than a null pointer.
        auto root = juce::ValueTree::readFromData (file.getData(), file.getSize());
        auto* data = root.getChildWithName ("transferFunction").getChildWithName ("baseLayer")
                         .getProperty ("dataF32").getBinaryData();
        return data != nullptr ? *data : juce::MemoryBlock();
    }
}

TEST (PresetCodec, LeadingBytesMatchTheFormat)
{
    auto result = encodePreset (identityTable(), {});
    ASSERT_TRUE (result.ok);
    EXPECT_TRUE (result.error.isEmpty());

    std::vector<uint8_t> expected;
    // The expected prefix runs from the root node's name through each property in order and stops
    // at the dataF32 name; its value is checked separately because its length depends on the
    // compressor.
    append (expected, "Preset");
    expected.insert (expected.end(), { 0x01, 0x01 });
    append (expected, "formatVersion");
    expected.insert (expected.end(), { 0x01, 0x05, 0x01, 0x05, 0x00, 0x00, 0x00 });
    expected.insert (expected.end(), { 0x01, 0x02 });
    append (expected, "metadata");
    expected.insert (expected.end(), { 0x01, 0x04 });
    for (const char* key : { "name", "artist", "tags", "description" })
    {
        append (expected, key);
        // Each metadata value here is an empty string, since encodePreset was given no artist.
        expected.insert (expected.end(), { 0x01, 0x02, 0x05, 0x00 });
    }
    expected.push_back (0x00); // metadata has no children
    append (expected, "transferFunction");
    expected.insert (expected.end(), { 0x01, 0x01 });
    append (expected, "tableSize");
    expected.insert (expected.end(), { 0x01, 0x05, 0x01, 0x00, 0x40, 0x00, 0x00 });
    expected.insert (expected.end(), { 0x01, 0x01 });
    append (expected, "baseLayer");
    expected.insert (expected.end(), { 0x01, 0x02 });
    append (expected, "compression");
    expected.insert (expected.end(), { 0x01, 0x06, 0x05, 'z', 'l', 'i', 'b', 0x00 });
    append (expected, "dataF32");

    const auto actual = bytesOf (result.data);
    // The encoding must run past the prefix, otherwise the slice below would read beyond the end.
    ASSERT_GT (actual.size(), expected.size());
    EXPECT_EQ (std::vector<uint8_t> (actual.begin(), actual.begin() + (long) expected.size()), expected);

    // Then the binary var: size, marker 8, the zlib stream, and no children anywhere after.
    const auto compressed = compressedTableOf (result.data);
    // One byte more than the compressed stream, for the marker byte 8 written ahead of it.
    const size_t varBytes = compressed.getSize() + 1;
    // The length is checked as two bytes, low byte first, so it must fit in 16 bits.
    ASSERT_LT (varBytes, 65536u);
    size_t at = expected.size();
    EXPECT_EQ (actual[at], 0x02);
    EXPECT_EQ (actual[at + 1] | (actual[at + 2] << 8), (int) varBytes);
    EXPECT_EQ (actual[at + 3], 0x08);
    EXPECT_EQ (actual[at + 4], 0x78); // zlib header
    EXPECT_EQ (actual[at + 5], 0xda); // ... at level 9
    // Skips the 2, the two length bytes, the marker and the stream itself, which leaves only the
    // final zero byte.
    at += 4 + compressed.getSize();
    EXPECT_EQ (actual.size() - at, 1u); // baseLayer's child count
    EXPECT_EQ (actual.back(), 0x00);
}

TEST (PresetCodec, TableInflatesToLittleEndianFloats)
{
    auto table = identityTable();
    // 0.123456789 has no exact float, so the checks below expect it rounded to float, the
    // precision the inflated data holds.
    table[100] = 0.123456789;
    auto result = encodePreset (table, {});
    ASSERT_TRUE (result.ok);

    const auto compressed = compressedTableOf (result.data);
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock inflated;
    zlib.readIntoMemoryBlock (inflated);
    // 16384 floats of 4 bytes each give 65536 bytes.
    ASSERT_EQ (inflated.getSize(), 65536u);

    auto* raw = static_cast<const uint8_t*> (inflated.getData());
    auto floatAt = [raw] (int i)
    {
        // Assembles each float low byte first whatever the host's byte order, so a match proves
        // the stored order is little-endian.
        uint32_t bits = (uint32_t) raw[4 * i] | ((uint32_t) raw[4 * i + 1] << 8) | ((uint32_t) raw[4 * i + 2] << 16)
                      | ((uint32_t) raw[4 * i + 3] << 24);
        float f;
        std::memcpy (&f, &bits, 4);
        return f;
    };
    EXPECT_EQ (floatAt (0), -1.0f);
    EXPECT_EQ (floatAt (16383), 1.0f);
    EXPECT_EQ (floatAt (100), 0.123456789f);
    for (int i = 0; i < 16384; ++i)
        ASSERT_EQ (floatAt (i), (float) table[(size_t) i]) << i;

    // And our own reader agrees.
    auto decoded = decodePreset (result.data.getData(), result.data.getSize());
    // decodePreset reads the same bytes and reports format version 5 and the table size from the
    // header.
    ASSERT_TRUE (decoded.ok) << decoded.error;
    EXPECT_EQ (decoded.formatVersion, 5);
    EXPECT_EQ (decoded.tableSize, 16384);
    EXPECT_EQ (decoded.table[100], 0.123456789f);
}

// The zlib stream must be readable by any zlib, not only JUCE's: ask Python's.
TEST (PresetCodec, ZlibStreamReadsWithAnotherDecoder)
{
    auto result = encodePreset (identityTable(), "x");
    ASSERT_TRUE (result.ok);
    auto file = juce::File::createTempFile ("zlib");
    ASSERT_TRUE (file.replaceWithData (compressedTableOf (result.data).getData(), compressedTableOf (result.data).getSize()));

    juce::ChildProcess python;
    const juce::String script = "import sys,zlib,struct\n"
                                "d=zlib.decompress(open(sys.argv[1],'rb').read())\n"
                                "v=struct.unpack('<16384f',d)\n"
                                "ok=all(abs(v[i]-(-1+2*i/16383))<1e-6 for i in range(16384))\n"
                                "print(len(d),v[0],v[16383],ok)";
    ASSERT_TRUE (python.start (juce::StringArray { "python3", "-c", script, file.getFullPathName() }));
    const auto output = python.readAllProcessOutput().trim();
    // The temporary file is removed before the comparison, so a mismatch doesn't leave it behind.
    file.deleteFile();
    EXPECT_EQ (output, "65536 -1.0 1.0 True");
}

TEST (PresetCodec, ArtistNameIsUtf8WithItsByteLength)
{
    // The escaped bytes form UTF-8 with multi-byte characters, so the stored byte length differs
    // from the character count.
    const juce::String name = juce::CharPointer_UTF8 ("Bj\xc3\xb6rk \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac");
    auto result = encodePreset (identityTable(), name);
    ASSERT_TRUE (result.ok);

    const auto utf8 = name.toStdString();
    // After the null-terminated property name comes 1, then a length byte, then 5, the UTF-8 bytes
    // and a zero; the length counts that 5 and that zero, so it is the byte count plus 2, just as
    // each empty metadata string above has length 2.
    std::vector<uint8_t> needle { 'a', 'r', 't', 'i', 's', 't', 0x00, 0x01, (uint8_t) (utf8.size() + 2), 0x05 };
    needle.insert (needle.end(), utf8.begin(), utf8.end());
    needle.push_back (0x00);

    const auto bytes = bytesOf (result.data);
    // Searched anywhere in the output, because where the artist lands depends on everything before
    // it.
    EXPECT_NE (std::search (bytes.begin(), bytes.end(), needle.begin(), needle.end()), bytes.end());

    auto decoded = decodePreset (result.data.getData(), result.data.getSize());
    ASSERT_TRUE (decoded.ok);
    // The decoder turns those bytes back into the same juce::String.
    EXPECT_EQ (decoded.artist, name);
}

TEST (PresetCodec, WrongTableSizeFails)
{
    // One entry short of 16384 is refused: no bytes come back and the error names both sizes.
    auto result = encodePreset (std::vector<double> (16383, 0.0), "a");
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.data.isEmpty());
    EXPECT_EQ (result.error, "Base layer size mismatch: expected 16384, got 16383");
}
