// A process known only by its id (tools/xdrive/process.cpp): the program that a shell script
// started and handed to kestravo-swap-log. Waiting for its frames must end when it ends, and it
// has ended as soon as it exits, not only once its own parent gets round to collecting it (an
// orphan's new parent may collect it late, or never while the tests run).
#include "xdrive/xdrive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A parent of our own that starts two children, one that keeps running and one that exits
// at once, and never collects either: to us they are processes of another, known by id.
struct OthersChildren {
    pid_t parent = -1;
    pid_t running = -1;
    pid_t exited = -1; // ended, and left uncollected by its parent
};

OthersChildren startOthersChildren() {
    int ids[2];
    if (pipe(ids) != 0) {
        return {};
    }
    OthersChildren family;
    family.parent = fork();
    if (family.parent == 0) {
        pid_t children[2] = {fork(), -1};
        if (children[0] == 0) {
            pause();
            _exit(0);
        }
        children[1] = fork();
        if (children[1] == 0) {
            _exit(0);
        }
        // Waits until the second has exited, yet leaves it uncollected (WNOWAIT).
        siginfo_t info = {};
        waitid(P_PID, static_cast<id_t>(children[1]), &info, WEXITED | WNOWAIT);
        if (write(ids[1], children, sizeof children) != sizeof children) {
            _exit(1);
        }
        pause();
        _exit(0);
    }
    close(ids[1]);
    pid_t children[2] = {-1, -1};
    if (read(ids[0], children, sizeof children) == sizeof children) {
        family.running = children[0];
        family.exited = children[1];
    }
    close(ids[0]);
    return family;
}

TEST(ProcessById, RunsUntilItExitsWhetherOrNotItsParentHasCollectedIt) {
    OthersChildren family = startOthersChildren();
    ASSERT_GT(family.parent, 0);
    ASSERT_GT(family.exited, 0) << "the family's parent did not report its children";

    Process running;
    running.pid = family.running;
    Process exited;
    exited.pid = family.exited;
    EXPECT_TRUE(isRunning(running));
    EXPECT_FALSE(isRunning(exited))
        << "an exited process waiting to be collected still counts as running";
    EXPECT_TRUE(waitForExit(exited, 0.0));

    kill(family.running, SIGKILL);
    kill(family.parent, SIGKILL);
    waitpid(family.parent, nullptr, 0);
}

} // namespace
