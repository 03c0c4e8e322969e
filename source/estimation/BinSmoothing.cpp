/*
 * Turns a raw table into its finished shape. savitzkyGolayCoefficients solves the least-squares
 * normal equations for the weights that give the fitted value at a window's centre.
 * savitzkyGolaySmooth convolves the table with those weights, reflecting the table at its borders.
 * shiftHalfStep resamples each interior entry to the midpoint just before it, and finalizeTable
 * chains these steps and scales the result to peak magnitude 1. Every function returns a new
 * vector and leaves its input unchanged.
 */
#include "estimation/BinSmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace estimation
{
std::vector<double> savitzkyGolayCoefficients (int window, int degree)
{
    // Rejects short or even windows and any degree the window cannot fit, since a degree of window
    // or more leaves AᵀA singular.
    if (window < 3 || (window % 2) == 0 || degree < 0 || degree >= window)
        return {};

    const int m = (window - 1) / 2;
    const int cols = degree + 1;

    // The basis uses u / m in place of u: row 0 of the pseudo-inverse (the value at u = 0) is
    // the same for any scaling of the monomials, and the scaled normal matrix stays well
    // conditioned up to the widest window.
    const double scale = 1.0 / static_cast<double> (m);
    // powers is A, with window rows and degree + 1 columns; row r holds 1, u, u², … for u = (r -
    // m) / m, so for window 5, m = 2 and u runs -1, -0.5, 0, 0.5, 1.
    std::vector<double> powers (static_cast<std::size_t> (window * cols));
    for (int r = 0; r < window; ++r)
    {
        const double u = static_cast<double> (r - m) * scale;
        double p = 1.0;
        for (int j = 0; j < cols; ++j)
        {
            powers[static_cast<std::size_t> (r * cols + j)] = p;
            p *= u;
        }
    }

    // Normal matrix AᵀA augmented with the identity; Gauss-Jordan with partial pivoting.
    const int width = 2 * cols;
    std::vector<double> g (static_cast<std::size_t> (cols * width), 0.0);
    auto at = [&g, width] (int r, int c) -> double& { return g[static_cast<std::size_t> (r * width + c)]; };

    for (int a = 0; a < cols; ++a)
    {
        for (int b = 0; b < cols; ++b)
        {
            double s = 0.0;
            for (int r = 0; r < window; ++r)
                s += powers[static_cast<std::size_t> (r * cols + a)] * powers[static_cast<std::size_t> (r * cols + b)];
            at (a, b) = s;
        }
        at (a, cols + a) = 1.0;
    }

    for (int col = 0; col < cols; ++col)
    {
        int pivotRow = col;
        for (int r = col + 1; r < cols; ++r)
            if (std::abs (at (r, col)) > std::abs (at (pivotRow, col)))
                pivotRow = r;

        // A pivot this small means the normal matrix is singular in practice; savitzkyGolaySmooth
        // treats the empty result as no smoothing.
        if (std::abs (at (pivotRow, col)) < 1e-12)
            return {};

        if (pivotRow != col)
            for (int c = 0; c < width; ++c)
                std::swap (at (pivotRow, c), at (col, c));

        const double inv = 1.0 / at (col, col);
        for (int c = 0; c < width; ++c)
            at (col, c) *= inv;

        // Clearing the pivot column in every other row leaves the identity in the left half and
        // the inverse of AᵀA in columns cols .. width - 1.
        for (int r = 0; r < cols; ++r)
        {
            if (r == col)
                continue;
            const double f = at (r, col);
            if (f != 0.0)
                for (int c = 0; c < width; ++c)
                    at (r, c) -= f * at (col, c);
        }
    }

    // c_u = Σ_j inv(AᵀA)[0][j] · A[u][j]
    std::vector<double> coefficients (static_cast<std::size_t> (window), 0.0);
    // For window 5 at degree 2 or 3 this gives (-3, 12, 17, 12, -3) / 35; the weights sum to 1, so
    // a constant table passes through unchanged.
    for (int r = 0; r < window; ++r)
    {
        double s = 0.0;
        for (int j = 0; j < cols; ++j)
            s += at (0, cols + j) * powers[static_cast<std::size_t> (r * cols + j)];
        coefficients[static_cast<std::size_t> (r)] = s;
    }
    return coefficients;
}
} // namespace estimation

