#pragma once
// Runs a check in a child process whose files cannot grow past a limit, as on a full disk:
// the limit and the ignored SIGXFSZ stay out of the rest of the tests.

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The child's exit status: `check` returns whether what it saw was right (0), or not (1);
// -1 when the child could not be run or did not exit.
template <typename Check> int withFileSizeLimit(rlim_t bytes, Check check)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
