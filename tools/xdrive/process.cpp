// Starting, watching and ending the program under test. The program's standard output can be
// a pipe or a file, because a program that buffers its output behaves differently on each and
// both must be seen. Every descriptor made here is close-on-exec, so a program started later
// never holds the write end of an earlier program's pipe open.
#include "xdrive.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

double nowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Tells the parent, through the report pipe, which step failed and why, then ends the child.
[[noreturn]] static void failChild(int reportFd, const char *step) {
    int code = errno;
    ssize_t ignored = write(reportFd, &code, sizeof code);
    ignored = write(reportFd, step, std::strlen(step));
    (void)ignored;
    _exit(127);
}

// The child's side of startProcess, between fork and exec: only async-signal-safe calls.
[[noreturn]] static void execChild(const Launch &launch, char *const argv[], char *const envp[],
                                   int outputFd, int errorFd, int reportFd, pid_t parent) {
    // A caller that dies (a crashed test, one killed at its timeout) takes the program with it,
    // rather than leaving a window on the screen to get in the way of the next one.
    if (launch.endsWithCaller && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
        failChild(reportFd, "prctl");
    }
    if (launch.ownProcessGroup && setpgid(0, 0) != 0) {
        failChild(reportFd, "setpgid");
    }
    if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) {
        failChild(reportFd, "chdir");
    }
    if (outputFd >= 0 && dup2(outputFd, STDOUT_FILENO) < 0) {
        failChild(reportFd, "dup2");
    }
    if (errorFd >= 0 && dup2(errorFd, STDERR_FILENO) < 0) {
        failChild(reportFd, "dup2");
    }
    execve(argv[0], argv, envp);
    failChild(reportFd, "exec");
}

// The words as a null-terminated array for exec, pointing into the strings themselves.
static std::vector<char *> wordArray(std::vector<std::string> &words) {
    std::vector<char *> array;
    for (std::string &word : words) {
        array.push_back(word.data());
    }
    array.push_back(nullptr);
    return array;
}

// The path from our current folder, as it is once the program runs in another.
static std::string absolutePath(const std::string &path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    char *here = getcwd(nullptr, 0);
    std::string absolute = std::string(here != nullptr ? here : ".") + "/" + path;
    std::free(here);
    return absolute;
}

// What Wine needs to run a Windows program quietly in the launch's prefix, and to show it the
// same on every machine:
//   - its own diagnostics (and its starter's hint about 32-bit Windows programs) are not the
//     program's, and would only bury the program's own lines on standard error;
//   - a new prefix offers to download .NET and an HTML engine in a dialog that no one would
//     answer; the program needs neither;
//   - nor does it need entries in the user's desktop menus, which a new prefix would write
//     into the user's own folders (~/.config/menus, ~/.local/share/applications);
//   - Wine draws the console's text in a face it finds through fontconfig, among the machine's
//     fonts and those of the user's own configuration: it gets the harness's fonts instead
//     (tools/fonts.conf), as the browsers do;
//   - a new prefix takes its Windows language and code page from the locale, and its clock
//     from the time zone: one of each, whatever the user's.
static std::vector<std::string> wineSettings(const std::string &prefix) {
    // Wine takes a prefix by its absolute path only.
    return {"WINEPREFIX=" + absolutePath(prefix),
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
            "FONTCONFIG_FILE=" KESTRAVO_FONTCONFIG_FILE,
            "LANG=C.UTF-8",
            "LC_ALL=C.UTF-8",
            "LANGUAGE=",
            "TZ=UTC"};
}

// The Windows program's path in Wine's desktop, where its console window's title, and the line
// freeglut writes there, show it: the program's folder is put on the prefix's drive C: under
// its own name, a link to it, as if its zip had been unpacked at C:\, so that the desktop
// looks the same wherever the folder lies on this machine. Empty, with the reason, on failure.
static std::string pathOnDriveC(const Launch &launch, std::string *error) {
    const std::string program = absolutePath(launch.program);
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string name = folder.substr(folder.rfind('/') + 1);
    const std::string prefix = absolutePath(launch.winePrefix);
    const std::string link = prefix + "/drive_c/" + name;
    // Wine makes the rest of a new prefix around the folders made here.
    mkdir(prefix.c_str(), 0755);
    mkdir((prefix + "/drive_c").c_str(), 0755);
    struct stat there = {};
    if (name.empty() || (lstat(link.c_str(), &there) == 0 && !S_ISLNK(there.st_mode))) {
        *error = "cannot put " + folder + " on drive C: as " + link;
        return "";
    }
    unlink(link.c_str()); // a link left by an earlier start, maybe to another folder
    if (symlink(folder.c_str(), link.c_str()) != 0) {
        *error = "symlink " + link + ": " + std::strerror(errno);
        return "";
    }
    return "C:\\" + name + "\\" + program.substr(program.rfind('/') + 1);
}