std::vector<double> savitzkyGolaySmooth (const std::vector<double>& table, int window)
{
    const auto n = static_cast<long long> (table.size());

    // A window of 4 becomes 5, and a table shorter than the window shrinks it to the largest odd
    // length that fits: a 6-entry table asked for 9 is smoothed with 5.
    long long w = std::max (window, 3);
    if ((w % 2) == 0)
        ++w;
    if (n < w)
        w = (n % 2) != 0 ? n : n - 1;

    // The quadratic through three points is the points themselves: coefficients (0, 1, 0).
    if (w <= 3 || n < 3)
        return table;

    const int degree = w > 3 ? 3 : 2;
    const auto coefficients = estimation::savitzkyGolayCoefficients (static_cast<int> (w), degree);
    if (coefficients.empty())
        return table;

    const long long m = (w - 1) / 2;
    // Reflects about the end entries without repeating them: with n = 10, index -2 reads 2 and
    // index 11 reads 7. Because w <= n, m < n, so the reflected index stays in range.
    auto mirrored = [n] (long long t) {
        if (t < 0)
            return -t;
        if (t >= n)
            return 2 * n - t - 2;
        return t;
    };

    std::vector<double> out (table.size());
    // Away from the ends, eight neighbouring outputs at a time: each still sums its terms in
    // the same order, but the eight sums run side by side instead of one long chain.
    constexpr long long lanes = 8;
    long long j = 0;
    for (; j < n; ++j)
    {
        // The batch needs the last lane's window inside the table as well; its highest read is j +
        // m + 7, hence the test j + m + lanes <= n.
        if (j >= m && j + m + lanes <= n)
        {
            const double* v = table.data() + (j - m);
            double s[lanes] = {};
            for (long long u = 0; u < w; ++u)
            {
                const double c = coefficients[static_cast<std::size_t> (u)];
                for (long long l = 0; l < lanes; ++l)
                    s[l] += c * v[u + l];
            }
            for (long long l = 0; l < lanes; ++l)
                out[static_cast<std::size_t> (j + l)] = s[l];
            // Together with the loop's own ++j, this advances j by eight.
            j += lanes - 1;
            continue;
        }

        double s = 0.0;
        if (j >= m && j + m < n)
        {
            const double* v = table.data() + (j - m);
            for (long long u = 0; u < w; ++u)
                s += coefficients[static_cast<std::size_t> (u)] * v[u];
        }
        else
        {
            // Within m entries of either end the window reaches past the table, so it reads
            // mirrored entries.
            for (long long u = -m; u <= m; ++u)
                s += coefficients[static_cast<std::size_t> (u + m)] * table[static_cast<std::size_t> (mirrored (j + u))];
        }
        out[static_cast<std::size_t> (j)] = s;
    }
    return out;
}

std::vector<double> shiftHalfStep (const std::vector<double>& table)
{
    std::vector<double> out (table);
    const std::size_t n = table.size();
    if (n < 5)
        return out;

    for (std::size_t i = 2; i + 2 < n; ++i)
    {
        const double p0 = table[i - 2], p1 = table[i - 1], p2 = table[i], p3 = table[i + 1];
        out[i] = 0.5 * (2.0 * p1 + 0.5 * (p2 - p0) + 0.25 * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3)
                        + 0.125 * (3.0 * p1 - p0 - 3.0 * p2 + p3));
    }
    return out;
}

std::vector<double> finalizeTable (const std::vector<double>& raw, int smoothing)
{
    if (raw.empty())
        return {};

    std::vector<double> shaped;
    if (smoothing > 1)
    {
        // Smoothing 2 becomes 3, which savitzkyGolaySmooth returns unchanged; 4 becomes 5, and
        // anything above 99 is held at 99.
        int w = std::clamp (smoothing, 3, 99);
        if ((w % 2) == 0)
            ++w;
        shaped = shiftHalfStep (savitzkyGolaySmooth (raw, w));
    }
    else
    {
        shaped = shiftHalfStep (raw);
    }

    double peak = 0.0;
    for (double v : shaped)
        if (std::abs (v) > peak)
            peak = std::abs (v);

    // An all-zero table has no peak and stays zero; otherwise {-2, 1} becomes {-1, 0.5}.
    if (peak > 0.0)
        for (double& v : shaped)
            v /= peak;

    return shaped;
}
