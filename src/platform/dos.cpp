// The environment and the command interpreter.
#include "platform/dos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/console.h"

namespace {

// An empty variable counts as unset. The pointer may lead into the environment, so it must not be
// freed or kept across changes to it.
const char* commandInterpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

// While the interpreter has the terminal, Ctrl+C and Ctrl+\ are meant for
// it, not for the editor waiting behind it.
struct IgnoredSignals {
    struct sigaction interrupt, quit;
};

void ignoreTerminalSignals(IgnoredSignals& saved) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved.interrupt);
    sigaction(SIGQUIT, &ignore, &saved.quit);
}

void restoreTerminalSignals(const IgnoredSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGQUIT, &saved.quit, nullptr);
}

// Exit status 3 returns 3, death by signal 9 returns 137 (128 + 9), and a failed wait returns -1.
// A wait interrupted by a signal is repeated.
int waitForExit(pid_t child) {
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

const char* dosGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

namespace {

// "C:" and the host path, its trailing "/" dropped.
bool driveCPath(const char* hostPath, size_t length, char* buffer, int size) {
    while (length > 1 && hostPath[length - 1] == '/') --length;
    // The 3 covers "C:" and the terminator: "/opt/ed/" is cut to 7 characters and needs a buffer
    // of 10. The root "/" keeps its slash.
    if (length == 0 || hostPath[0] != '/' || length + 3 > static_cast<size_t>(size)) return false;
    std::memcpy(buffer, "C:", 2);
    std::memcpy(buffer + 2, hostPath, length);
    buffer[length + 2] = '\0';
    return true;
}

}  // namespace

bool dosProgramDirectory(char* buffer, int size) {
    char path[dosPathSize];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    // For a program directly in the root the slash itself is the directory, hence length 1.
    return slash && driveCPath(path, slash == path ? 1 : static_cast<size_t>(slash - path), buffer, size);
}

bool hostConfigDirectory(char* buffer, int size) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over for HOME, but an absolute one that does not fit fails
    // without trying HOME.
    if (xdg && xdg[0] == '/') return driveCPath(xdg, std::strlen(xdg), buffer, size);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    char path[dosPathSize];
    int length = std::snprintf(path, sizeof path, "%s/.config", home);
    // snprintf returns the length it wanted, so a result of sizeof path or more means the path was
    // cut.
    return length > 0 && length < static_cast<int>(sizeof path) &&
           driveCPath(path, static_cast<size_t>(length), buffer, size);
}

int dosRunCommand(const char* commandLine) {
    const char* interpreter = commandInterpreter();
    bool interactive = !commandLine || !*commandLine;
    consoleSuspend();
    // Flushed before the fork so that earlier output appears ahead of the command's.
    std::fflush(stdout);
    std::fflush(stderr);
    IgnoredSignals saved;
    // Ignored before the fork, so there is no moment when Ctrl+C could reach the editor while the
    // child runs.
    ignoreTerminalSignals(saved);
    pid_t child = fork();
    if (child == 0) {
        // Ignored signals stay ignored across exec; without this the command could not be
        // interrupted.
        restoreTerminalSignals(saved);
        if (interactive)
            execlp(interpreter, interpreter, static_cast<char*>(nullptr));
        else
            execlp(interpreter, interpreter, "-c", commandLine, static_cast<char*>(nullptr));
        // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the editor; the parent returns 127.
        _exit(127);
    }
    // A failed fork gives -1 and still passes through the restoring steps below.
    int result = child < 0 ? -1 : waitForExit(child);
    restoreTerminalSignals(saved);
    consoleResume();
    return result;
}
