#pragma once

#include <cstddef>

// True when the bytes hold one complete tree in JUCE's binary ValueTree form:
// every string terminated, every count and size within the bytes that remain,
// nesting no deeper than a sane limit. Trailing bytes after the tree are allowed.
bool isWellFormedValueTree (const void* data, size_t size);
