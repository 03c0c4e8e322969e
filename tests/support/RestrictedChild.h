#pragma once

#include <functional>
#include <optional>

namespace testing_support
{
    // What a forked child runs under: a file-size limit (as a quota or a full disk would impose,
    // with SIGXFSZ ignored so a write fails instead of killing the process), and an unprivileged
    // user so that folder permissions apply even when the suite runs as root.
    struct ChildRestrictions
    {
        std::optional<long> maxFileBytes;
        bool unprivilegedUser = false;
    };

    // The exit status of a child that could not drop its privileges.
    inline constexpr int childCannotSwitchUser = 77;

    // Runs body in a forked child under the restrictions and returns its exit status (body's
    // result), or -1 when the child died from a signal. The test process itself stays unlimited.
    int runRestrictedChild (const ChildRestrictions& restrictions, const std::function<int()>& body);
}