// Our environment with the launch's settings put over it: a name set there replaces ours.
static std::vector<std::string> environmentFor(const Launch &launch) {
    std::vector<std::string> wanted = launch.environment;
    if (!launch.winePrefix.empty()) {
        std::vector<std::string> wine = wineSettings(launch.winePrefix);
        wanted.insert(wanted.end(), wine.begin(), wine.end());
    }
    std::vector<std::string> settings;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        std::string setting = *entry;
        std::string name = setting.substr(0, setting.find('=') + 1);
        bool replaced = false;
        for (const std::string &given : wanted) {
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            settings.push_back(setting);
        }
    }
    settings.insert(settings.end(), wanted.begin(), wanted.end());
    return settings;
}

Process startProcess(const Launch &launch, std::string *error) {
    Process process;
    // Everything the child needs is made before the fork: between fork and exec it may only
    // make async-signal-safe calls, and allocating memory is not one.
    // Under Wine, Wine's starter is the process, with the Windows program as its first argument.
    // It becomes the program's process (same id, same exit status), so it is watched, stopped
    // and ended as any other.
    // In a desktop of its own, Wine's explorer holds the desktop and starts the program there
    // as a double-click would (start), with a console window of its own. The program is then
    // a process that Wine starts apart, no child of ours: see drawingProcessId.
    std::vector<std::string> words;
    if (!launch.winePrefix.empty()) {
        words.push_back(KESTRAVO_WINE);
    }
    if (!launch.wineDesktop.empty()) {
        const std::string title = WINE_DESKTOP_TITLE;
        const std::string name = title.substr(0, title.find(" - "));
        const std::string program = pathOnDriveC(launch, error);
        if (program.empty()) {
            return process;
        }
        words.insert(words.end(),
                     {"explorer", "/desktop=" + name + "," + launch.wineDesktop, "start", program});
    } else {
        words.push_back(launch.program);
    }
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char *> argv = wordArray(words);
    std::vector<std::string> settings = environmentFor(launch);
    std::vector<char *> envp = wordArray(settings);

    int outputPipe[2] = {-1, -1};
    int childOutput = -1;
    if (launch.output == Output::Pipe) {
        if (pipe2(outputPipe, O_CLOEXEC) != 0) {
            *error = std::string("pipe: ") + std::strerror(errno);
            return process;
        }
        childOutput = outputPipe[1];
    } else if (launch.output == Output::File) {
        childOutput =
            open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (childOutput < 0) {
            *error = launch.outputFile + ": " + std::strerror(errno);
            return process;
        }
    }

    int childError = -1;
    if (!launch.errorFile.empty()) {
        childError = open(launch.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (childError < 0) {
            *error = launch.errorFile + ": " + std::strerror(errno);
            if (childOutput >= 0) {
                close(childOutput);
            }
            if (outputPipe[0] >= 0) {
                close(outputPipe[0]);
            }
            return process;
        }
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return process;
    }

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        execChild(launch, argv.data(), envp.data(), childOutput, childError, report[1], parent);
    }
    close(report[1]);
    if (childOutput >= 0) {
        close(childOutput);
    }
    if (childError >= 0) {
        close(childError);
    }
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        if (outputPipe[0] >= 0) {
            close(outputPipe[0]);
        }
        return process;
    }

    // The report pipe closes without a word when exec succeeds.
    int code = 0;
    char step[32] = {};
    ssize_t got = read(report[0], &code, sizeof code);
    if (got == static_cast<ssize_t>(sizeof code)) {
        ssize_t stepLength = read(report[0], step, sizeof step - 1);
        (void)stepLength;
        close(report[0]);
        const std::string what = std::strcmp(step, "chdir") == 0 ? launch.workDir : words.front();
        *error = std::string(step) + " " + what + ": " + std::strerror(code);
        process.pid = pid;
        killProcess(process);
        process = Process{};
        if (outputPipe[0] >= 0) {
            close(outputPipe[0]);
        }
        return process;
    }
    close(report[0]);

    process.pid = pid;
    process.outputFd = outputPipe[0];
    return process;
}

