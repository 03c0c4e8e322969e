#pragma once

// The transfer-function grid every table uses: 16384 entries over x in [-1, 1].
namespace estimation
{
inline constexpr int tableSize = 16384;

// Entry k stands for x = 2k/16383 - 1 (entry 0 is -1, the last entry exactly +1).
inline double gridX (int k) noexcept
{
    return (2.0 * static_cast<double> (k)) / static_cast<double> (tableSize - 1) - 1.0;
}

inline constexpr double gridSpacing = 2.0 / static_cast<double> (tableSize - 1);

// The inverse of gridX: the (fractional) entry that stands for x.
inline double gridPosition (double x) noexcept
{
    return (x + 1.0) * 0.5 * static_cast<double> (tableSize - 1);
}
} // namespace estimation
