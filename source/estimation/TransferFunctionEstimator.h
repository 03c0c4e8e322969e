#pragma once

#include "estimation/MeasurementReport.h"

#include <cstdint>
#include <vector>

// Estimation of a device's static transfer function y = f(x) from aligned sample pairs, as a
// table of 16384 values over x in [-1, 1] (see EstimationGrid.h). Everything here is pure and
// re-entrant: no state between calls, no shared buffers.

enum class EstimationAlgorithm : uint8_t
{
    Mean = 0,
    ODR = 7
};

struct TransferFunctionEstimate
{
    std::vector<double> rawTable; // completed estimate before smoothing (16384 values)
    std::vector<double> table;    // finalizeTable (rawTable, smoothing)
    bool valid = false;
    MeasurementReport report;     // how far the curve can be trusted (valid estimates only)
};

// x is the device's input, y its output, paired by index. Pairs with a non-finite member
// are dropped; silence on either side, no pairs or different lengths give an invalid result.
// A valid estimate comes with its report unless the context asks for the fit alone.
TransferFunctionEstimate estimateTransferFunction (const std::vector<double>& x,
                                                   const std::vector<double>& y,
                                                   int smoothing,
                                                   EstimationAlgorithm algorithm,
                                                   const MeasurementContext& context = {});

// Divides by the largest magnitude; empty for an empty or all-zero sequence.
std::vector<double> normalizeToPeak (const std::vector<double>& values);

// Completes a grid array (NaN = no estimate) into a valid estimate: gaps interpolated,
// ends extrapolated, then finalizeTable.
TransferFunctionEstimate completeTable (const std::vector<double>& grid, int smoothing);

// Linear interpolation across NaN runs between the first and the last valid entry.
std::vector<double> fillInteriorGaps (const std::vector<double>& grid);

// Continues the neighbouring per-entry difference beyond lo and hi.
std::vector<double> extrapolateEnds (const std::vector<double>& grid, int lo, int hi);
