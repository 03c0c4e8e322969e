#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A failed check is a crash to libFuzzer: it keeps the input and stops.
inline void requireHandled (const std::string& problem)
{
    if (! problem.empty())
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", problem.c_str());
        std::abort();
    }
}
