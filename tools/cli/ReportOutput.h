#pragma once

// The measurement report of a fit, as fit and measure print it and as --report writes it.

#include "estimation/MeasurementReport.h"

#include <string>

namespace cli
{
// A few lines: the verdict and its reason, the figures with their units, any further
// findings, and for a lag the --latency that cancels it.
std::string reportText (const MeasurementReport& report);

// One JSON object with a fixed set of keys (listed in the README).
std::string reportJson (const MeasurementReport& report);
} // namespace cli
