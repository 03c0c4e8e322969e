#pragma once

#include <vector>

// Playing a finished table as a waveshaper.

// y = f(x) of a 16384-entry table: straight lines between neighbouring entries, the end
// values held for x outside [-1, 1]. Linear rather than cubic because the entries lie
// 0.00012 apart, so a smooth curve is matched to better than float precision, and a cubic
// would ring at the knee of a hard clip. NaN stays NaN.
double evaluateTable (const std::vector<double>& table, double x) noexcept;
