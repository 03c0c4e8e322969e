#pragma once

#include <vector>

// Final shaping of a raw 16384-entry estimate: optional Savitzky-Golay smoothing, a
// half-entry Catmull-Rom resampling and a normalisation to peak magnitude 1.
// All functions are pure and re-entrant; they work for tables of any length.

// smoothing <= 1 (and 2, 3) leaves the shape alone; otherwise the window is smoothing
// clamped to 3..99 and made odd. An empty table gives an empty result.
std::vector<double> finalizeTable (const std::vector<double>& raw, int smoothing);

// Least-squares polynomial smoothing (cubic, quadratic for a window of 3) with the table
// mirrored about its first and last entries.
std::vector<double> savitzkyGolaySmooth (const std::vector<double>& table, int window);

// Catmull-Rom value halfway between entries i - 1 and i for 2 <= i <= n - 3; the two
// entries at each end are copied.
std::vector<double> shiftHalfStep (const std::vector<double>& table);

namespace estimation
{
// Smoothing coefficients c_{-m} .. c_m for an odd window (3 or more) and degree; empty when
// the elimination meets a pivot below 1e-12.
std::vector<double> savitzkyGolayCoefficients (int window, int degree);
} // namespace estimation