// The process's state as /proc/PID/stat gives it: the field after the command's name, which
// may itself hold spaces and parentheses. 'Z' once it has ended and waits to be collected, 'T'
// while a signal holds it stopped; 0 once it has gone.
static char processState(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '\0';
}

bool isRunning(Process &process) {
    if (process.pid <= 0 || process.exited) {
        return false;
    }
    int status = 0;
    pid_t ended = waitpid(process.pid, &status, WNOHANG);
    if (ended == process.pid) {
        process.exited = true;
        process.status = status;
        return false;
    }
    // A process that another started (a shell script's, handed over by its id) cannot be
    // reaped here: it runs while it exists and has not ended as a zombie, which its parent
    // collects when it chooses.
    if (ended < 0 && errno == ECHILD) {
        return kill(process.pid, 0) == 0 && processState(process.pid) != 'Z';
    }
    return true;
}

bool waitForExit(Process &process, double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    while (isRunning(process)) {
        if (nowSeconds() > deadline) {
            return false;
        }
        sleepSeconds(0.01);
    }
    return true;
}

void killProcess(Process &process, int signal) {
    if (!isRunning(process)) {
        return;
    }
    kill(process.pid, signal);
    int status = 0;
    if (waitpid(process.pid, &status, 0) == process.pid) {
        process.exited = true;
        process.status = status;
    }
}

bool pauseProcess(Process &process) {
    // A stop signal takes effect at once; this only ends a wait on a process gone wrong.
    const double stopTimeout = 30.0; // seconds
    kill(process.pid, SIGSTOP);
    return waitUntilStopped(process, stopTimeout);
}

bool waitUntilStopped(Process &process, double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        int status = 0;
        pid_t changed = waitpid(process.pid, &status, WUNTRACED | WNOHANG);
        if (changed == process.pid) {
            if (WIFSTOPPED(status)) {
                return true;
            }
            process.exited = true;
            process.status = status;
            return false;
        }
        // Another's child (a program that Wine started for us, known by its id) reports its
        // stop to its own parent alone; its state shows it to anyone.
        if (changed < 0 && errno == ECHILD) {
            if (processState(process.pid) == 'T') {
                return true;
            }
            if (!isRunning(process)) {
                return false;
            }
        } else if (changed < 0) {
            return false;
        }
        if (nowSeconds() > deadline) {
            return false;
        }
        sleepSeconds(0.002);
    }
}

void resumeProcess(Process &process) {
    kill(process.pid, SIGCONT);
}

std::string readToEnd(int &fd, double timeoutSeconds) {
    std::string text;
    if (fd < 0) {
        return text;
    }
    double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        int left = static_cast<int>((deadline - nowSeconds()) * 1000.0);
        if (left <= 0) {
            break;
        }
        pollfd waiting = {fd, POLLIN, 0};
        if (poll(&waiting, 1, left) <= 0) {
            break;
        }
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    fd = -1;
    return text;
}

std::string describeState(Process &process) {
    if (process.pid <= 0) {
        return "not started";
    }
    if (isRunning(process)) {
        return "running";
    }
    if (WIFEXITED(process.status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(process.status));
    }
    if (WIFSIGNALED(process.status)) {
        return "killed by signal " + std::to_string(WTERMSIG(process.status));
    }
    return "ended";
}

void endWinePrefix(const std::string &prefix, double timeoutSeconds) {
    Launch launch;
    launch.program = KESTRAVO_WINESERVER;
    launch.args = {"--kill"};
    launch.environment = wineSettings(prefix);
    std::string error;
    Process killer = startProcess(launch, &error);
    if (killer.pid > 0 && !waitForExit(killer, timeoutSeconds)) {
        killProcess(killer);
    }
    // --kill only asks; --wait returns once the server has gone.
    launch.args = {"--wait"};
    Process waiter = startProcess(launch, &error);
    if (waiter.pid > 0 && !waitForExit(waiter, timeoutSeconds)) {
        killProcess(waiter);
    }
}
