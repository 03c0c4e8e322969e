#pragma once

#include "estimation/MeasurementReport.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace cli
{
inline constexpr int curvePictureWidth = 720;
inline constexpr int curvePictureHeight = 804;
inline constexpr int curvePicturePlotTop = 100; // the top of the plot's component

// A fitted table as the plug-in shows it when frozen: drawn by its own visualizer in the
// user's theme, over its grid, with both axes labelled from -1 to 1, a title, a line of
// notes and the report's verdict line (none for an invalid report). Returns PNG bytes;
// needs no display.
std::string renderCurvePicture (const std::vector<double>& table, const juce::String& title, const juce::String& notes,
                                const MeasurementReport& report);
} // namespace cli
