/*
 * Forks a child, cuts its mounts off from the parent's, runs the body there and turns the wait
 * status back into one int.
 */
#include "support/MountNamespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrelo::test {

int inPrivateMountNamespace(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A new namespace keeps the old propagation settings, so without the recursive private
        // remount the child's mounts could still spread to the parent.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoPrivateMounts);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kNoPrivateMounts) return -1;
    return WEXITSTATUS(status);
}

} // namespace tavrelo::test
