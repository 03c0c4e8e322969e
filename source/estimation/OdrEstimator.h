#pragma once

#include "estimation/TransferFunctionEstimator.h"

#include <cstdint>
#include <vector>

// "ODR": local linear regression on the grid with tricube weights (bandwidth 0.05 in
// normalised x), refined by weighting every sample with 1 / (1 + s²), s being the slope of
// the current estimate at that sample. The estimators read the pair list as the two
// equal-length sequences x' and y'.

struct LocalLinearFit
{
    std::vector<double> fit;        // 16384 entries, NaN where there is no fit
    std::vector<int32_t> count;     // samples counted at each entry
};

// First pass; the bandwidth is clamped to [0.02, 0.5].
LocalLinearFit fitLocalLinear (const std::vector<double>& x, const std::vector<double>& y, double bandwidth);

// First pass plus up to five slope-weighted passes; NaN wherever the first pass had no fit.
std::vector<double> refineOrthogonal (const std::vector<double>& x,
                                      const std::vector<double>& y,
                                      double bandwidth,
                                      double tolerance);

// Mean of the y' values falling into each grid bin, then completeTable.
TransferFunctionEstimate estimateBinMean (const std::vector<double>& x, const std::vector<double>& y, int smoothing);

// refineOrthogonal (0.05, 0.0001), falling back to estimateBinMean when nothing fits.
TransferFunctionEstimate estimateOdr (const std::vector<double>& x, const std::vector<double>& y, int smoothing);

namespace estimation
{
// The pairs sorted by x (non-finite pairs dropped), each with its slope entry (the grid entry
// at or below it, floor((x + 1) / h) clamped to the grid, whose slope weighs it in the
// refinement) and, for every grid entry j, the index of the first sample with x >= x_j;
// cellStart[16384] is the first sample above +1.
struct SortedSamples
{
    std::vector<double> x, y;
    std::vector<uint16_t> entry;
    std::vector<int32_t> cellStart;
};

SortedSamples sortSamples (const std::vector<double>& x, const std::vector<double>& y);

// The same with every x divided by xScale and every y by yScale on the way, so that a capture
// is normalised and sorted in one copy.
SortedSamples sortSamples (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale);

// The same into s, reusing its memory.
void sortSamplesInto (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale, SortedSamples& s);

// estimateOdr of x / xScale and y / yScale (pairs with a non-finite member left out).
TransferFunctionEstimate estimateOdrScaled (const std::vector<double>& x, const std::vector<double>& y, double xScale, double yScale,
                                            int smoothing);

// Weighted sums of one grid entry's window, in the centred coordinate t = (x - x_k) / b, so
// that the fit at x_k is the intercept. minX and maxX span the counted samples.
struct WindowSums
{
    double sw = 0.0, swt = 0.0, swtt = 0.0, swy = 0.0, swty = 0.0;
    int32_t count = 0;
    double minX = 0.0, maxX = 0.0;
};

// Sums for all 16384 entries. Each sample counted gets the weight (1 - u³)³ · factor, u =
// |x - x_k| / b < 1, and is skipped when that weight is 1e-10 or less; factors (one per
// sorted sample, 1 / (1 + s²) in the refinement) may be empty for plain tricube weights.
std::vector<WindowSums> computeWindowSums (const SortedSamples& samples, double bandwidth, const std::vector<double>& factors);

// The same with the refinement's factors: one per grid entry (16384), each sample taking the
// factor of the entry at or below it, floor((x + 1) / h) clamped to the grid.
std::vector<WindowSums> computeWindowSumsWithEntryFactors (const SortedSamples& samples, double bandwidth,
                                                           const std::vector<double>& entryFactors);

// The local linear fit at the window's centre from its sums; false when there is none.
bool localLinearValue (const WindowSums& sums, double bandwidth, double& value);
} // namespace estimation
