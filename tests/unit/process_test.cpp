// Processes known only by their id (tools/xdrive): the program that a shell script started and
// handed to kestravo-swap-log, and a Windows program that Wine starts in its own desktop, apart
// from the process the screenshot tool started. Neither is our child, so neither reports to us
// when it stops or ends: waiting for its frames must end when it ends, as soon as it exits and
// not only once its own parent gets round to collecting it (an orphan's new parent may collect
// it late, or never while the tests run); it must be seen stopped at its frame, held still and
// let go; and it is found by the swap log it holds open.
#include "helpers.h"
#include "xdrive/xdrive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A parent of our own that starts three children and never collects any: to us they are
// processes of another, known by id.
struct OthersChildren {
    pid_t parent = -1;
    pid_t running = -1; // holds the file it was given open, and waits
    pid_t exited = -1;  // ended, and left uncollected by its parent
    pid_t stopped = -1; // stopped itself, as the swap clock stops a program at its frame
};

OthersChildren startOthersChildren(const std::string &heldOpen) {
    int ids[2];
    int opened[2];
    if (pipe(ids) != 0 || pipe(opened) != 0) {
        return {};
    }
    OthersChildren family;
    family.parent = fork();
    if (family.parent == 0) {
        pid_t children[3] = {fork(), -1, -1};
        if (children[0] == 0) {
            open(heldOpen.c_str(), O_RDONLY); // a failure shows as the file held by none
            const char done = 1;
            if (write(opened[1], &done, 1) != 1) {
                _exit(1);
            }
            pause();
            _exit(0);
        }
        children[1] = fork();
        if (children[1] == 0) {
            _exit(0);
        }
        children[2] = fork();
        if (children[2] == 0) {
            raise(SIGSTOP);
            _exit(0);
        }
        // Waits until the first holds its file and the second has exited, yet leaves the
        // second uncollected (WNOWAIT).
        char done = 0;
        siginfo_t info = {};
        if (read(opened[0], &done, 1) != 1 ||
            waitid(P_PID, static_cast<id_t>(children[1]), &info, WEXITED | WNOWAIT) != 0 ||
            write(ids[1], children, sizeof children) != sizeof children) {
            _exit(1);
        }
        pause();
        _exit(0);
    }
    close(ids[1]);
    close(opened[0]);
    close(opened[1]);
    pid_t children[3] = {-1, -1, -1};
    if (read(ids[0], children, sizeof children) == sizeof children) {
        family.running = children[0];
        family.exited = children[1];
        family.stopped = children[2];
    }
    close(ids[0]);
    return family;
}

// One family for the cases below, ended with the test.
class ProcessById : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(log, {});
        family = startOthersChildren(log);
        ASSERT_GT(family.parent, 0);
        ASSERT_GT(family.stopped, 0) << "the family's parent did not report its children";
    }
    void TearDown() override {
        // Only by id: a kill of -1 would reach every process of ours.
        for (pid_t child : {family.running, family.stopped, family.parent}) {
            if (child > 0) {
                kill(child, SIGKILL);
            }
        }
        if (family.parent > 0) {
            waitpid(family.parent, nullptr, 0);
        }
    }

    Process known(pid_t pid) {
        Process process;
        process.pid = pid;
        return process;
    }

    ScratchDir scratch;
    const std::string log = scratch.file("swap.log");
    OthersChildren family;
    // Long enough for any machine to deliver a stop; a process that never stops waits it out.
    const double stopTimeout = 30.0;  // seconds
    const double noStopTimeout = 0.5; // seconds: for a process that cannot have stopped
};

TEST_F(ProcessById, RunsUntilItExitsWhetherOrNotItsParentHasCollectedIt) {
    Process running = known(family.running);
    Process exited = known(family.exited);
    EXPECT_TRUE(isRunning(running));
    EXPECT_FALSE(isRunning(exited))
        << "an exited process waiting to be collected still counts as running";
    EXPECT_TRUE(waitForExit(exited, 0.0));
}

TEST_F(ProcessById, IsSeenStoppedOnlyWhenStopped) {
    struct Case {
        const char *what;
        pid_t pid;
        double timeout;
        bool stopped;
    };
    for (const Case &c : {Case{"stopped by itself", family.stopped, stopTimeout, true},
                          Case{"running", family.running, noStopTimeout, false},
                          Case{"exited", family.exited, stopTimeout, false}}) {
        Process process = known(c.pid);
        EXPECT_EQ(waitUntilStopped(process, c.timeout), c.stopped) << c.what;
    }
}

TEST_F(ProcessById, IsHeldStillAndLetGo) {
    Process running = known(family.running);
    Process stopped = known(family.stopped);
    // Twice: a stop after a resume is seen anew, not taken from the stop before.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(pauseProcess(running)) << "round " << round;
        resumeProcess(running);
        EXPECT_FALSE(waitUntilStopped(running, noStopTimeout)) << "still stopped, round " << round;
    }
    // The program stopped at its frame goes on, and ends as it would.
    ASSERT_TRUE(waitUntilStopped(stopped, stopTimeout));
    resumeProcess(stopped);
    EXPECT_TRUE(waitForExit(stopped, stopTimeout));
}

TEST_F(ProcessById, TheOneDrawingIsFoundByTheLogItHoldsOpen) {
    ScratchDir other;
    writeFile(other.file("swap.log"), {});
    // The log by its name in any form: relative to here, and through a link to its folder.
    ASSERT_EQ(symlink(scratch.path.c_str(), other.file("link").c_str()), 0);
    WorkingDirectory here(scratch.path);
    struct Case {
        std::string log;
        pid_t found;
    };
    for (const Case &c : {Case{log, family.running}, Case{"swap.log", family.running},
                          Case{other.file("link") + "/swap.log", family.running},
                          Case{other.file("swap.log"), -1}, Case{other.file("none.log"), -1}}) {
        EXPECT_EQ(drawingProcessId(c.log), c.found) << c.log;
    }
}

} // namespace
