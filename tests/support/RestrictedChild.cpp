/*
 * Forks a child that takes on the requested user and file-size limit, runs the body there and
 * waits for it. The parent only passes on the exit status, so the limits never reach the test
 * process. A failed fork or wait also gives -1.
 */
#include "support/RestrictedChild.h"

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support
{
    int runRestrictedChild (const ChildRestrictions& restrictions, const std::function<int()>& body)
    {
        const pid_t pid = fork();
        if (pid < 0)
            return -1;

        if (pid == 0)
        {
            if (restrictions.unprivilegedUser && geteuid() == 0)
            {
                const gid_t nogroup = 65534;
                const uid_t nobody = 65534;
                // Supplementary groups and the group are changed first, because once setuid gives
                // up root the process can no longer change them.
                if (setgroups (0, nullptr) != 0 || setgid (nogroup) != 0 || setuid (nobody) != 0)
                    _exit (childCannotSwitchUser);
            }

            if (restrictions.maxFileBytes)
            {
                std::signal (SIGXFSZ, SIG_IGN);
                const rlimit limit { (rlim_t) *restrictions.maxFileBytes, (rlim_t) *restrictions.maxFileBytes };
                if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
                    _exit (126);
            }

            // _exit skips the atexit handlers and static destructors that the child inherited from
            // the test process.
            _exit (body());
        }

        int status = 0;
        if (waitpid (pid, &status, 0) != pid)
            return -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
}
