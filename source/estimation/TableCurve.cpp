/*
 * Turns a continuous x into a value from the table, holding the end entries and drawing straight
 * lines between neighbouring entries.
 */
#include "estimation/TableCurve.h"

#include "estimation/EstimationGrid.h"

#include <cmath>

double evaluateTable (const std::vector<double>& table, double x) noexcept
{
    if (std::isnan (x))
        return x;

    const double p = estimation::gridPosition (x);
    if (p <= 0.0)
        return table.front();
    if (p >= static_cast<double> (estimation::tableSize - 1))
        return table.back();

    // Here p lies strictly inside the grid, so k + 1 is still a valid entry; for example, p =
    // 10.25 gives 0.75 · table[10] + 0.25 · table[11].
    const auto k = static_cast<std::size_t> (p);
    const double t = p - static_cast<double> (k);
    return table[k] + t * (table[k + 1] - table[k]);
}
