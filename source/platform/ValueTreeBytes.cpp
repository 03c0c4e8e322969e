/*
 * Walks JUCE's binary ValueTree layout in the same order as JUCE's reader, without building a
 * tree, and rejects any read that would pass the end of the bytes. One cursor, pos, is shared by
 * all the steps: tree reads the type, the properties through var and then the children
 * recursively. For arrays, var narrows size to the array's own byte count, so nested values cannot
 * read past it.
 */
#include "platform/ValueTreeBytes.h"

#include <cstdint>

namespace
{
    class TreeChecker
    {
    public:
        TreeChecker (const uint8_t* d, size_t n) : data (d), size (n) {}

        bool tree (int depth)
        {
            // The depth limit keeps recursion bounded, however deeply the input nests.
            if (depth > maxDepth)
                return false;

            size_t typeLength = 0;
            if (! string (typeLength) || typeLength == 0)
                return false;

            int64_t numProperties = 0;
            if (! compressedInt (numProperties) || numProperties < 0)
                return false;

            for (int64_t i = 0; i < numProperties; ++i)
            {
                size_t nameLength = 0;
                if (! string (nameLength) || nameLength == 0 || ! var (depth))
                    return false;
            }

            int64_t numChildren = 0;
            // Each child needs at least two bytes: a one-character type and its terminator.
            if (! compressedInt (numChildren) || numChildren < 0 || (uint64_t) numChildren > remaining() / 2)
                return false;

            for (int64_t i = 0; i < numChildren; ++i)
                if (! tree (depth + 1))
                    return false;

            return true;
        }

    private:
        static constexpr int maxDepth = 64;

        // Always valid, because every step that advances pos first checks it against size.
        size_t remaining() const { return size - pos; }

        bool string (size_t& length)
        {
            for (size_t i = pos; i < size; ++i)
            {
                if (data[i] == 0)
                {
                    length = i - pos;
                    pos = i + 1;
                    return true;
                }
            }
            return false;
        }

        // The header's low seven bits give the number of little-endian bytes that follow (at most
        // 4), and its high bit marks a negative value. For example, 0x02 0x10 0x01 reads 272, and
        // 0x81 0x05 reads -5.
        bool compressedInt (int64_t& value)
        {
            if (remaining() < 1)
                return false;

            const uint8_t header = data[pos++];
            const int numBytes = header & 0x7f;

            if (numBytes > 4 || remaining() < (size_t) numBytes)
                return false;

            uint64_t magnitude = 0;
            for (int i = 0; i < numBytes; ++i)
                magnitude |= (uint64_t) data[pos++] << (8 * i);

            value = (header & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
            return true;
        }

        // JUCE's reader trusts the marker over the byte count for numbers and arrays,
        // so both must agree here for the two readers to stay in step.
        bool var (int depth)
        {
            int64_t numBytes = 0;
            if (! compressedInt (numBytes) || numBytes < 0 || (uint64_t) numBytes > remaining())
                return false;

            if (numBytes == 0)
                return true;

            // end is within size because numBytes was checked against remaining().
            const size_t end = pos + (size_t) numBytes;
            const uint8_t marker = data[pos++];

            switch (marker)
            {
                case 1:  return numBytes == 5 && skipTo (end);           // int
                case 2:
                // For a bool the marker is the whole value, so pos is already at end.
                case 3:  return numBytes == 1;                           // bool
                case 4:
                case 6:  return numBytes == 9 && skipTo (end);           // double, int64
                case 7:                                                  // array
                {
                    if (depth > maxDepth)
                        return false;

                    // Narrowing size makes each element's checks fail as soon as it would cross
                    // the array's byte count; the original size is restored before returning.
                    const size_t savedSize = size;
                    size = end;
                    int64_t count = 0;
                    // Each element needs at least its one-byte size header, so the count cannot
                    // exceed the bytes left.
                    bool ok = compressedInt (count) && count >= 0 && (uint64_t) count <= remaining();
                    for (int64_t i = 0; ok && i < count; ++i)
                        ok = var (depth + 1);
                    // The elements must fill the declared byte count exactly, or the two readers
                    // would fall out of step.
                    ok = ok && pos == end;
                    size = savedSize;
                    return ok;
                }
                default: return skipTo (end);                            // string, binary, others
            }
        }

        bool skipTo (size_t end)
        {
            pos = end;
            return true;
        }

        const uint8_t* data;
        size_t size;
        size_t pos = 0;
    };
}

bool isWellFormedValueTree (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    TreeChecker checker (static_cast<const uint8_t*> (data), size);
    return checker.tree (0);
}
