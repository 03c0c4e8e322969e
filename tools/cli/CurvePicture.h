#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace cli
{
inline constexpr int curvePictureWidth = 720;
inline constexpr int curvePictureHeight = 784;

// A fitted table as the plug-in shows it when frozen: drawn by its own visualizer in the
// user's theme, over its grid, with both axes labelled from -1 to 1, a title and a line of
// notes. Returns PNG bytes; needs no display.
std::string renderCurvePicture (const std::vector<double>& table, const juce::String& title, const juce::String& notes);
} // namespace cli
